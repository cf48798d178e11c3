#include "tests/support/files/refused_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> lock_error = 0;
std::atomic<int> tries = 0;
std::atomic<int> unlocks_of_closed = 0;
std::atomic<bool> by_open_mode = false;

bool SuitsOpenMode(int fd, int operation) {
  const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
  if ((operation & LOCK_SH) != 0) return access != O_WRONLY;
  return (operation & LOCK_EX) == 0 || access != O_RDONLY;
}

}  // namespace

// The program's own definition stands before the C library's for every caller in the process.
extern "C" int flock(int fd, int operation) noexcept {
  if ((operation & LOCK_UN) == 0) {
    ++tries;
  } else if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
    ++unlocks_of_closed;
  }
  if (const int error = lock_error.load(); error != 0) {
    errno = error;
    return -1;
  }
  if (by_open_mode.load() && !SuitsOpenMode(fd, operation)) {
    errno = EBADF;
    return -1;
  }
  return static_cast<int>(syscall(SYS_flock, fd, operation));
}

namespace vantor {

RefusedLocks::RefusedLocks(LockRefusal refusal) {
  lock_error = refusal.error;
  by_open_mode = refusal.by_open_mode;
}

RefusedLocks::~RefusedLocks() {
  lock_error = 0;
  by_open_mode = false;
}

LockAsks LockAsksSoFar() { return {.tries = tries.load(), .unlocks_of_closed = unlocks_of_closed.load()}; }

}  // namespace vantor
