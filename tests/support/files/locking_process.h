// A child process that holds a file locked, as another copy of the program does while it saves the file.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace vantor {

class LockingProcess {
 public:
  // Returns once the child holds the lock.
  explicit LockingProcess(const std::string& path) {
    int ready[2] = {-1, -1};
    if (pipe(ready) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      const int file = open(path.c_str(), O_WRONLY);
      const char locked = file >= 0 && flock(file, LOCK_EX) == 0;
      if (write(ready[1], &locked, 1) == 1) pause();
      _exit(0);
    }
    close(ready[1]);
    char locked = 0;
    locked_ = child_ > 0 && read(ready[0], &locked, 1) == 1 && locked;
    close(ready[0]);
  }
  ~LockingProcess() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  LockingProcess(const LockingProcess&) = delete;
  LockingProcess& operator=(const LockingProcess&) = delete;

  bool locked() const { return locked_; }

 private:
  pid_t child_ = -1;
  bool locked_ = false;
};

}  // namespace vantor
