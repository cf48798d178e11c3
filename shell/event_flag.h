// The one means by which the client's threads wait for each other. A waiter clears the flag and makes its request
// under `gui_mutex`, releases that, and only then waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vantor {

class EventFlag {
 public:
  void Set();
  void Clear();
  // Blocks until the flag is set, and consumes it. The flag counts nothing: two Sets release one Wait.
  void Wait();
  // While on, Wait returns at once and leaves the flag as it is. Switching it on releases a thread that already waits.
  void SetSkipWait(bool skip);

  // Waits at most `timeout`. True when the flag was set, which consumes it.
  friend bool WaitEventFlagFor(EventFlag& flag, std::chrono::milliseconds timeout);

 private:
  std::mutex mutex;
  std::condition_variable cond;
  bool signaled = false;
  bool skip_wait = false;
};

bool WaitEventFlagFor(EventFlag& flag, std::chrono::milliseconds timeout);

}  // namespace vantor
