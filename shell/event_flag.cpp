/*
 * Keeps a flag under a mutex and wakes sleeping threads through a condition variable; the thread
 * that gets through a wait lowers the flag again before it releases the mutex.
 */
#include "shell/event_flag.h"

#include <utility>

namespace vantor {

void EventFlag::Set() {
  const std::lock_guard lock(mutex);
  signaled = true;
  cond.notify_all();
}

void EventFlag::Clear() {
  const std::lock_guard lock(mutex);
  signaled = false;
}

void EventFlag::Wait() {
  std::unique_lock lock(mutex);
  cond.wait(lock, [this] { return signaled || skip_wait; });
  if (!skip_wait) signaled = false;
}

void EventFlag::SetSkipWait(bool skip) {
  const std::lock_guard lock(mutex);
  skip_wait = skip;
  cond.notify_all();
}

bool WaitEventFlagFor(EventFlag& flag, std::chrono::milliseconds timeout) {
  std::unique_lock lock(flag.mutex);
  // The condition leaves out skip_wait, so SetSkipWait does not shorten this wait.
  flag.cond.wait_for(lock, timeout, [&flag] { return flag.signaled; });
  return std::exchange(flag.signaled, false);
}

}  // namespace vantor
