#include "common/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "common/descriptor.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

struct FolderCloser {
  void operator()(DIR* folder) const { closedir(folder); }
};
using FolderListing = std::unique_ptr<DIR, FolderCloser>;

constexpr std::string_view kTemporaryPrefix = ".saving-";

// Two copies of the program in different process namespaces can have the same id, so a name may be taken already.
constexpr int kTemporaryNameTries = 100;

// The name is short whatever the target's is, and differs between threads and between programs that share a folder.
std::string TemporaryPathBeside(const std::string& path) {
  static std::atomic<unsigned> serial = 0;
  return fs::path(path).replace_filename(std::string(kTemporaryPrefix) + std::to_string(getpid()) + "-" +
                                         std::to_string(serial++));
}

// Reads a whole run of decimal digits, without sign or space.
std::optional<unsigned long> ReadDigits(std::string_view digits) {
  unsigned long number = 0;
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// The id of the program that wrote a temporary file, when ReplaceFile named it so: the prefix, the writer's id, a dash
// and a serial number.
std::optional<unsigned long> WriterOf(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  const size_t dash = name.find('-');
  if (dash == name.npos || !ReadDigits(name.substr(dash + 1))) return std::nullopt;
  const auto writer = ReadDigits(name.substr(0, dash));
  if (!writer || *writer == 0) return std::nullopt;
  return writer;
}

bool IsTemporaryName(std::string_view name) { return WriterOf(name).has_value(); }

// Where nothing can be locked, nothing shows whether a save is under way: its writer may run on another machine, or
// in another process namespace, where its id means nothing. A save writes a few hundred KiB at most and renames them in
// well under a minute even on a slow network disk, so a file untouched for an hour is left over from a save that died.
// The hour also covers clocks of the machines that share the disk which are minutes apart; a time ahead of this
// machine's keeps the file.
constexpr std::chrono::hours kAbandonedAge{1};

bool MayStillBeWritten(const struct stat& status) {
  const auto modified = std::chrono::system_clock::from_time_t(status.st_mtime);
  return std::chrono::system_clock::now() - modified < kAbandonedAge;
}

bool IsSameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether `name` in the folder still leads to the open file, and not to another one or nowhere.
bool StillNamed(int folder, const char* name, int file) {
  struct stat named {};
  struct stat opened {};
  return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(file, &opened) == 0 &&
         IsSameFile(named, opened);
}

// Some network file systems have no locks. A file saved there is written unlocked, as nothing could lock it anyway.
bool LocksAreUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

bool LockOrNoLocks(int file) {
  while (flock(file, LOCK_EX) != 0) {
    if (errno != EINTR) return LocksAreUnsupported(errno);
  }
  return true;
}

// A new temporary file beside `path`, locked for as long as it is open, so that the clean-up at another program's
// start leaves it alone. That clean-up may have taken the name away between its making and its locking; then another
// name is tried. A temporary file is never left behind when this fails.
std::optional<std::pair<Descriptor, std::string>> CreateLockedTemporary(const std::string& path) {
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    std::string temporary = TemporaryPathBeside(path);
    Descriptor file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file && errno == EEXIST) continue;
    if (!file) return std::nullopt;
    const bool locked = LockOrNoLocks(file.get());
    if (!StillNamed(AT_FDCWD, temporary.c_str(), file.get())) continue;
    if (locked) return std::pair(std::move(file), std::move(temporary));
    unlink(temporary.c_str());
    return std::nullopt;
  }
  return std::nullopt;
}

