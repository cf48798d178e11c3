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

bool RefusesWriteTo(lua_State* state, const void* table) {
  const ScriptBudget* budget = ScriptBudget::Find(state);
  return budget && budget->in_host_query() && !budget->MadeInThisQuestion(table);
}

[[noreturn]] void RaiseQuestionsWrite(lua_State* state, int level) {
  luaL_where(state, level);
  lua_pushliteral(state, "cannot change a table of the duel in an answer to the host");
  lua_concat(state, 2);
  lua_error(state);
  __builtin_unreachable();
}

int RefusingWriteToFirst(lua_State* state) {
  RefuseQuestionsWrite(state, kTableArgument);
  return CallOriginal(state);
}

int RefusingMoveIntoTheDuels(lua_State* state) {
  RefuseQuestionsWrite(state,
                       lua_isnoneornil(state, kMoveDestinationArgument) ? kTableArgument : kMoveDestinationArgument);
  return CallOriginal(state);
}

}  // namespace

void RefuseQuestionsInstructionWrite(lua_State* state, const void* table) {
  if (!RefusesWriteTo(state, table)) return;
  lua_Debug running;
  if (!lua_getstack(state, 0, &running) || !lua_getinfo(state, "S", &running)) return;
  if (std::strcmp(running.what, "C") == 0) return;
  RaiseQuestionsWrite(state, 0);
}

void RefuseQuestionsWrite(lua_State* state, int index) {
  if (lua_type(state, index) == LUA_TTABLE && RefusesWriteTo(state, lua_topointer(state, index))) {
    RaiseQuestionsWrite(state, 1);
  }
}

void KeepQuestionsFromTheDuelsTables(lua_State* state) {
  for (const char* name : {"insert", "remove", "sort"}) {
    WrapLibraryFunction(state, LUA_TABLIBNAME, name, RefusingWriteToFirst);
  }
  WrapLibraryFunction(state, LUA_TABLIBNAME, "move", RefusingMoveIntoTheDuels);
}

}  // namespace vantor
