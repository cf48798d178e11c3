// What is left of a thread's countdown to its next count hook. Lua keeps the countdown to itself, and a call from the
// core that returns before its hook comes would otherwise have run up to a whole interval of instructions for nothing:
// read here, the budget charges a call for exactly the instructions it ran.
#pragma once

#include <cstddef>
#include <optional>

struct lua_State;

namespace vantor {

class HookCountdown {
 public:
  // Finds where the interpreter keeps the countdown, on a state that has just been opened. Its hook is left unset.
  static HookCountdown Find(lua_State* state);

  // What is left of `state`'s countdown to the hook, set with `interval`; none where the countdown could not be found,
  // or the hook was set with another interval since.
  std::optional<int> Left(lua_State* state, int interval) const;

 private:
  static constexpr ptrdiff_t kNotFound = -1;

  ptrdiff_t interval_at_ = kNotFound;  // The countdown follows the interval it restarts from.
};

}  // namespace vantor
