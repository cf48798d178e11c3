// The countdown is found by its value: setting a hook sets both the interval and the countdown to the number given, and
// only one pair of neighbouring words of the thread's record holds two numbers of our choosing alike.
#include "core/script/hook_countdown.h"

#include <cstring>
#include <lua.hpp>

namespace vantor {
namespace {

// A thread's record is smaller than this, and the main thread's lies at the start of a block larger than it.
constexpr ptrdiff_t kLongestRecord = 256;
constexpr int kProbes[] = {0x5EED1, 0x7A11D};

void IgnoreHook(lua_State*, lua_Debug*) {}

}  // namespace

bool HookCountdown::HoldsPair(const lua_State* state, ptrdiff_t offset, int value) {
  return WordAt(state, offset) == value && WordAt(state, offset + sizeof(int)) == value;
}

HookCountdown HookCountdown::Find(lua_State* state) {
  HookCountdown found;
  int matches = 0;
  for (ptrdiff_t offset = 0; offset + 2 * static_cast<ptrdiff_t>(sizeof(int)) <= kLongestRecord;
       offset += sizeof(int)) {
    bool holds = true;
    for (const int probe : kProbes) {
      lua_sethook(state, IgnoreHook, LUA_MASKCOUNT, probe);
      holds = holds && HoldsPair(state, offset, probe);
    }
    if (!holds) continue;
    found.interval_at_ = offset;
    ++matches;
  }
  lua_sethook(state, nullptr, 0, 0);
  if (matches != 1) found.interval_at_ = kNotFound;
  return found;
}

}  // namespace vantor