bool WriteAll(int file, ByteSpan contents) {
  while (!contents.empty()) {
    const ssize_t written = write(file, contents.data(), contents.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    contents = contents.subspan(static_cast<size_t>(written));
  }
  return true;
}

// The open `file` opened again, for writing, which changes nothing in it. Through the process's own table of
// descriptors it is the very file, whatever its name leads to by now: a pipe or a device that another program put in
// its place meanwhile is never opened. Only where that table cannot be read is the name opened.
Descriptor ReopenedForWriting(int folder, const char* name, const Descriptor& file) {
  constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const std::string itself = "/proc/self/fd/" + std::to_string(file.get());
  Descriptor reopened(open(itself.c_str(), kFlags));
  if (!reopened && errno == ENOENT) reopened = Descriptor(openat(folder, name, kFlags | O_NOFOLLOW));
  return reopened;
}

// Asks at once for the sole lock of `file`, which is open for reading only, as `status` found it. A network disk whose
// locks stand for locks of byte ranges refuses that lock with EBADF, as it needs a file open for writing: there the
// file is opened again so, and takes the place of `file` to ask again. A file that cannot be opened for writing, or
// that is no longer the one found, fails with EBADF too, and is kept.
bool LockedAlone(int folder, const char* name, const struct stat& status, Descriptor& file) {
  if (flock(file.get(), LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EBADF) return false;
  Descriptor writable = ReopenedForWriting(folder, name, file);
  struct stat reopened {};
  if (!writable || fstat(writable.get(), &reopened) != 0 || !IsSameFile(reopened, status)) {
    errno = EBADF;
    return false;
  }
  file = std::move(writable);
  return flock(file.get(), LOCK_EX | LOCK_NB) == 0;
}

// Removes the file unless a program holds its lock, which the writer keeps until the file has its final name.
void RemoveIfUnlocked(int folder, const char* name) {
  Descriptor file(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  if (!LockedAlone(folder, name, status, file) && (!LocksAreUnsupported(errno) || MayStillBeWritten(status))) return;
  // The writer may have finished and another file taken the name meanwhile.
  if (StillNamed(folder, name, file.get())) unlinkat(folder, name, 0);
}

// fdopendir takes over the descriptor that it is given, so it is given a copy.
FolderListing ListFolder(const Descriptor& folder) {
  Descriptor copy(dup(folder.get()));
  DIR* listing = copy ? fdopendir(copy.get()) : nullptr;
  if (listing) copy.release();
  return FolderListing(listing);
}

Descriptor OpenSubfolder(int folder, const char* name) {
  return Descriptor(openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Walks the folder by its descriptor, so that no symbolic link met on the way is followed.
void RemoveAbandonedIn(const Descriptor& folder, int subfolder_depth) {
  const FolderListing listing = ListFolder(folder);
  if (!listing) return;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (IsTemporaryName(name)) {
      RemoveIfUnlocked(folder.get(), entry->d_name);
    } else if (subfolder_depth > 0) {
      if (const Descriptor subfolder = OpenSubfolder(folder.get(), entry->d_name)) {
        RemoveAbandonedIn(subfolder, subfolder_depth - 1);
      }
    }
  }
}

}  // namespace

bool ReplaceFile(const std::string& path, ByteSpan contents) {
  auto created = CreateLockedTemporary(path);
  if (!created) return false;
  const auto& [file, temporary] = *created;
  if (WriteAll(file.get(), contents) && fsync(file.get()) == 0 && std::rename(temporary.c_str(), path.c_str()) == 0) {
    return true;
  }
  unlink(temporary.c_str());
  return false;
}

bool ReplaceFile(const std::string& path, std::string_view contents) {
  return ReplaceFile(path, ByteSpan(reinterpret_cast<const uint8_t*>(contents.data()), contents.size()));
}

void RemoveAbandonedTemporaryFiles(const std::string& folder, int subfolder_depth) {
  if (const Descriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); opened) {
    RemoveAbandonedIn(opened, subfolder_depth);
  }
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  std::error_code error;
  if (fs::symlink_status(to, error).type() != fs::file_type::not_found) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool IsPlainFileName(std::wstring_view name) {
  return !name.empty() && name != L"." && name != L".." && name.find(L'/') == name.npos &&
         name.find(L'\0') == name.npos;
}

}  // namespace vantor
