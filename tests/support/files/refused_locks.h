#pragma once

namespace vantor {

// How the locks that this process asks of a file are refused, as network file systems refuse them.
struct LockRefusal {
  // Every lock fails with this error, as where the file system has no locks; 0 refuses none so.
  int error = 0;
  // A lock fails with EBADF unless it suits how its descriptor was opened, as where locks stand for locks of byte
  // ranges: a shared one needs reading, a sole one writing.
  bool by_open_mode = false;
  // Runs once, as the first lock is refused, as another program that acts on the folder just then.
  void (*at_first_refusal)() = nullptr;
};

// While one of these lives, the locks that this process asks of a file are refused as its refusal says.
class RefusedLocks {
 public:
  explicit RefusedLocks(LockRefusal refusal);
  ~RefusedLocks();
  RefusedLocks(const RefusedLocks&) = delete;
  RefusedLocks& operator=(const RefusedLocks&) = delete;
};

// What this process has asked of locks so far: every try, and every letting go of a descriptor that was closed
// already, which by then may stand for another file.
struct LockAsks {
  int tries = 0;
  int unlocks_of_closed = 0;
};
LockAsks LockAsksSoFar();

}  // namespace vantor
