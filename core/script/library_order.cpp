// Ranks for the libraries' bare C functions, from a walk of the globals by the names that hold them.
//
// The walk visits the fields of each table in the order of their names, and a table that it meets again only once, so
// that it meets the functions in the same order wherever it runs. It uses raw accesses only: nothing here runs inside a
// protected call.
#include "core/script/library_order.h"

#include <algorithm>
#include <lua.hpp>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor {
namespace {

// A function of a library, with its place in the order in which the walk first met them.
struct RankedFunction {
  uintptr_t address;
  uint32_t rank;
};

// What one step of the walk pushes, at most: a name, its value, and the table's metatable.
constexpr int kSlotsPerTable = 4;

// A C function that Lua keeps as its address alone. A C closure is a block of the interpreter's, which the order of
// creation numbers.
bool IsBareCFunction(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TFUNCTION && lua_iscfunction(state, index) &&
         lua_topointer(state, index) == reinterpret_cast<const void*>(lua_tocfunction(state, index));
}

class Walk {
 public:
  explicit Walk(lua_State* state) : state_(state) {
    lua_newtable(state);
    visited_ = lua_gettop(state);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() { lua_remove(state_, visited_); }

  // Takes in the value at `index`: a bare function, or the functions of a table.
  void Value(int index) {
    if (IsBareCFunction(state_, index)) {
      met_.push_back(reinterpret_cast<uintptr_t>(lua_topointer(state_, index)));
    } else if (lua_type(state_, index) == LUA_TTABLE) {
      Table(lua_absindex(state_, index));
    }
  }

  // The functions in the order the walk first met them, ranked from 1 and kept by address.
  std::vector<RankedFunction> Ranked() const {
    std::vector<RankedFunction> ranked;
    ranked.reserve(met_.size());
    for (size_t at = 0; at < met_.size(); ++at) ranked.push_back({met_[at], static_cast<uint32_t>(at + 1)});
    std::ranges::stable_sort(ranked, {}, &RankedFunction::address);
    const auto repeated = std::ranges::unique(ranked, {}, &RankedFunction::address);
    ranked.erase(repeated.begin(), repeated.end());
    return ranked;
  }

 private:
  // The fields named by strings, in the order of their names, then the metatable.
  void Table(int table) {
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
    // The table holds its names for as long as the walk reads them.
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
      lua_rawget(state_, table);
      Value(-1);
      lua_pop(state_, 1);
    }
    if (lua_getmetatable(state_, table)) {
      Value(-1);
      lua_pop(state_, 1);
    }
  }

  lua_State* state_;
  int visited_;
  std::vector<uintptr_t> met_;
};

// ipairs hands out an iterator that no table holds.
void TakeInIpairsIterator(lua_State* state, Walk& walk) {
  lua_pushglobaltable(state);
  lua_pushliteral(state, "ipairs");
  if (lua_rawget(state, -2) == LUA_TFUNCTION) {
    lua_newtable(state);
    lua_call(state, 1, 1);
    walk.Value(-1);
  }
  lua_pop(state, 2);
}

// By address, once ranked.
std::vector<RankedFunction>& Ranked() {
  static std::vector<RankedFunction> ranked;
  return ranked;
}

std::once_flag ranked_once;

std::vector<RankedFunction> Rank(lua_State* state) {
  Walk walk(state);
  lua_pushglobaltable(state);
  walk.Value(-1);
  lua_pop(state, 1);
  lua_pushliteral(state, "");
  if (lua_getmetatable(state, -1)) {
    walk.Value(-1);
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  TakeInIpairsIterator(state, walk);
  return walk.Ranked();
}

}  // namespace

// The walk makes objects of the interpreter's: every duel walks, so that the process's first duel makes the same ones
// as any other, and each object after them lies in its arena where it lies in every other process. Only the first
// keeps its ranks.
void RankLibraryFunctions(lua_State* state) {
  std::vector<RankedFunction> ranked = Rank(state);
  std::call_once(ranked_once, [&ranked] { Ranked() = std::move(ranked); });
}

uint32_t LibraryFunctionRank(const void* function) {
  const auto address = reinterpret_cast<uintptr_t>(function);
  const std::vector<RankedFunction>& ranked = Ranked();
  const auto found = std::ranges::lower_bound(ranked, address, {}, &RankedFunction::address);
  return found != ranked.end() && found->address == address ? found->rank : kUnrankedFunction;
}

}  // namespace vantor
