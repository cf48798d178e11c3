// math.random and math.randomseed as a duel's scripts may use them.
#include "core/script/random.h"

#include <lua.hpp>

#include "core/objects/duel.h"
#include "core/script/library_bounds.h"

namespace vantor {
namespace {

// A draw belongs to actions, and to the loads of scripts, which come at the same point of every run of a duel: a room
// describes the field to its players, running value functions and conditions that its replay never runs.
int ActionRandom(lua_State* state) {
  if (GetDuelOfState(state).script_host.plain_call_depth != 0) luaL_error(state, "Action is not allowed here.");
  return CallOriginal(state);
}

// Without a seed Lua takes one from the clock and an address, which no replay could take again.
int GivenSeed(lua_State* state) {
  luaL_checkinteger(state, 1);
  return ActionRandom(state);
}

void Wrap(lua_State* state, const char* name, lua_CFunction wrapper) {
  lua_pushstring(state, name);
  lua_pushstring(state, name);
  lua_rawget(state, -3);
  lua_pushcclosure(state, wrapper, 1);
  lua_rawset(state, -3);
}

}  // namespace

void KeepScriptRandomSteady(lua_State* state) {
  lua_pushglobaltable(state);
  lua_pushliteral(state, LUA_MATHLIBNAME);
  lua_rawget(state, -2);
  Wrap(state, "random", ActionRandom);
  Wrap(state, "randomseed", GivenSeed);
  lua_pop(state, 2);
}

}  // namespace vantor
