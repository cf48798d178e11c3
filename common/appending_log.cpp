#include "common/appending_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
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
  if ((!file_ || !StillNamed(opened)) && !Reopen(opened)) return false;
  if (opened.st_size > 0 && opened.st_size + static_cast<off_t>(line.size()) > roll_over_size_) {
    RollOver(opened);
    if (!Reopen(opened)) return false;
  }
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
void AppendingLog::RollOver(const struct stat& opened) const {
  const std::string aside = NameAside(path_);
  if (std::rename(path_.c_str(), aside.c_str()) != 0) return;  // The other has taken it, and begun none yet.
  struct stat taken {};
  if (lstat(aside.c_str(), &taken) == 0 && SameFile(taken, opened)) {
    if (std::rename(aside.c_str(), (path_ + ".1").c_str()) != 0) unlink(aside.c_str());
    return;
  }
  if (S_ISREG(taken.st_mode) && taken.st_nlink == 1) GiveBack(aside);
  unlink(aside.c_str());  // Else a link or a second name, which is replaced as anywhere.
}

void AppendingLog::GiveBack(const std::string& aside) const {
  const auto lines = ReadFileStart(aside, static_cast<size_t>(roll_over_size_));
  const Descriptor log = OpenPlainFileToWrite(path_, WriteMode::kAppend);
  if (!lines || lines->empty() || !log) return;
  static_cast<void>(write(log.get(), lines->data(), lines->size()));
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
