#include "common/appending_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "common/plain_file.h"

namespace vantor {
namespace {

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A name beside the log that no other rollover, of this process or another, uses at the same time.
std::string NameAside(const std::string& path) {
  static std::atomic<uint64_t> serial{0};
  return path + "." + std::to_string(getpid()) + "." + std::to_string(++serial) + ".rolling";
}

// Fails with EEXIST where `to` is taken, so that a log begun there meanwhile is never replaced.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef __APPLE__
  return renameatx_np(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCL) == 0;
#else
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#endif
}

// An advisory lock on an open log, among the programs that share it: each line is written under a shared one, and a
// rollover is made under the sole one, by the writer that finds the name still standing for the full file once it
// has it. So no writer renames a log that another has just begun, nor writes into one while it is taken aside. Where
// the file system gives no locks, as some network disks do not, or another program has held one for longer than any
// rollover takes, the line goes on without it, as among programs that take none. A writer that has waited that long
// once tries only once for each further lock until it has one again: a program that stopped while it held the lock
// delays one line, not each. A network disk whose locks stand for locks of byte ranges gives a shared one only to a
// file open for reading, which the log is not: there a line takes the sole lock, for as long as its one write.
class LogLock {
 public:
  LogLock(const Descriptor& file, int kind, bool& waits) : file_(file) {
    constexpr auto kLongestWait = std::chrono::seconds(2);
    constexpr auto kPause = std::chrono::milliseconds(1);
    const auto until = std::chrono::steady_clock::now() + kLongestWait;
    for (;;) {
      if (flock(file.get(), kind | LOCK_NB) == 0) {
        locked_ = file.get();
        waits = true;
        return;
      }
      if (errno == EBADF && kind == LOCK_SH) {
        kind = LOCK_EX;
        continue;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (!waits || std::chrono::steady_clock::now() >= until) {
        waits = false;
        return;
      }
      std::this_thread::sleep_for(kPause);
    }
  }
  // A file closed meanwhile let go of its lock as it closed, and its number may be another's file by now.
  ~LogLock() {
    if (locked_ >= 0 && file_.get() == locked_) flock(locked_, LOCK_UN);
  }
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;

 private:
  const Descriptor& file_;
  int locked_ = -1;
};

}  // namespace

AppendingLog::AppendingLog(std::string path, off_t roll_over_size)
    : path_(std::move(path)), roll_over_size_(roll_over_size) {
  // A file past the size that the process may write must refuse the write, not end the program.
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

bool AppendingLog::Append(std::string_view line) {
  const std::lock_guard lock(mutex_);
  struct stat opened {};
  const auto full = [&] {
    return opened.st_size > 0 && opened.st_size + static_cast<off_t>(line.size()) > roll_over_size_;
  };
  constexpr int kTries = 8;
  for (int tried = 0; tried < kTries; ++tried) {
    if ((!file_ || !StillNamed(opened)) && !Reopen(opened)) return false;
    const bool rolls_over = full();
    const LogLock held(file_, rolls_over ? LOCK_EX : LOCK_SH, waits_for_locks_);
    // Another program may have rolled the log over, or added to it, while this one waited for the lock.
    if (!StillNamed(opened) || full() != rolls_over) continue;
    if (!rolls_over) return Write(line, opened);
    if (!RollOver(opened)) return false;
    file_ = Descriptor();  // The line goes into the new log, under its lock.
  }
  // A log that changes under every look is written as among programs that take no locks.
  if ((!file_ || !StillNamed(opened)) && !Reopen(opened)) return false;
  if (full() && (!RollOver(opened) || !Reopen(opened))) return false;
  return Write(line, opened);
}

bool AppendingLog::Write(std::string_view line, const struct stat& opened) {
  if (WriteWhole(line, opened.st_size)) return true;
  file_ = Descriptor();  // The next line tries afresh.
  return false;
}

// The name still stands for the open file, and for nothing else: not a link, nor a second name of another's file.
bool AppendingLog::StillNamed(struct stat& opened) const {
  struct stat named {};
  return lstat(path_.c_str(), &named) == 0 && fstat(file_.get(), &opened) == 0 && SameFile(named, opened) &&
         opened.st_nlink == 1;
}

bool AppendingLog::Reopen(struct stat& opened) {
  file_ = OpenPlainFileToWrite(path_, WriteMode::kAppend);
  return file_ && fstat(file_.get(), &opened) == 0;
}

// Another writer may have rolled the same full file over, and begun the new log, since this one saw it named: the name
// is taken aside first, and only the full file is given the older name. Renaming is one step on a network disk too,
// where locks may not be had.
bool AppendingLog::RollOver(const struct stat& opened) {
  // A full log that cannot be rolled over keeps what it holds, and the lines that would take it past its size are
  // left out until it can.
  if (!MoveAside(opened)) {
    SayCannotRollOver(errno);
    return false;
  }
  said_cannot_roll_over_ = false;
  return true;
}

bool AppendingLog::MoveAside(const struct stat& opened) const {
  const std::string older = path_ + ".1";
  // A folder in the older log's place refuses it only once the log has been taken aside, when another writer may
  // begin a new one meanwhile.
  struct stat standing {};
  if (lstat(older.c_str(), &standing) == 0 && S_ISDIR(standing.st_mode)) {
    errno = EISDIR;
    return false;
  }
  const std::string aside = NameAside(path_);
  // A name that is gone was taken by another writer, which has begun no log yet; a folder that takes no new names
  // leaves the log named as it is.
  if (std::rename(path_.c_str(), aside.c_str()) != 0) return errno == ENOENT;
  struct stat taken {};
  if (lstat(aside.c_str(), &taken) == 0 && SameFile(taken, opened)) {
    if (std::rename(aside.c_str(), older.c_str()) == 0) return true;
    const int refused = errno;
    PutBack(aside);
    errno = refused;
    return false;
  }
  if (S_ISREG(taken.st_mode) && taken.st_nlink == 1) {
    const Descriptor log = OpenPlainFileToWrite(path_, WriteMode::kAppend);
    if (log) AppendCopy(aside, log.get());
  }
  unlink(aside.c_str());  // Else a link or a second name, which is replaced as anywhere.
  return true;
}

// Gives the full log its name again, unless another writer has begun a new log there since: then that one's lines
// follow the full log's, and the name is tried again.
void AppendingLog::PutBack(const std::string& aside) const {
  constexpr int kTries = 3;
  for (int tried = 0; tried < kTries; ++tried) {
    if (RenameWithoutReplacing(aside, path_)) return;
    if (errno != EEXIST) break;
    const std::string begun = NameAside(path_);
    if (std::rename(path_.c_str(), begun.c_str()) != 0) continue;
    AppendCopy(begun, file_.get());
    unlink(begun.c_str());
  }
  // On a file system that cannot rename without replacing, or past the tries, the full log takes its name whatever
  // stands there now.
  std::rename(aside.c_str(), path_.c_str());
}

void AppendingLog::AppendCopy(const std::string& from, int to) const {
  const auto lines = ReadFileStart(from, static_cast<size_t>(roll_over_size_));
  if (!lines || lines->empty()) return;
  static_cast<void>(write(to, lines->data(), lines->size()));
}

void AppendingLog::SayCannotRollOver(int error) {
  if (std::exchange(said_cannot_roll_over_, true)) return;
  std::fprintf(stderr, "%s is full and cannot be moved to %s.1 (%s): its further lines are left out until it can\n",
               path_.c_str(), path_.c_str(), std::strerror(error));
}

// In one write, at the file's end: another program that shares the log adds its lines between two writes, never
// inside one.
bool AppendingLog::WriteWhole(std::string_view line, off_t size_before) const {
  ssize_t written = -1;
  do {
    written = write(file_.get(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(line.size())) return true;
  // Taken back only while the file ends with this part of it: another program may have added its own since.
  struct stat after {};
  if (written > 0 && fstat(file_.get(), &after) == 0 && after.st_size == size_before + written) {
    static_cast<void>(ftruncate(file_.get(), size_before));
  }
  return false;
}

}  // namespace vantor
