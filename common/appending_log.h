// A file that lines are added to at its end, such as error.log. It stays open from one line to the next: a flood of
// lines costs a write each, not an open and a close, which on a network disk wait for the server each time. When its
// name comes to stand for another file or for none, as when the player empties or removes the log, puts a link in its
// place or the program changes its working folder, the next line opens what the name stands for now.
#pragma once

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <string_view>

#include "common/descriptor.h"

namespace vantor {

class AppendingLog {
 public:
  explicit AppendingLog(std::string path);

  // Adds `line`, with its newline, whole or not at all: a line that the disk takes only in part, when it is full or
  // the file has reached the size the process may write, is taken back. Whether it was written.
  bool Append(std::string_view line);

 private:
  // Whether the name still stands for the open file, whose state it gives.
  bool StillNamed(struct stat& opened) const;
  bool WriteWhole(std::string_view line, off_t size_before) const;

  const std::string path_;
  std::mutex mutex_;  // Lines come from the screen's thread and the duel's.
  Descriptor file_;
};

}  // namespace vantor
