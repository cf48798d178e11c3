// collectgarbage with answers that are the same whatever was allocated before.
#include "core/objects/script_collector.h"

#include <lua.hpp>
#include <string_view>

#include "core/objects/script_library_bounds.h"

namespace vantor {
namespace {

constexpr std::string_view kCount = "count";
constexpr std::string_view kStep = "step";

std::string_view OptionOf(lua_State* state) {
  if (lua_type(state, 1) != LUA_TSTRING) return {};
  size_t size = 0;
  const char* option = lua_tolstring(state, 1, &size);
  return {option, size};
}

// Any other option, or one of the wrong kind, goes to the original, which also reports what is wrong.
int SteadyCollectGarbage(lua_State* state) {
  const std::string_view option = OptionOf(state);
  if (option == kCount) {
    lua_pushnumber(state, 0);
    return 1;
  }
  if (option != kStep) return CallOriginal(state);
  // The step is still taken, so that a script can still hurry the collector on.
  CallOriginal(state);
  lua_pushboolean(state, false);
  return 1;
}

}  // namespace

void HideCollectorState(lua_State* state) {
  lua_pushglobaltable(state);
  lua_pushliteral(state, "collectgarbage");
  lua_pushliteral(state, "collectgarbage");
  lua_rawget(state, -3);
  lua_pushcclosure(state, SteadyCollectGarbage, 1);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

}  // namespace vantor
