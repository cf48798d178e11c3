// math.random and math.randomseed as a duel's scripts may use them.
#include "core/script/random.h"

#include <lua.hpp>

#include "core/script/budget.h"
#include "core/script/library_bounds.h"

namespace vantor {
namespace {

// A draw changes the duel's generator: it is refused inside a host's query.
int SteadyRandom(lua_State* state) {
  CheckDuelMayChange(state);
  return CallOriginal(state);
}

// Without a seed Lua takes one from the clock and an address, which no replay could take again.
int GivenSeed(lua_State* state) {
  luaL_checkinteger(state, 1);
  return SteadyRandom(state);
}

}  // namespace

void KeepScriptRandomSteady(lua_State* state) {
  WrapLibraryFunction(state, LUA_MATHLIBNAME, "random", SteadyRandom);
  WrapLibraryFunction(state, LUA_MATHLIBNAME, "randomseed", GivenSeed);
}

}  // namespace vantor
