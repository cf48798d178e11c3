// What is left of a thread's countdown to its next count hook. Lua keeps the countdown to itself, and a call from the
// core that returns before its hook comes would otherwise have run up to a whole interval of instructions for nothing:
// read here, the budget charges a call for exactly the instructions it ran.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>

struct lua_State;

namespace vantor {

class HookCountdown {
 public:
  // Finds where the interpreter keeps the countdown, on a state that has just been opened. Its hook is left unset.
  static HookCountdown Find(lua_State* state);

  // The interval comes first, then the countdown.
  // Starts the countdown again from `interval`, as a hook that `interval` set would, without the walk over every call
  // of the thread that setting a hook makes. Answers whether it could.
  bool Restart(lua_State* state, int interval) const {
    if (interval_at_ == kNotFound) return false;
    std::memcpy(reinterpret_cast<char*>(state) + interval_at_, &interval, sizeof(interval));
    std::memcpy(reinterpret_cast<char*>(state) + interval_at_ + static_cast<ptrdiff_t>(sizeof(int)), &interval,
                sizeof(interval));
    return true;
  }

  // How much of the countdown `state` has run since it was set or started again; none where the countdown could not
  // be found. A countdown past its interval has run it all.
  std::optional<int> Ran(const lua_State* state) const {
    if (interval_at_ == kNotFound) return std::nullopt;
    const int interval = WordAt(state, interval_at_);
    const int left = WordAt(state, interval_at_ + static_cast<ptrdiff_t>(sizeof(int)));
    return left < 0 || left > interval ? interval : interval - left;
  }

 private:
  static constexpr ptrdiff_t kNotFound = -1;

  static bool HoldsPair(const lua_State* state, ptrdiff_t offset, int value);
  static int WordAt(const lua_State* state, ptrdiff_t offset) {
    int word = 0;
    std::memcpy(&word, reinterpret_cast<const char*>(state) + offset, sizeof(word));
    return word;
  }

  ptrdiff_t interval_at_ = kNotFound;  // The countdown follows the interval it restarts from.
};

}  // namespace vantor
