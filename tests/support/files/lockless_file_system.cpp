/*
 * Fails this process's flock calls with a chosen error while one is set, and otherwise hands them
 * to the kernel. The object's constructor and destructor set and clear that error, but the
 * counters run on, so a test compares LockAsksSoFar() before and after.
 */
#include "tests/support/files/lockless_file_system.h"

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
  // Goes to the kernel directly, as a call of flock here would land in this function again.
  return static_cast<int>(syscall(SYS_flock, fd, operation));
}

namespace vantor {

LocklessFileSystem::LocklessFileSystem(int error) { lock_error = error; }

LocklessFileSystem::~LocklessFileSystem() { lock_error = 0; }

LockAsks LockAsksSoFar() { return {.tries = tries.load(), .unlocks_of_closed = unlocks_of_closed.load()}; }

}  // namespace vantor
