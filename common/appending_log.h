// A file that lines are added to at its end, such as error.log. It stays open from one line to the next: a flood of
// lines costs a write each, not an open and a close, which on a network disk wait for the server each time. When its
// name comes to stand for another file or for none, as when the player empties or removes the log, puts a link in its
// place or the program changes its working folder, the next line opens what the name stands for now.
//
// A host that runs duel after duel for months would fill its disk, so a log that a line would take past its size is
// rolled over: it takes the name with ".1", in place of the one before, and the line begins a new log. Two programs may
// share the log, as two started in one game folder do: each line goes in one write at the file's end, so that lines
// never mix, and a rollover renames only the full file that its writer has open, so that neither the old log nor the
// other's new one is lost. Where the file system gives advisory locks, the writers take them, so that a rollover waits
// for the lines being written into the full file, and no line goes into a file while another program takes it aside.
// Where the older name cannot be given, as when a folder stands in its place or the log's
// folder takes no new names, the full log is kept as it is and the further lines are left out, with one line on the
// standard error that says so, until a rollover succeeds.
#pragma once

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <string_view>

#include "common/descriptor.h"

namespace vantor {

// The size past which a log is rolled over. A duel's own lines fill at most 47,001 lines of at most 293 bytes
// (13.8 MB), and as many its host's questions; the program's own lines at start-up, for every package and database
// that it leaves out, some hundred kilobytes. The log and the one before it keep at least this many of the newest
// bytes, so that a duel whose scripts fill all of their lines cannot roll its own first lines away.
inline constexpr off_t kLogRollOverSize = off_t{32} << 20;

class AppendingLog {
 public:
  explicit AppendingLog(std::string path, off_t roll_over_size = kLogRollOverSize);

  // Adds `line`, with its newline, whole or not at all: a line that the disk takes only in part, when it is full or
  // the file has reached the size the process may write, is taken back. Whether it was written.
  bool Append(std::string_view line);

 private:
  // Whether the name still stands for the open file, whose state it gives.
  bool StillNamed(struct stat& opened) const;
  // Opens what the name stands for now.
  bool Reopen(struct stat& opened);
  // Gives the open file, `opened`, the older name, unless another writer has rolled it over first. Whether the log
  // may begin anew; else the open file is named as before, and the standard error says why once.
  bool RollOver(const struct stat& opened);
  // The same, errno saying why not.
  bool MoveAside(const struct stat& opened) const;
  // Writes the line at the end of the open file, whose state was `opened`.
  bool Write(std::string_view line, const struct stat& opened);
  // Gives the open file, which a rollover took aside as `aside` but could not give the older name, its name back.
  void PutBack(const std::string& aside) const;
  // Adds the lines of a log that another writer had begun, and a rollover here took aside, to `to`.
  void AppendCopy(const std::string& from, int to) const;
  // Once for each time that rollovers begin to fail: the program may have no other way to tell.
  void SayCannotRollOver(int error);
  bool WriteWhole(std::string_view line, off_t size_before) const;

  const std::string path_;
  const off_t roll_over_size_;
  std::mutex mutex_;  // Lines come from the screen's thread and the duel's.
  Descriptor file_;
  bool said_cannot_roll_over_ = false;
  bool waits_for_locks_ = true;  // Until a wait for one ran out (see LogLock in the source).
};

}  // namespace vantor
