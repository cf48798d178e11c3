// setmetatable, getmetatable and rawset over metatables that never hold __gc or __mode.
#include "core/script/metatables.h"

#include <algorithm>
#include <lua.hpp>
#include <string_view>

#include "core/script/budget.h"
#include "core/script/library_bounds.h"
#include "core/script/question_writes.h"

namespace vantor {
namespace {

constexpr std::string_view kCollectorFields[] = {"__gc", "__mode"};

// The upvalues of the wrappers, after the original: the guard, which is the metatable of every metatable that has
// none of its own; the tables given as metatables, weakly keyed; and the stand-ins, each keyed to the script's table
// that it stands in for.
constexpr int kGuard = 2;
constexpr int kMetatables = 3;
constexpr int kStandIns = 4;

constexpr int kTableArgument = 1;
constexpr int kKeyArgument = 2;
constexpr int kValueArgument = 3;
constexpr int kMetatableArgument = 2;

// Copying a field into a stand-in, as the table grows, measured; charged as the copy goes, so that a metatable of
// millions of fields is stopped on the way.
constexpr int64_t kStandInFieldCost = 100;
constexpr int64_t kFieldsPerCharge = 1024;

// The upvalue of a stand-in's __newindex: the __newindex of the script's table, or nil.
constexpr int kScriptNewIndex = 1;

bool IsCollectorField(lua_State* state, int index) { return IsNameAmong(state, index, kCollectorFields); }

bool IsIn(lua_State* state, int upvalue, int index) {
  lua_pushvalue(state, index);
  const bool known = lua_rawget(state, lua_upvalueindex(upvalue)) != LUA_TNIL;
  lua_pop(state, 1);
  return known;
}

bool IsMetatable(lua_State* state, int index) { return IsIn(state, kMetatables, index); }

// The __newindex of the guard: a write goes in as it would without it.
int WriteAllButCollectorFields(lua_State* state) {
  if (IsCollectorField(state, kKeyArgument)) return 0;
  RefuseQuestionsWrite(state, kTableArgument);
  lua_settop(state, kValueArgument);
  lua_rawset(state, kTableArgument);
  return 0;
}

// The __newindex of a stand-in: a write goes where the script's __newindex sends it, or in.
int ForwardAllButCollectorFields(lua_State* state) {
  if (IsCollectorField(state, kKeyArgument)) return 0;
  lua_settop(state, kValueArgument);
  const int handler = lua_upvalueindex(kScriptNewIndex);
  if (lua_isnil(state, handler)) {
    RefuseQuestionsWrite(state, kTableArgument);
    lua_rawset(state, kTableArgument);
  } else if (lua_isfunction(state, handler)) {
    lua_pushvalue(state, handler);
    lua_insert(state, kTableArgument);
    lua_call(state, 3, 0);
  } else {
    lua_pushvalue(state, handler);
    lua_replace(state, kTableArgument);
    RefuseQuestionsWriteAlongNewIndex(state, kTableArgument);
    lua_settable(state, kTableArgument);
  }
  return 0;
}

// Pushes a stand-in for the script's table at `index`: a copy of its fields, without __gc and __mode, whose __newindex
// no script can reach. A metatable that had the script's table itself as its metatable would lose its guard as soon as
// the script cleared that table's __newindex, and could then be given a weak mode. The copy is taken once: fields the
// script sets in its table later are not seen, while the tables they name (an __index, say) are shared.
void PushStandIn(lua_State* state, int index) {
  index = lua_absindex(state, index);
  lua_newtable(state);
  ScriptBudget& budget = ScriptBudget::Of(state);
  int64_t fields = 0;
  for (lua_pushnil(state); lua_next(state, index); lua_pop(state, 1)) {
    if (++fields % kFieldsPerCharge == 0) budget.ChargeWork(state, kFieldsPerCharge * kStandInFieldCost);
    if (IsCollectorField(state, -2)) continue;
    lua_pushvalue(state, -2);
    lua_pushvalue(state, -2);
    lua_rawset(state, -5);
  }
  budget.ChargeWork(state, fields % kFieldsPerCharge * kStandInFieldCost);
  lua_pushliteral(state, "__newindex");
  lua_pushliteral(state, "__newindex");
  lua_rawget(state, index);
  lua_pushcclosure(state, ForwardAllButCollectorFields, 1);
  lua_rawset(state, -3);
  lua_pushvalue(state, -1);
  lua_pushvalue(state, index);
  lua_rawset(state, lua_upvalueindex(kStandIns));
}

// Sees that a write of a new field into the metatable at `index` passes a __newindex of the core's: the guard's, when
// it has no metatable, else that of a stand-in for its metatable.
void Guard(lua_State* state, int index) {
  index = lua_absindex(state, index);
  lua_pushvalue(state, index);
  lua_pushboolean(state, true);
  lua_rawset(state, lua_upvalueindex(kMetatables));
  if (!lua_getmetatable(state, index)) {
    lua_pushvalue(state, lua_upvalueindex(kGuard));
    lua_setmetatable(state, index);
    return;
  }
  if (lua_rawequal(state, -1, lua_upvalueindex(kGuard)) || IsIn(state, kStandIns, -1)) {
    lua_pop(state, 1);
    return;
  }
  PushStandIn(state, -1);
  lua_setmetatable(state, index);
  lua_pop(state, 1);
}

bool HoldsCollectorField(lua_State* state, int index) {
  for (const std::string_view field : kCollectorFields) {
    lua_pushlstring(state, field.data(), field.size());
    const bool held = lua_rawget(state, index) != LUA_TNIL;
    lua_pop(state, 1);
    if (held) return true;
  }
  return false;
}

// A metatable given a metatable of its own, or none, is guarded again. Guarding a table changes it, its metatable
// and its fields alike, so a host's question guards only the tables that it made. A table of the duel's that is no
// metatable yet it lends, unguarded, to its own tables (an act's methods, the first time that a question makes an
// act): they end with the question, the metatable stays as the question found it, and until the question ends no
// write can give it a field. One that holds __gc or __mode would mark or weaken the question's table, and its guard
// would drop those fields: the question may not give it.
int SetMetatable(lua_State* state) {
  const bool metatable_given = lua_istable(state, kMetatableArgument);
  const bool lent =
      metatable_given && !IsMetatable(state, kMetatableArgument) && IsTheDuelsInAQuestion(state, kMetatableArgument);
  if (lent && HoldsCollectorField(state, kMetatableArgument)) RefuseQuestionsWrite(state, kMetatableArgument);
  const bool guarded = metatable_given && !lent;
  if (guarded) DropCollectorFields(state, kMetatableArgument);
  const bool target_is_metatable = lua_istable(state, kTableArgument) && IsMetatable(state, kTableArgument);
  lua_settop(state, kMetatableArgument);
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_pushvalue(state, kTableArgument);
  lua_pushvalue(state, kMetatableArgument);
  lua_call(state, 2, 0);  // The original raises before anything changed when the arguments are wrong.
  if (guarded) Guard(state, kMetatableArgument);
  if (target_is_metatable) Guard(state, kTableArgument);
  lua_settop(state, kTableArgument);
  return 1;
}

// The guard and the stand-ins are the core's: scripts see a metatable without a metatable as they made it, and a
// metatable's metatable as the table they gave.
int GetMetatable(lua_State* state) {
  CallOriginal(state);
  if (lua_rawequal(state, -1, lua_upvalueindex(kGuard))) {
    lua_pushnil(state);
  } else if (lua_istable(state, -1)) {
    lua_pushvalue(state, -1);
    if (lua_rawget(state, lua_upvalueindex(kStandIns)) == LUA_TNIL) lua_pop(state, 1);
  }
  return 1;
}

int RawSet(lua_State* state) {
  if (lua_istable(state, kTableArgument) && IsCollectorField(state, kKeyArgument) &&
      IsMetatable(state, kTableArgument)) {
    lua_settop(state, kTableArgument);
    return 1;
  }
  return CallOriginal(state);
}

// The guard's table, the metatables' and the stand-ins' are at `guard` and the two places above it.
void Wrap(lua_State* state, const char* name, lua_CFunction wrapper, int guard) {
  for (int upvalue = 0; upvalue < 3; ++upvalue) lua_pushvalue(state, guard + upvalue);
  WrapLibraryFunction(state, kBaseLibraryName, name, wrapper, 3);
}

}  // namespace

bool IsNameAmong(lua_State* state, int index, std::span<const std::string_view> names) {
  if (lua_type(state, index) != LUA_TSTRING) return false;
  size_t size = 0;
  const char* text = lua_tolstring(state, index, &size);
  return std::ranges::find(names, std::string_view(text, size)) != names.end();
}

void DropCollectorFields(lua_State* state, int metatable) {
  metatable = lua_absindex(state, metatable);
  for (const std::string_view field : kCollectorFields) {
    lua_pushlstring(state, field.data(), field.size());
    lua_pushnil(state);
    lua_rawset(state, metatable);
  }
}

void KeepMetatablesStrong(lua_State* state) {
  lua_createtable(state, 0, 1);
  lua_pushcfunction(state, WriteAllButCollectorFields);
  lua_setfield(state, -2, "__newindex");
  const int guard = lua_gettop(state);
  PushWeakKeyedTable(state);  // The metatables.
  PushWeakKeyedTable(state);  // The stand-ins.
  Wrap(state, "setmetatable", SetMetatable, guard);
  Wrap(state, "getmetatable", GetMetatable, guard);
  Wrap(state, "rawset", RawSet, guard);
  lua_pop(state, 3);
}

}  // namespace vantor
