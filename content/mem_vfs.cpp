/*
 * Implements SQLite's file callbacks over `MemVfsBuffer` and registers them under a name of their
 * own, never as the default. `MemVfsOpenDatabase` leaves a buffer in a list under its name and
 * then opens that name; during that call SQLite comes back through `MemVfsOpenFile`, whose loader
 * takes the buffer out again. From then on the open file owns the buffer until SQLite closes it.
 * The layer must be registered before a database is opened through it.
 */
#include "content/mem_vfs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <list>
#include <mutex>

namespace vantor {
namespace {

struct MemVfsPendingEntry {
  std::string name;
  std::unique_ptr<MemVfsBuffer> buffer;
};

// The buffers that wait for SQLite to open their names, newest first.
std::list<MemVfsPendingEntry> pending_buffers;
// Guards the list alone; `buffer_loader` relies on registration staying on one thread.
std::mutex pending_mutex;

// Set exactly while the layer is registered.
MemVfsBufferLoaderFn buffer_loader;

// Lives in the memory that SQLite provides for each open file.
struct MemVfsFile : sqlite3_file {
  std::unique_ptr<MemVfsBuffer> buffer;
};

// Valid only for a file whose methods are `kFileMethods`, since the cast is unchecked.
MemVfsBuffer& BufferOf(sqlite3_file* file) { return *static_cast<MemVfsFile*>(file)->buffer; }

// For the requests that mean nothing to a file in memory: locks, syncs and the like.
template <typename... Arguments>
int Ignore(Arguments...) {
  // The argument types are deduced from the slot of the method table that each use fills.
  return SQLITE_OK;
}

// A file that answers a control it does not know would answer for SQLite itself: a pragma would give no rows.
int UnknownControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }

int Close(sqlite3_file* file) {
  // Frees the buffer but not the file object, whose memory belongs to SQLite.
  std::destroy_at(static_cast<MemVfsFile*>(file));
  return SQLITE_OK;
}

bool ReadFromDisk(const Descriptor& file, char* out, size_t amount, off_t offset) {
  // `pread` may deliver less than asked, so the loop goes on from there. A count of 0 means that
  // the disk file ends early, which is a failure here.
  while (amount > 0) {
    const ssize_t count = pread(file.get(), out, amount, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    out += count;
    amount -= static_cast<size_t>(count);
    offset += count;
  }
  return true;
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  const MemVfsBuffer& buffer = BufferOf(file);
  // SQLite relies on the output being zeroed when it is told of a short read.
  if (static_cast<size_t>(offset) + amount > buffer.used) {
    std::memset(out, 0, amount);
    return SQLITE_IOERR_SHORT_READ;
  }
  return ReadMemVfsBytes(buffer, static_cast<char*>(out), amount, offset) ? SQLITE_OK : SQLITE_IOERR_READ;
}

int Write(sqlite3_file* file, const void* bytes, int amount, sqlite3_int64 offset) {
  MemVfsBuffer& buffer = BufferOf(file);
  if (buffer.disk_file) return SQLITE_READONLY;
  const auto start = static_cast<size_t>(offset);
  const size_t end = start + amount;
  try {
    // Doubling keeps a run of small appends from copying the content each time: 4096 bytes written
    // to an empty buffer make room for 8192. An exception must not pass through SQLite's C code,
    // hence the catch.
    if (end > buffer.capacity()) buffer.data.resize(2 * (buffer.capacity() + end));
  } catch (const std::exception&) {
    return SQLITE_NOMEM;
  }
  // The gap may still hold what a truncation cut off.
  if (start > buffer.used) std::memset(buffer.data.data() + buffer.used, 0, start - buffer.used);
  std::memcpy(buffer.data.data() + start, bytes, amount);
  buffer.used = std::max(buffer.used, end);
  return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  MemVfsBuffer& buffer = BufferOf(file);
  if (buffer.disk_file) return SQLITE_READONLY;
  // Only shrinks: the bytes and the room stay, and a larger size changes nothing.
  buffer.used = std::min(buffer.used, static_cast<size_t>(size));
  return SQLITE_OK;
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  *size = static_cast<sqlite3_int64>(BufferOf(file).used);
  return SQLITE_OK;
}

int CheckReservedLock(sqlite3_file*, int* reserved) {
  *reserved = false;
  return SQLITE_OK;
}

int UseDefault(sqlite3_file*) { return 0; }

// Version 1 has no shared-memory or mapping methods, so SQLite does not look for them. The table's
// address also marks a file as belonging to this layer.
constexpr sqlite3_io_methods kFileMethods = {
    .iVersion = 1,
    .xClose = Close,
    .xRead = Read,
    .xWrite = Write,
    .xTruncate = Truncate,
    .xSync = Ignore,
    .xFileSize = FileSize,
    .xLock = Ignore,
    .xUnlock = Ignore,
    .xCheckReservedLock = CheckReservedLock,
    .xFileControl = UnknownControl,
    .xSectorSize = UseDefault,
    .xDeviceCharacteristics = UseDefault,
};

// SQLite gives its temporary files no name.
int MemVfsOpenFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* granted_flags) {
  file->pMethods = nullptr;  // tells SQLite not to close a file that failed to open
  // Only a main database has content to be found; journals and temporary files start as empty
  // memory.
  auto buffer = flags & SQLITE_OPEN_MAIN_DB ? buffer_loader(name ? name : "") : std::make_unique<MemVfsBuffer>();
  if (!buffer) return SQLITE_ERROR;
  new (file) MemVfsFile{{&kFileMethods}, std::move(buffer)};
  if (granted_flags) *granted_flags = flags;
  return SQLITE_OK;
}

// With no file ever reported, SQLite finds no leftover journal to roll back.
int Access(sqlite3_vfs*, const char*, int, int* exists) {
  *exists = false;
  return SQLITE_OK;
}

// The name is a key for the loader, so it must come through unchanged.
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  sqlite3_snprintf(size, out, "%s", name);
  return SQLITE_OK;
}

