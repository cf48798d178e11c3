// setmetatable, getmetatable and rawset over metatables that never hold __gc or __mode.
#include "core/script/metatables.h"

#include <lua.hpp>
#include <string_view>

#include "core/script/library_bounds.h"

namespace vantor {
namespace {

constexpr const char* kCollectorFields[] = {"__gc", "__mode"};

// The upvalues of the wrappers, after the original: the guard, which is the metatable of every metatable that has
// none of its own, and the tables given as metatables, weakly keyed.
constexpr int kGuard = 2;
constexpr int kMetatables = 3;

constexpr int kTableArgument = 1;
constexpr int kKeyArgument = 2;
constexpr int kMetatableArgument = 2;

bool IsCollectorField(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TSTRING) return false;
  size_t size = 0;
  const char* text = lua_tolstring(state, index, &size);
  for (const std::string_view field : kCollectorFields) {
    if (field == std::string_view(text, size)) return true;
  }
  return false;
}

bool IsMetatable(lua_State* state, int index) {
  lua_pushvalue(state, index);
  const bool known = lua_rawget(state, lua_upvalueindex(kMetatables)) != LUA_TNIL;
  lua_pop(state, 1);
  return known;
}

// The __newindex of the guard, and of a script's metatable of a metatable: a write goes in as it would without it.
int WriteAllButCollectorFields(lua_State* state) {
  if (IsCollectorField(state, kKeyArgument)) return 0;
  lua_settop(state, 3);
  lua_rawset(state, kTableArgument);
  return 0;
}

// Sees that a write of a new field into the metatable at `index` passes a __newindex: the guard's, when it has no
// metatable, else its metatable's.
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
  lua_pushliteral(state, "__newindex");
  if (lua_rawget(state, -2) == LUA_TNIL) {
    lua_pushliteral(state, "__newindex");
    lua_pushcfunction(state, WriteAllButCollectorFields);
    lua_rawset(state, -4);
  }
  lua_pop(state, 2);
}

// A metatable given a metatable of its own, or none, is guarded again.
int SetMetatable(lua_State* state) {
  const bool metatable_given = lua_istable(state, kMetatableArgument);
  if (metatable_given) DropCollectorFields(state, kMetatableArgument);
  const bool target_is_metatable = lua_istable(state, kTableArgument) && IsMetatable(state, kTableArgument);
  lua_settop(state, kMetatableArgument);
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_pushvalue(state, kTableArgument);
  lua_pushvalue(state, kMetatableArgument);
  lua_call(state, 2, 0);  // The original raises before anything changed when the arguments are wrong.
  if (metatable_given) Guard(state, kMetatableArgument);
  if (target_is_metatable) Guard(state, kTableArgument);
  lua_settop(state, kTableArgument);
  return 1;
}

// The guard is the core's: scripts see a metatable without a metatable as they made it.
int GetMetatable(lua_State* state) {
  CallOriginal(state);
  if (lua_rawequal(state, -1, lua_upvalueindex(kGuard))) lua_pushnil(state);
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

void Wrap(lua_State* state, const char* name, lua_CFunction wrapper, int guard, int metatables) {
  lua_pushvalue(state, guard);
  lua_pushvalue(state, metatables);
  WrapLibraryFunction(state, kBaseLibraryName, name, wrapper, 2);
}

}  // namespace

void DropCollectorFields(lua_State* state, int metatable) {
  metatable = lua_absindex(state, metatable);
  for (const char* field : kCollectorFields) {
    lua_pushstring(state, field);
    lua_pushnil(state);
    lua_rawset(state, metatable);
  }
}

void KeepMetatablesStrong(lua_State* state) {
  lua_createtable(state, 0, 1);
  lua_pushcfunction(state, WriteAllButCollectorFields);
  lua_setfield(state, -2, "__newindex");
  const int guard = lua_gettop(state);
  PushWeakKeyedTable(state);
  const int metatables = lua_gettop(state);
  Wrap(state, "setmetatable", SetMetatable, guard, metatables);
  Wrap(state, "getmetatable", GetMetatable, guard, metatables);
  Wrap(state, "rawset", RawSet, guard, metatables);
  lua_pop(state, 2);
}

}  // namespace vantor
