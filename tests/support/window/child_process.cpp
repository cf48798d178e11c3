/*
 * Starts programs with fork and execvp, and collects how they ended. Wait polls through Eventually
 * and keeps the status in `status_`, which the destructor reads to see whether there is still
 * something to stop.
 */
#include "tests/support/window/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>

#include "tests/support/files/temp_folder.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;

constexpr int kCannotStart = 127;
constexpr int kKilledBySignal = 128;

[[noreturn]] void BecomeChild(char* const* arguments, const std::string& output_path) {
  // The kernel kills the child when the thread that started it ends, and this setting survives
  // execvp.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (!output_path.empty()) {
    const int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
  }
  execvp(arguments[0], arguments);
  // Reached only when execvp fails. _exit skips the exit handlers and buffered output copied from
  // the test.
  _exit(kCannotStart);
}

}  // namespace

ChildProcess::ChildProcess(const Command& command, const std::string& output_path) {
  std::vector<char*> arguments;
  for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot start " + command.front());
  if (pid_ == 0) BecomeChild(arguments.data(), output_path);
}

ChildProcess::~ChildProcess() {
  // SIGTERM lets the program tidy up; SIGKILL follows if it has not ended within 5 seconds.
  for (const int signal : {SIGTERM, SIGKILL}) {
    if (status_) return;
    kill(pid_, signal);
    Wait(5s);
  }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  const auto ended = [this] {
    int status = 0;
    // Once reaped, the pid may belong to another process, so it is not asked about again. A child
    // ended by SIGKILL (9) gives 137.
    if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : kKilledBySignal + WTERMSIG(status);
    }
    return status_.has_value();
  };
  Eventually(ended, limit);
  return status_;
}

std::optional<std::string> RunCommand(const Command& command) {
  const TempFolder folder;
  // The temporary process is destroyed with this condition, so one that ran out of time is stopped
  // before the folder goes.
  if (ChildProcess(command, folder.PathOf("output")).Wait(60s) != 0) return std::nullopt;
  return folder.Read("output");
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is asked before the clock, so even a limit of zero gives it one try.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace vantor
