// collectgarbage with answers that are the same whatever was allocated before.
#include "core/script/collector.h"

#include <lua.hpp>
#include <string_view>

#include "core/script/library_bounds.h"

namespace vantor {
namespace {

// Every option that collectgarbage knows, with the answer a script gets. None of them reaches the collector: it runs at
// moments of the duel's own course (see kScriptLeastCollectedGrowth), a forced collection would cost what the heap
// holds, and a script that stopped it would leave the scripts of every other card without room. A
// step says that it finished a cycle, so that a loop of steps until one does ends at once.
enum class Answer { kZero, kTrue, kMode };
struct Option {
  std::string_view name;
  Answer answer;
};
constexpr Option kOptions[] = {
    {"collect", Answer::kZero},     {"count", Answer::kZero},        {"step", Answer::kTrue},
    {"isrunning", Answer::kTrue},   {"stop", Answer::kZero},         {"restart", Answer::kZero},
    {"incremental", Answer::kMode}, {"generational", Answer::kMode}, {"setpause", Answer::kZero},
    {"setstepmul", Answer::kZero},
};

std::string_view OptionOf(lua_State* state) {
  if (lua_isnoneornil(state, 1)) return "collect";
  if (lua_type(state, 1) != LUA_TSTRING) return {};
  size_t size = 0;
  const char* option = lua_tolstring(state, 1, &size);
  return {option, size};
}

void PushAnswer(lua_State* state, Answer answer) {
  switch (answer) {
    case Answer::kZero: return lua_pushinteger(state, 0);
    case Answer::kTrue: return lua_pushboolean(state, true);
    case Answer::kMode: return lua_pushliteral(state, "incremental"), void();
  }
}

// An option of the wrong kind or name goes to the original, which reports what is wrong.
int SteadyCollectGarbage(lua_State* state) {
  const std::string_view option = OptionOf(state);
  for (const Option& known : kOptions) {
    if (known.name != option) continue;
    PushAnswer(state, known.answer);
    return 1;
  }
  return CallOriginal(state);
}

}  // namespace

void HideCollectorState(lua_State* state) {
  WrapLibraryFunction(state, kBaseLibraryName, "collectgarbage", SteadyCollectGarbage);
}

}  // namespace vantor
