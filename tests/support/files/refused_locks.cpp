/*
 * Refuses flock calls by rules kept in shared atomics, which a RefusedLocks sets and its
 * destructor clears, so two must not live at once. A call is counted first, then meets the fixed
 * error, then the open mode, and reaches the kernel only past both.
 */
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
std::atomic<void (*)()> at_first_refusal = nullptr;

int Refused(int error) {
  // Taking the callback out before it runs keeps a lock that it asks for itself from running it
  // again. errno is set last, since the callback may change it.
  if (const auto act = at_first_refusal.exchange(nullptr)) act();
  errno = error;
  return -1;
}

bool SuitsOpenMode(int fd, int operation) {
  const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
  if ((operation & LOCK_SH) != 0) return access != O_WRONLY;
  // An unlock suits every mode; LOCK_EX | LOCK_NB on an O_RDONLY descriptor does not.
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
  if (const int error = lock_error.load(); error != 0) return Refused(error);
  if (by_open_mode.load() && !SuitsOpenMode(fd, operation)) return Refused(EBADF);
  return static_cast<int>(syscall(SYS_flock, fd, operation));
}

namespace vantor {

RefusedLocks::RefusedLocks(LockRefusal refusal) {
  lock_error = refusal.error;
  by_open_mode = refusal.by_open_mode;
  at_first_refusal = refusal.at_first_refusal;
}

RefusedLocks::~RefusedLocks() {
  lock_error = 0;
  by_open_mode = false;
  at_first_refusal = nullptr;
}

LockAsks LockAsksSoFar() { return {.tries = tries.load(), .unlocks_of_closed = unlocks_of_closed.load()}; }

}  // namespace vantor