using LibrarySymbol = void (*)();

sqlite3_vfs mem_vfs = {
    .iVersion = 1,
    .szOsFile = sizeof(MemVfsFile),
    .zName = kMemVfsName,
    .xOpen = MemVfsOpenFile,
    .xDelete = Ignore,
    .xAccess = Access,
    .xFullPathname = FullPathname,
    .xDlOpen = [](sqlite3_vfs*, const char*) -> void* { return nullptr; },
    .xDlError = [](sqlite3_vfs*, int, char*) {},
    .xDlSym = [](sqlite3_vfs*, void*, const char*) -> LibrarySymbol { return nullptr; },
    .xDlClose = [](sqlite3_vfs*, void*) {},
    .xRandomness = Ignore,
    .xSleep = Ignore,
    .xCurrentTime = Ignore,
};

}  // namespace

bool ReadMemVfsBytes(const MemVfsBuffer& buffer, char* out, size_t amount, uint64_t offset) {
  // Subtracting avoids an overflow in `offset + amount`: with 100 bytes used, 20 bytes at 90 fail
  // because only 10 remain.
  if (offset > buffer.used || amount > buffer.used - offset) return false;
  const auto start = static_cast<size_t>(offset);
  if (!buffer.disk_file) {
    std::memcpy(out, buffer.data.data() + start, amount);
    return true;
  }
  // With a head of 100 bytes, a read of 20 at 90 ends up with 10 bytes from the head and 10 from
  // the disk.
  if (!ReadFromDisk(buffer.disk_file, out, amount, static_cast<off_t>(offset))) return false;
  // The head stands in for the first bytes of the file.
  if (start < buffer.data.size())
    std::memcpy(out, buffer.data.data() + start, std::min(amount, buffer.data.size() - start));
  return true;
}

const MemVfsBuffer* MemVfsBufferOf(sqlite3* connection) {
  sqlite3_file* file = nullptr;
  // SQLite answers this control itself. The methods are compared before the cast, as the
  // connection may use another layer.
  if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      file->pMethods != &kFileMethods) {
    return nullptr;
  }
  return &BufferOf(file);
}

int MemVfsInit() { return MemVfsInitWithLoader(MemVfsLoadBuffer); }

int MemVfsInitWithLoader(MemVfsBufferLoaderFn loader) {
  if (buffer_loader) return SQLITE_OK;
  const sqlite3_vfs* parent_vfs = sqlite3_vfs_find(nullptr);
  if (!parent_vfs) return SQLITE_ERROR;
  mem_vfs.mxPathname = parent_vfs->mxPathname;
  const int result = sqlite3_vfs_register(&mem_vfs, /*makeDflt=*/false);
  // Set only on success, so a failed registration can be tried again.
  if (result == SQLITE_OK) buffer_loader = std::move(loader);
  return result;
}

void MemVfsShutdown() {
  sqlite3_vfs_unregister(&mem_vfs);
  buffer_loader = nullptr;
  const std::scoped_lock lock(pending_mutex);
  pending_buffers.clear();
}

int MemVfsOpenDatabase(MemVfsDatabase& database, const std::string& name, std::unique_ptr<MemVfsBuffer> buffer) {
  {
    // The lock must end before the open, which takes the same mutex again on this thread in
    // `MemVfsLoadBuffer`.
    const std::scoped_lock lock(pending_mutex);
    pending_buffers.push_front({name, std::move(buffer)});
  }
  sqlite3* connection = nullptr;
  const int result =
      sqlite3_open_v2(name.c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, kMemVfsName);
  // SQLite may hand out a connection even when opening fails, and it must still be closed.
  database.connection.reset(connection);
  // Drops the buffer if the open failed before claiming it; otherwise nothing is left to find.
  if (result != SQLITE_OK) MemVfsLoadBuffer(name).reset();
  return result;
}

std::unique_ptr<MemVfsBuffer> MemVfsLoadBuffer(const std::string& name) {
  const std::scoped_lock lock(pending_mutex);
  const auto entry = std::ranges::find(pending_buffers, name, &MemVfsPendingEntry::name);
  if (entry == pending_buffers.end()) return nullptr;
  auto buffer = std::move(entry->buffer);
  pending_buffers.erase(entry);
  return buffer;
}

}  // namespace vantor
