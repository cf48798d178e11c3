// Closures in the place of the libraries' bare C functions, from a walk of the globals by the names that hold them.
//
// The walk visits the fields of each table in the order of their names, and a table that it meets again only once, so
// that it meets the functions, and makes their closures, in the same order wherever it runs. It uses raw accesses
// only: nothing here runs inside a protected call.
#include "core/script/library_order.h"

#include <algorithm>
#include <lua.hpp>
#include <map>
#include <string_view>
#include <vector>

#include "core/script/library_bounds.h"

namespace vantor {
namespace {

// What one step of the walk pushes, at most: a name, its value, its closure, and the table's metatable.
constexpr int kSlotsPerTable = 5;

// A C function that Lua keeps as its address alone. A C closure is a block of the interpreter's, which the arena
// places and the order of creation numbers.
bool IsBareCFunction(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TFUNCTION && lua_iscfunction(state, index) &&
         lua_topointer(state, index) == reinterpret_cast<const void*>(lua_tocfunction(state, index));
}

class Walk {
 public:
  explicit Walk(lua_State* state) : state_(state) {
    lua_newtable(state);
    visited_ = lua_gettop(state);
    lua_newtable(state);
    closures_ = lua_gettop(state);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() {
    lua_remove(state_, closures_);
    lua_remove(state_, visited_);
  }

  // Replaces the bare function at `index` by its closure, made when the walk first meets the function. The closure's
  // upvalue is never read: one is enough for Lua to make a block of it.
  void Close(int index) {
    index = lua_absindex(state_, index);
    const lua_CFunction function = lua_tocfunction(state_, index);
    const auto [made, fresh] = made_.try_emplace(function, static_cast<lua_Integer>(made_.size() + 1));
    if (fresh) {
      lua_pushnil(state_);
      lua_pushcclosure(state_, function, 1);
      lua_pushvalue(state_, -1);
      lua_rawseti(state_, closures_, made->second);
    } else {
      lua_rawgeti(state_, closures_, made->second);
    }
    lua_replace(state_, index);
  }

  // Whether the walk has made a closure of the bare function at `index`.
  bool Closed(int index) const { return made_.contains(lua_tocfunction(state_, index)); }

  // The functions of the table at `index`, and of the tables it reaches.
  void Table(int table) {
    table = lua_absindex(state_, table);
    lua_pushvalue(state_, table);
    if (lua_rawget(state_, visited_) != LUA_TNIL) {
      lua_pop(state_, 1);
      return;
    }
    lua_pop(state_, 1);
    lua_pushvalue(state_, table);
    lua_pushboolean(state_, 1);
    lua_rawset(state_, visited_);
    luaL_checkstack(state_, kSlotsPerTable, nullptr);
    // The table holds its names for as long as the walk reads them: a field that is set again keeps its name.
    std::vector<std::string_view> names;
    for (lua_pushnil(state_); lua_next(state_, table); lua_pop(state_, 1)) {
      if (lua_type(state_, -2) != LUA_TSTRING) continue;
      size_t size = 0;
      const char* name = lua_tolstring(state_, -2, &size);
      names.emplace_back(name, size);
    }
    std::ranges::sort(names);
    for (const std::string_view name : names) {
      lua_pushlstring(state_, name.data(), name.size());
      lua_pushvalue(state_, -1);
      if (lua_rawget(state_, table) == LUA_TTABLE) {
        Table(-1);
        lua_pop(state_, 2);
      } else if (IsBareCFunction(state_, -1)) {
        Close(-1);
        lua_rawset(state_, table);
      } else {
        lua_pop(state_, 2);
      }
    }
    if (lua_getmetatable(state_, table)) {
      Table(-1);
      lua_pop(state_, 1);
    }
  }

 private:
  lua_State* state_;
  int visited_;
  int closures_;  // The closures made, by their place in made_.
  std::map<lua_CFunction, lua_Integer> made_;
};

// The second upvalue: the closure of the iterator that the original hands out.
int IpairsWithClosedIterator(lua_State* state) {
  const int results = CallOriginal(state);
  lua_pushvalue(state, lua_upvalueindex(2));
  lua_replace(state, 1);
  return results;
}

// ipairs hands out an iterator that no table holds, made afresh as a bare function at each call.
void CloseIpairsIterator(lua_State* state, Walk& walk) {
  lua_pushglobaltable(state);
  lua_pushliteral(state, "ipairs");
  const bool found = lua_rawget(state, -2) == LUA_TFUNCTION;
  lua_remove(state, -2);
  if (!found) {
    lua_pop(state, 1);
    return;
  }
  lua_pushnil(state);
  lua_call(state, 1, 1);
  if (!IsBareCFunction(state, -1)) {
    lua_pop(state, 1);
    return;
  }
  walk.Close(-1);
  WrapLibraryFunction(state, kBaseLibraryName, "ipairs", IpairsWithClosedIterator, 1);
}

// Lua names a function in an error by where its record of the opened libraries holds it, and the function that a
// script calls is now the closure.
void CloseRecordOfNames(lua_State* state, Walk& walk) {
  lua_getfield(state, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  for (lua_pushnil(state); lua_next(state, -2); lua_pop(state, 1)) {
    if (lua_type(state, -1) != LUA_TTABLE) continue;
    const int library = lua_gettop(state);
    // Setting a field that the table holds leaves its traversal as it was.
    for (lua_pushnil(state); lua_next(state, library); lua_pop(state, 1)) {
      if (!IsBareCFunction(state, -1) || !walk.Closed(-1)) continue;
      lua_pushvalue(state, -2);
      lua_pushvalue(state, -2);
      walk.Close(-1);
      lua_rawset(state, library);
    }
  }
  lua_pop(state, 1);
}

}  // namespace

void MakeLibraryFunctionsObjects(lua_State* state) {
  Walk walk(state);
  CloseIpairsIterator(state, walk);
  lua_pushglobaltable(state);
  walk.Table(-1);
  lua_pop(state, 1);
  lua_pushliteral(state, "");
  if (lua_getmetatable(state, -1)) {
    walk.Table(-1);
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  CloseRecordOfNames(state, walk);
}

}  // namespace vantor
