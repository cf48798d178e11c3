#include "tests/support/files/without_proc.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantor {

std::optional<size_t> AnswerWithoutProc(size_t (*work)()) {
  int answer[2];
  if (pipe(answer) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(answer[0]);
    // The folder is hidden in a mount namespace of the child's own, which nothing shares with the rest of the system.
    const bool hidden = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
    if (!hidden) _exit(1);
    const size_t given = work();
    _exit(write(answer[1], &given, sizeof(given)) == sizeof(given) ? 0 : 1);
  }
  close(answer[1]);
  size_t given = 0;
  const bool answered = child > 0 && read(answer[0], &given, sizeof(given)) == sizeof(given);
  close(answer[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return answered ? std::optional(given) : std::nullopt;
}

}  // namespace vantor
