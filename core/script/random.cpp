// math.random and math.randomseed as a duel's scripts may use them.
#include "core/script/random.h"

#include <lua.hpp>

#include "core/script/budget.h"
#include "core/script/library_bounds.h"

namespace vantor {
namespace {

int SteadyRandom(lua_State* state) {
  RefuseDrawInHostQuery(state);
  return CallOriginal(state);
}

// Without a seed Lua takes one from the clock and an address, which no replay could take again.
int GivenSeed(lua_State* state) {
  luaL_checkinteger(state, 1);
  return SteadyRandom(state);
}

}  // namespace

void RefuseDrawInHostQuery(lua_State* state) {
  if (ScriptBudget::Of(state).in_host_query()) luaL_error(state, "Action is not allowed here.");
}

void KeepScriptRandomSteady(lua_State* state) {
  WrapLibraryFunction(state, LUA_MATHLIBNAME, "random", SteadyRandom);
  WrapLibraryFunction(state, LUA_MATHLIBNAME, "randomseed", GivenSeed);
}

}  // namespace vantor
