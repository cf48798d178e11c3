// While one of these lives, every lock that this process asks of a file fails with `error`, as on a network file system
// that has no locks.
#pragma once

namespace vantor {

class LocklessFileSystem {
 public:
  explicit LocklessFileSystem(int error);
  ~LocklessFileSystem();
  LocklessFileSystem(const LocklessFileSystem&) = delete;
  LocklessFileSystem& operator=(const LocklessFileSystem&) = delete;
};

// While one of these lives, every lock that this process asks of a file must suit how its descriptor was opened, as on
// a network file system whose locks stand for locks of byte ranges: a shared one needs reading, a sole one writing.
class LocksByOpenMode {
 public:
  LocksByOpenMode();
  ~LocksByOpenMode();
  LocksByOpenMode(const LocksByOpenMode&) = delete;
  LocksByOpenMode& operator=(const LocksByOpenMode&) = delete;
};

// What this process has asked of locks so far: every try, and every letting go of a descriptor that was closed
// already, which by then may stand for another file.
struct LockAsks {
  int tries = 0;
  int unlocks_of_closed = 0;
};
LockAsks LockAsksSoFar();

}  // namespace vantor
