// The number of a process that has ended and been collected, for tests of what the program leaves behind when killed.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantor {

inline pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

}  // namespace vantor
