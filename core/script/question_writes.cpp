// The refusal of a question's writes into the duel's tables.
#include "core/script/question_writes.h"

#include <cstring>
#include <lua.hpp>

#include "core/script/budget.h"
#include "core/script/library_bounds.h"

namespace vantor {
namespace {

constexpr int kTableArgument = 1;
// table.move's destination, when it is given.
constexpr int kMoveDestinationArgument = 5;

bool HostAsks(lua_State* state) {
  const ScriptBudget* budget = ScriptBudget::Find(state);
  return budget && budget->in_host_query();
}

bool RefusesWriteTo(lua_State* state, const void* table) {
  return HostAsks(state) && !ScriptBudget::Of(state).MadeInThisQuestion(table);
}

[[noreturn]] void RaiseQuestionsWrite(lua_State* state, int level) {
  luaL_where(state, level);
  lua_pushliteral(state, "cannot change a table of the duel in an answer to the host");
  lua_concat(state, 2);
  lua_error(state);
  __builtin_unreachable();
}

// The table library writes through __newindex, as an assignment does: a key that the table lacks goes into the table
// that its metatable's __newindex names, and so on along the chain, which must hold only the question's tables. A
// chain longer than Lua follows is refused too.
constexpr int kLongestNewIndexChain = 2000;

}  // namespace

void RefuseQuestionsWriteAlongNewIndex(lua_State* state, int index) {
  if (!HostAsks(state) || !lua_istable(state, index)) return;
  RefuseQuestionsWrite(state, index);
  const int top = lua_gettop(state);
  lua_pushvalue(state, index);
  for (int link = 0; lua_getmetatable(state, -1); ++link) {
    lua_pushliteral(state, "__newindex");
    if (lua_rawget(state, -2) != LUA_TTABLE) break;
    if (link == kLongestNewIndexChain) RaiseQuestionsWrite(state, 1);
    RefuseQuestionsWrite(state, -1);
    lua_replace(state, -3);
    lua_pop(state, 1);
  }
  lua_settop(state, top);
}

namespace {

int RefusingWriteToFirst(lua_State* state) {
  RefuseQuestionsWriteAlongNewIndex(state, kTableArgument);
  return CallOriginal(state);
}

int RefusingMoveIntoTheDuels(lua_State* state) {
  RefuseQuestionsWriteAlongNewIndex(
      state, lua_isnoneornil(state, kMoveDestinationArgument) ? kTableArgument : kMoveDestinationArgument);
  return CallOriginal(state);
}

// Whether the C function that runs is the table library's, called through its refusing wrapper (among the other
// wrappers of the library's functions) for a script: its writes are the script's.
bool RunsForAScript(lua_State* state) {
  lua_Debug caller;
  for (int level = 1; lua_getstack(state, level, &caller) && lua_getinfo(state, "Sf", &caller); ++level) {
    const lua_CFunction function = lua_tocfunction(state, -1);
    lua_pop(state, 1);
    if (function == RefusingWriteToFirst || function == RefusingMoveIntoTheDuels) return true;
    if (std::strcmp(caller.what, "C") != 0) return false;
  }
  return false;
}

}  // namespace

void RefuseQuestionsInstructionWrite(lua_State* state, const void* table) {
  if (!RefusesWriteTo(state, table)) return;
  lua_Debug running;
  if (!lua_getstack(state, 0, &running) || !lua_getinfo(state, "S", &running)) return;
  if (std::strcmp(running.what, "C") == 0 && !RunsForAScript(state)) return;
  RaiseQuestionsWrite(state, 0);
}

bool IsTheDuelsInAQuestion(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TTABLE && RefusesWriteTo(state, lua_topointer(state, index));
}

void RefuseQuestionsWrite(lua_State* state, int index) {
  if (IsTheDuelsInAQuestion(state, index)) {
    RaiseQuestionsWrite(state, 1);
  }
}

void KeepQuestionsFromTheDuelsTables(lua_State* state) {
  LearnWhatQuestionsInstructionsRead(state);
  for (const char* name : {"insert", "remove", "sort"}) {
    WrapLibraryFunction(state, LUA_TABLIBNAME, name, RefusingWriteToFirst);
  }
  WrapLibraryFunction(state, LUA_TABLIBNAME, "move", RefusingMoveIntoTheDuels);
}

}  // namespace vantor
