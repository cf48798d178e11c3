// A file layer for SQLite whose files live in memory, or on the disk behind a descriptor that the program opened
// itself. Card databases may come out of an archive, where SQLite cannot open them itself; through this layer it reads
// their bytes instead. One on the disk is read a page at a time, so that its size costs nothing but what SQLite reads
// of it.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/descriptor.h"

namespace vantor {

inline constexpr char kMemVfsName[] = "vantor-memory";

// The content of one memory file: the first `used` bytes of `data`. The rest is room to grow.
struct MemVfsBuffer {
  explicit MemVfsBuffer(std::string content = {}) : data(std::move(content)), used(data.size()) {}
  // A file on the disk of `size` bytes, read in place as SQLite asks, but for its first bytes, which read as `head`.
  // It cannot be written.
  MemVfsBuffer(Descriptor file, size_t size, std::string head)
      : data(std::move(head)), used(size), disk_file(std::move(file)) {}

  size_t capacity() const { return data.size(); }

  std::string data;
  size_t used;
  Descriptor disk_file;
};

// Reads `amount` bytes at `offset` as SQLite sees them; false past the end or where the disk fails.
bool ReadMemVfsBytes(const MemVfsBuffer& buffer, char* out, size_t amount, uint64_t offset);

// Gives the buffer of the main database file that SQLite opens under a name, or null.
using MemVfsBufferLoaderFn = std::function<std::unique_ptr<MemVfsBuffer>(const std::string& name)>;

// An open database. Destroying it closes the connection and frees its buffer.
struct MemVfsDatabase {
  struct Close {
    void operator()(sqlite3* opened) const { sqlite3_close_v2(opened); }
  };

  std::unique_ptr<sqlite3, Close> connection;
};

// These answer SQLite's result codes. Registering and unregistering are for one thread only, and do nothing the second
// time.
int MemVfsInit();
int MemVfsInitWithLoader(MemVfsBufferLoaderFn loader);
void MemVfsShutdown();

// Opens `buffer` read-only, for use by one thread at a time.
int MemVfsOpenDatabase(MemVfsDatabase& database, const std::string& name, std::unique_ptr<MemVfsBuffer> buffer);

// The buffer behind the main file of a connection that this layer opened, or null.
const MemVfsBuffer* MemVfsBufferOf(sqlite3* connection);

// The loader of `MemVfsInit`: hands out, once, the buffer that `MemVfsOpenDatabase` left under the name.
std::unique_ptr<MemVfsBuffer> MemVfsLoadBuffer(const std::string& name);

}  // namespace vantor
