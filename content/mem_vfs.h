// A file layer for SQLite whose files live in memory. Card databases may come out of an archive, where SQLite cannot
// open them itself; through this layer it reads their bytes instead.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace vantor {

inline constexpr char kMemVfsName[] = "vantor-memory";

// The content of one memory file: the first `used` bytes of `data`. The rest is room to grow.
struct MemVfsBuffer {
  explicit MemVfsBuffer(std::string content = {}) : data(std::move(content)), used(data.size()) {}

  size_t capacity() const { return data.size(); }

  std::string data;
  size_t used;
};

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

// The loader of `MemVfsInit`: hands out, once, the buffer that `MemVfsOpenDatabase` left under the name.
std::unique_ptr<MemVfsBuffer> MemVfsLoadBuffer(const std::string& name);

}  // namespace vantor
