// pcall and xpcall as Lua's base library makes them, with a charge for the error that ends a call.
#include "core/script/protected_calls.h"

#include <lua.hpp>

#include "core/script/budget.h"

namespace vantor {
namespace {

// Also the continuation after a yield inside the call: `extra` is the number of slots below the results.
int FinishProtectedCall(lua_State* state, int status, lua_KContext extra) {
  if (status == LUA_OK || status == LUA_YIELD) return lua_gettop(state) - static_cast<int>(extra);
  // Once the budget is spent, the charge raises the error again, past this call.
  ScriptBudget::Of(state).ChargeWork(state, kCaughtErrorCost);
  lua_pushboolean(state, false);
  lua_pushvalue(state, -2);
  return 2;
}

int ChargedPcall(lua_State* state) {
  luaL_checkany(state, 1);
  lua_pushboolean(state, true);  // The first result when nothing fails.
  lua_insert(state, 1);
  const int status = lua_pcallk(state, lua_gettop(state) - 2, LUA_MULTRET, 0, 0, FinishProtectedCall);
  return FinishProtectedCall(state, status, 0);
}

// Lua calls the handler for every error raised inside the call, the handler's own included, up to a few hundred deep
// when the handler fails too: each of those errors is charged as well.
int ChargedHandler(lua_State* state) {
  ScriptBudget::Of(state).ChargeWork(state, kCaughtErrorCost);
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_insert(state, 1);
  lua_call(state, lua_gettop(state) - 1, 1);
  return 1;
}

int ChargedXpcall(lua_State* state) {
  constexpr int kHandler = 2;
  const int arguments = lua_gettop(state);
  luaL_checktype(state, kHandler, LUA_TFUNCTION);
  lua_pushvalue(state, kHandler);
  lua_pushcclosure(state, ChargedHandler, 1);
  lua_replace(state, kHandler);
  lua_pushboolean(state, true);
  lua_pushvalue(state, 1);
  lua_rotate(state, kHandler + 1, 2);  // Below the function's arguments, above the handler.
  const int status = lua_pcallk(state, arguments - 2, LUA_MULTRET, kHandler, kHandler, FinishProtectedCall);
  return FinishProtectedCall(state, status, kHandler);
}

}  // namespace

void ChargeCaughtErrors(lua_State* state) {
  lua_pushglobaltable(state);
  lua_pushliteral(state, "pcall");
  lua_pushcfunction(state, ChargedPcall);
  lua_rawset(state, -3);
  lua_pushliteral(state, "xpcall");
  lua_pushcfunction(state, ChargedXpcall);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

}  // namespace vantor
