// Programs that a test starts. None outlives its test, even when the test crashes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantor {

using Command = std::vector<std::string>;

class ChildProcess {
 public:
  // Starts `command`, looked up on the PATH. With `output_path`, its standard output and error go to that file.
  explicit ChildProcess(const Command& command, const std::string& output_path = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The exit status, 128 + the signal for a process that was killed, or none when it still runs after `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a command to its end and answers what it printed; none when it failed or did not end in time.
std::optional<std::string> RunCommand(const Command& command);

// Asks `condition` again and again until it holds, and answers false when it still does not after `limit`.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace vantor
