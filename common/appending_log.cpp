#include "common/appending_log.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "common/plain_file.h"

namespace vantor {

AppendingLog::AppendingLog(std::string path) : path_(std::move(path)) {
  // A file past the size that the process may write must refuse the write, not end the program.
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

bool AppendingLog::Append(std::string_view line) {
  const std::lock_guard lock(mutex_);
  struct stat opened {};
  if (!file_ || !StillNamed(opened)) {
    file_ = OpenPlainFileToWrite(path_, WriteMode::kAppend);
    if (!file_ || fstat(file_.get(), &opened) != 0) return false;
  }
  if (WriteWhole(line, opened.st_size)) return true;
  file_ = Descriptor();  // The next line tries afresh.
  return false;
}

// The name still stands for the open file, and for nothing else: not a link, nor a second name of another's file.
bool AppendingLog::StillNamed(struct stat& opened) const {
  struct stat named {};
  return lstat(path_.c_str(), &named) == 0 && fstat(file_.get(), &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino && opened.st_nlink == 1;
}

bool AppendingLog::WriteWhole(std::string_view line, off_t size_before) const {
  size_t written = 0;
  while (written < line.size()) {
    const ssize_t count = write(file_.get(), line.data() + written, line.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    written += static_cast<size_t>(count);
  }
  if (written == line.size()) return true;
  // Taken back only while the file ends with this part of it: another program may have added its own since.
  struct stat after {};
  if (written > 0 && fstat(file_.get(), &after) == 0 && after.st_size == size_before + static_cast<off_t>(written)) {
    static_cast<void>(ftruncate(file_.get(), size_before));
  }
  return false;
}

}  // namespace vantor
