// Freezing the shared tables behind proxies, and the library functions that see through them.
//
// The walk visits the fields that may lead to a table in the order of next, so that it makes its proxies and views in
// the same order wherever it runs, which the interpreter numbers them by, and every table once: the record of proxies
// by table is also the record of what it visited.
#include "core/script/shared_tables.h"

#include <algorithm>
#include <cstdlib>
#include <lua.hpp>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/script/budget.h"
#include "core/script/heap_owners.h"
#include "core/script/library_bounds.h"
#include "core/script/metatables.h"
#include "core/script/question_writes.h"

namespace vantor {
namespace {

// The addresses of these are the registry's keys of the views, of the proxies by table and their names, of the
// functions visited, of getmetatable as Lua has it, of the metatables that the proxies of cards' scripts share (see
// Freezer::SetSharedMetatable), which a card's script is frozen with once it has run, and of the makers of the globals.
const char kViewsKey = 0;
const char kProxiesKey = 0;
const char kNamesKey = 0;
const char kVisitedKey = 0;
const char kOriginalGetMetatableKey = 0;
const char kSharedMetatablesKey = 0;
const char kMakersOfGlobalsKey = 0;

constexpr char kGlobalsName[] = "_G";

// The fields of a proxy's metatable that are the core's own, and those that no metatable may hold: the rest of a
// shared table's metamethods (a __call, say) serve its proxy as they served the table.
constexpr std::string_view kOwnFields[] = {"__index", "__newindex", "__metatable", "__gc", "__mode"};

// The upvalues of the wrappers, after the original: the views, and the names of the proxies or the proxies by table.
constexpr int kViews = 2;
constexpr int kNames = 3;
constexpr int kProxies = 3;

constexpr int kTableArgument = 1;
constexpr int kKeyArgument = 2;
constexpr int kValueArgument = 3;

// The upvalue of a proxy's __newindex: its name. Of its __len: its view. Of the __index of a view whose table had a
// function for it: the proxy, and the function. Of the globals' __newindex: the frozen globals. Of the metamethods that
// the proxies of cards' scripts share: the views, or the names.
constexpr int kNameUpvalue = 1;
constexpr int kViewUpvalue = 1;
constexpr int kProxyUpvalue = 1;
constexpr int kIndexFunctionUpvalue = 2;
constexpr int kFrozenGlobalsUpvalue = 1;
constexpr int kViewsUpvalue = 1;
constexpr int kNamesUpvalue = 1;

bool IsGlobals(lua_State* state, int index) {
  lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  const bool globals = lua_rawequal(state, -1, index);
  lua_pop(state, 1);
  return globals;
}

bool IsOwnField(lua_State* state, int index) { return IsNameAmong(state, index, kOwnFields); }

// Only such a field of a metatable changes how the table behaves; its proxy needs no other.
bool IsMetamethodName(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TSTRING) return false;
  size_t size = 0;
  const char* text = lua_tolstring(state, index, &size);
  return std::string_view(text, size).starts_with("__");
}

// How an error names the field at `key` of the table named `table`; a global by its name alone.
std::string FieldName(lua_State* state, const std::string& table, int key) {
  std::string field;
  switch (lua_type(state, key)) {
    case LUA_TSTRING: {
      size_t size = 0;
      const char* text = lua_tolstring(state, key, &size);
      return table.empty() ? std::string(text, size) : table + "." + std::string(text, size);
    }
    case LUA_TNUMBER: field = lua_isinteger(state, key) ? std::to_string(lua_tointeger(state, key)) : "a number"; break;
    default: field = luaL_typename(state, key); break;
  }
  return (table.empty() ? kGlobalsName : table) + "[" + field + "]";
}

[[noreturn]] void RaiseSharedWrite(lua_State* state, const std::string& table, int key) {
  const std::string field = FieldName(state, table, key);
  luaL_error(state, "cannot change %s, which every script shares", field.c_str());
  std::abort();  // luaL_error does not return.
}

// The name of the proxy at `index`, from the names at the upvalue `names`.
std::string NameOf(lua_State* state, int index, int names) {
  lua_pushvalue(state, index);
  lua_rawget(state, lua_upvalueindex(names));
  size_t size = 0;
  const char* text = lua_tolstring(state, -1, &size);
  std::string name = text ? std::string(text, size) : std::string();
  lua_pop(state, 1);
  return name;
}

// Pushes what the shared table at `index` serves, when it is one: a proxy's view, or the frozen globals.
bool PushServed(lua_State* state, int index) {
  if (!lua_istable(state, index)) return false;
  lua_pushvalue(state, index);
  if (lua_rawget(state, lua_upvalueindex(kViews)) != LUA_TNIL) return true;
  lua_pop(state, 1);
  return false;
}

// ---- The metamethods of the proxies and of the globals ----

int RefuseWrite(lua_State* state) {
  size_t size = 0;
  const char* name = lua_tolstring(state, lua_upvalueindex(kNameUpvalue), &size);
  RaiseSharedWrite(state, std::string(name, size), kKeyArgument);
}

int LengthOfView(lua_State* state) {
  lua_pushinteger(state, static_cast<lua_Integer>(lua_rawlen(state, lua_upvalueindex(kViewUpvalue))));
  return 1;
}

// The metamethods of a metatable that many proxies share, which find each proxy's view or name in the records.
int IndexOfView(lua_State* state) {
  lua_settop(state, kKeyArgument);
  lua_pushvalue(state, kTableArgument);
  lua_rawget(state, lua_upvalueindex(kViewsUpvalue));
  lua_pushvalue(state, kKeyArgument);
  lua_gettable(state, -2);
  return 1;
}

int RefuseWriteByName(lua_State* state) {
  RaiseSharedWrite(state, NameOf(state, kTableArgument, kNamesUpvalue), kKeyArgument);
}

int LengthOfProxysView(lua_State* state) {
  lua_pushvalue(state, kTableArgument);
  lua_rawget(state, lua_upvalueindex(kViewsUpvalue));
  lua_pushinteger(state, static_cast<lua_Integer>(lua_rawlen(state, -1)));
  return 1;
}

// A shared table whose metatable looked its missing fields up by a function: the function is given the proxy, never
// the view, which a script could change.
int IndexThroughProxy(lua_State* state) {
  lua_pushvalue(state, lua_upvalueindex(kIndexFunctionUpvalue));
  lua_pushvalue(state, lua_upvalueindex(kProxyUpvalue));
  lua_pushvalue(state, kKeyArgument);
  lua_call(state, 2, 1);
  return 1;
}

// The record of who made each script's global, by its key, which the core keeps in the registry: nobody holds its
// parts, as nobody holds the globals', and what a key takes in both counts in its maker's holding instead.
void PushMakersOfGlobals(lua_State* state) {
  if (lua_rawgetp(state, LUA_REGISTRYINDEX, &kMakersOfGlobalsKey) != LUA_TNIL) return;
  lua_pop(state, 1);
  lua_newtable(state);
  lua_pushvalue(state, -1);
  lua_rawsetp(state, LUA_REGISTRYINDEX, &kMakersOfGlobalsKey);
}

// Sets the new global of the key and the value at their arguments into the globals at theirs. What its key grows the
// globals by is nobody's, so that their parts never pass to one script, but the key counts in the holding of the
// script whose call made it, once, however often it is cleared and made again: a card cannot grow the globals beyond
// its own holding, and an honest card's key in globals that another filled costs it no more than its own. The host's
// questions make none: a replay, which never asks them, would lack it, and its growth would be the duel's.
void SetNewGlobal(lua_State* state) {
  ScriptBudget& budget = ScriptBudget::Of(state);
  if (budget.in_host_query() && !lua_isnil(state, kValueArgument)) {
    const std::string field = FieldName(state, std::string(), kKeyArgument);
    luaL_error(state, "cannot make the global %s in an answer to the host", field.c_str());
  }
  const ScriptBudget::SharedTableWrite write(budget, ScriptBudget::SharedTableWrite::NobodysParts{});
  lua_pushvalue(state, kKeyArgument);
  lua_pushvalue(state, kValueArgument);
  lua_rawset(state, kTableArgument);
  if (lua_isnil(state, kValueArgument)) return;
  PushMakersOfGlobals(state);
  lua_pushvalue(state, kKeyArgument);
  lua_rawget(state, -2);
  const auto counted = static_cast<HeapOwners::Index>(lua_tointeger(state, -1));
  lua_pop(state, 1);
  const HeapOwners::Index maker = write.CountGlobalKey(counted);
  if (maker != counted) {
    lua_pushvalue(state, kKeyArgument);
    if (maker == HeapOwners::kNobody) {
      lua_pushnil(state);
    } else {
      lua_pushinteger(state, maker);
    }
    lua_rawset(state, -3);
  }
  lua_pop(state, 1);
}

// A new global goes in (see SetNewGlobal).
int WriteNewGlobal(lua_State* state) {
  lua_settop(state, kValueArgument);
  lua_pushvalue(state, kKeyArgument);
  if (lua_rawget(state, lua_upvalueindex(kFrozenGlobalsUpvalue)) != LUA_TNIL) {
    RaiseSharedWrite(state, std::string(), kKeyArgument);
  }
  lua_pop(state, 1);
  SetNewGlobal(state);
  return 0;
}

// ---- The library functions that see through them ----

int RawGet(lua_State* state) {
  if (!PushServed(state, kTableArgument)) return CallOriginal(state);
  if (!IsGlobals(state, kTableArgument)) {
    lua_replace(state, kTableArgument);
    return CallOriginal(state);
  }
  const int frozen = lua_gettop(state);
  ScriptBudget::Of(state).ChargeWork(state, kLibraryCallCost);
  luaL_checkany(state, kKeyArgument);
  lua_pushvalue(state, kKeyArgument);
  if (lua_rawget(state, kTableArgument) != LUA_TNIL) return 1;
  lua_pop(state, 1);
  lua_pushvalue(state, kKeyArgument);
  lua_rawget(state, frozen);
  return 1;
}

int RawLen(lua_State* state) {
  if (PushServed(state, kTableArgument)) {
    if (IsGlobals(state, kTableArgument)) {
      lua_pop(state, 1);
    } else {
      lua_replace(state, kTableArgument);
    }
  }
  return CallOriginal(state);
}

int RawSet(lua_State* state) {
  RefuseQuestionsWrite(state, kTableArgument);
  if (!PushServed(state, kTableArgument)) return CallOriginal(state);
  if (!IsGlobals(state, kTableArgument)) RaiseSharedWrite(state, NameOf(state, kTableArgument, kNames), kKeyArgument);
  lua_pushvalue(state, kKeyArgument);
  if (lua_rawget(state, -2) != LUA_TNIL) RaiseSharedWrite(state, std::string(), kKeyArgument);
  lua_pop(state, 2);
  ScriptBudget::Of(state).ChargeWork(state, kLibraryCallCost);
  luaL_checkany(state, kKeyArgument);
  luaL_checkany(state, kValueArgument);
  lua_settop(state, kValueArgument);
  lua_pushvalue(state, kKeyArgument);
  const bool held = lua_rawget(state, kTableArgument) != LUA_TNIL;
  lua_pop(state, 1);
  if (held) {
    lua_rawset(state, kTableArgument);
  } else {
    SetNewGlobal(state);
  }
  lua_settop(state, kTableArgument);
  return 1;
}

int SetMetatable(lua_State* state) {
  RefuseQuestionsWrite(state, kTableArgument);
  if (PushServed(state, kTableArgument)) {
    const std::string name = NameOf(state, kTableArgument, kNames);
    luaL_error(state, "cannot change the metatable of %s, which every script shares", name.c_str());
  }
  return CallOriginal(state);
}

// A shared table without a metatable has none for scripts either, and one whose metatable is shared has its proxy. A
// table that the core or a shared script made the metatable of others (of cards, effects, acts) is answered as its
// proxy.
int GetMetatable(lua_State* state) {
  if (PushServed(state, kTableArgument)) {
    lua_pop(state, 1);
    CallOriginal(state);
    if (lua_isboolean(state, -1) && !lua_toboolean(state, -1)) lua_pushnil(state);
    return 1;
  }
  CallOriginal(state);
  if (lua_istable(state, -1)) {
    lua_pushvalue(state, -1);
    if (lua_rawget(state, lua_upvalueindex(kProxies)) == LUA_TNIL) lua_pop(state, 1);
  }
  return 1;
}

// ---- Freezing ----

// The places on the stack of the records of views, of proxies by table, of their names and of the functions visited,
// of the globals, next and the getmetatable that scripts see, and, while a card's script is frozen, of the functions
// that the shared tables' freeze visited and of the metatables that the proxies of cards' scripts share, or 0.
struct FreezeSlots {
  int views = 0;
  int proxies = 0;
  int names = 0;
  int visited = 0;
  int shared_visited = 0;
  int globals = 0;
  int next = 0;
  int getmetatable = 0;
  int shared_metatables = 0;
};

// Pushes the records that every freeze goes on with, as the freeze of the shared tables left them in the registry, and
// the functions it calls. next is read through the globals, since the frozen ones lie behind them once they are frozen.
FreezeSlots PushFreezeSlots(lua_State* state) {
  FreezeSlots slots;
  PushSharedViews(state);
  slots.views = lua_gettop(state);
  for (auto [key, slot] :
       {std::pair{&kProxiesKey, &slots.proxies}, {&kNamesKey, &slots.names}, {&kVisitedKey, &slots.visited}}) {
    lua_rawgetp(state, LUA_REGISTRYINDEX, key);
    *slot = lua_gettop(state);
  }
  lua_pushglobaltable(state);
  slots.globals = lua_gettop(state);
  lua_getglobal(state, "next");
  slots.next = lua_gettop(state);
  lua_rawgetp(state, LUA_REGISTRYINDEX, &kOriginalGetMetatableKey);
  slots.getmetatable = lua_gettop(state);
  return slots;
}

class Freezer {
 public:
  Freezer(lua_State* state, const FreezeSlots& slots)
      : state_(state),
        views_(slots.views),
        proxies_(slots.proxies),
        names_(slots.names),
        visited_(slots.visited),
        shared_visited_(slots.shared_visited),
        globals_(slots.globals),
        next_(slots.next),
        getmetatable_(slots.getmetatable),
        shared_metatables_(slots.shared_metatables) {}

  // Pushes what scripts see in place of the value at `index`, found by the name `name`: a table's proxy, and anything
  // else itself. The tables that a function's upvalues hold are frozen too, since the function may make them the
  // metatables of what it returns.
  void PushSeen(int index, const std::string& name) {
    index = lua_absindex(state_, index);
    if (lua_istable(state_, index)) return PushProxy(index, name);
    if (lua_type(state_, index) == LUA_TFUNCTION) WalkUpvalues(index);
    lua_pushvalue(state_, index);
  }

  // Copies each field of the table at `table` that makes no proxy into the table at `copy`, unless that is 0, as Lua
  // finds them, and calls visit(key, value) with the places of each of the others, in the order of next, since the
  // interpreter numbers the proxies in the order they are made: integers, then texts by their bytes, sorted here where
  // those are their keys, as in every table that the shared scripts make; next sorts the others, all fields alike.
  template <typename Visit>
  void ForEachField(int table, int copy, Visit visit) {
    std::vector<FieldKey> keys;
    bool plain = true;
    for (lua_pushnil(state_); lua_next(state_, table); lua_pop(state_, 1)) {
      const int key = lua_gettop(state_) - 1;
      if (!MayMakeProxies(key) && !MayMakeProxies(key + 1)) {
        if (copy == 0) continue;
        lua_pushvalue(state_, key);
        lua_pushvalue(state_, key + 1);
        lua_rawset(state_, copy);
      } else if (lua_type(state_, key) == LUA_TSTRING) {
        size_t size = 0;
        const char* text = lua_tolstring(state_, key, &size);
        keys.push_back({.text = {text, size}});
      } else if (lua_isinteger(state_, key)) {
        keys.push_back({.integer = lua_tointeger(state_, key), .is_integer = true});
      } else {
        plain = false;
      }
    }
    if (!plain) return ForEachFieldByNext(table, visit);
    std::sort(keys.begin(), keys.end());
    for (const FieldKey& field : keys) {
      if (field.is_integer) {
        lua_pushinteger(state_, field.integer);
      } else {
        lua_pushlstring(state_, field.text.data(), field.text.size());
      }
      const int key = lua_gettop(state_);
      lua_pushvalue(state_, key);
      lua_rawget(state_, table);
      visit(key, key + 1);
      lua_settop(state_, key - 1);
    }
  }

  // The metamethods of a shared table's metatable that make no proxy serve its proxy alike, but for those of the
  // core's.
  void CopyMetamethods(int metatable, int served) {
    for (lua_pushnil(state_); lua_next(state_, metatable); lua_pop(state_, 1)) {
      if (!IsMetamethodName(state_, -2) || MayMakeProxies(-1) || IsOwnField(state_, -2)) continue;
      lua_pushvalue(state_, -2);
      lua_pushvalue(state_, -2);
      lua_rawset(state_, served);
    }
  }

  int FieldCount(int table) {
    int count = 0;
    for (lua_pushnil(state_); lua_next(state_, table); lua_pop(state_, 1)) ++count;
    return count;
  }

 private:
  static constexpr int kSlotsPerTable = 12;

  bool MayMakeProxies(int index) {
    const int type = lua_type(state_, index);
    return type == LUA_TTABLE || (type == LUA_TFUNCTION && !lua_iscfunction(state_, index));
  }

  // The text of a key stays where the table holds it.
  struct FieldKey {
    std::string_view text;
    lua_Integer integer = 0;
    bool is_integer = false;
    bool operator<(const FieldKey& other) const {
      if (is_integer != other.is_integer) return is_integer;
      return is_integer ? integer < other.integer : text < other.text;
    }
  };

  template <typename Visit>
  void ForEachFieldByNext(int table, Visit visit) {
    lua_pushnil(state_);
    for (;;) {
      const int key = lua_gettop(state_);
      lua_pushvalue(state_, next_);
      lua_pushvalue(state_, table);
      lua_pushvalue(state_, key);
      lua_call(state_, 2, 2);
      if (lua_isnil(state_, -2)) {
        lua_settop(state_, key - 1);
        return;
      }
      lua_remove(state_, key);
      visit(key, key + 1);
      lua_settop(state_, key);
    }
  }

  // A function of the shared scripts is walked once. A card's function is walked by every freeze that reaches it, since
  // what its upvalues hold may have changed since the last: a table that it made after its card's freeze, say, the
  // metatable of what it hands out, would be handed out as it is.
  void WalkUpvalues(int function) {
    if (lua_iscfunction(state_, function) || IsRecorded(shared_visited_, function) || IsRecorded(visited_, function)) {
      return;
    }
    lua_pushvalue(state_, function);
    lua_pushboolean(state_, true);
    lua_rawset(state_, visited_);
    for (int upvalue = 1;; ++upvalue) {
      const char* name = lua_getupvalue(state_, function, upvalue);
      if (!name) return;
      PushSeen(-1, name);
      lua_pop(state_, 2);
    }
  }

  bool IsRecorded(int record, int key) {
    if (record == 0) return false;
    lua_pushvalue(state_, key);
    const bool recorded = lua_rawget(state_, record) != LUA_TNIL;
    lua_pop(state_, 1);
    return recorded;
  }

  // Whether the table at `table` holds a table, as a key or a value.
  bool HoldsTables(int table) {
    for (lua_pushnil(state_); lua_next(state_, table); lua_pop(state_, 1)) {
      if (lua_istable(state_, -1) || lua_istable(state_, -2)) {
        lua_pop(state_, 2);
        return true;
      }
    }
    return false;
  }

  void PushProxy(int table, const std::string& name) {
    if (lua_rawequal(state_, table, globals_)) return lua_pushvalue(state_, table);
    lua_pushvalue(state_, table);
    if (lua_rawget(state_, proxies_) != LUA_TNIL) return;
    lua_pop(state_, 1);
    // A proxy that a script keeps in a table of its own is what scripts see already.
    lua_pushvalue(state_, table);
    const bool proxy_already = lua_rawget(state_, names_) != LUA_TNIL;
    lua_pop(state_, 1);
    if (proxy_already) return lua_pushvalue(state_, table);
    luaL_checkstack(state_, kSlotsPerTable, nullptr);
    lua_newtable(state_);
    const int proxy = lua_gettop(state_);
    Record(proxies_, table, proxy);
    lua_pushstring(state_, name.c_str());
    Record(names_, proxy, lua_gettop(state_));
    lua_pop(state_, 1);

    const bool has_metatable = lua_getmetatable(state_, table) != 0;
    const int metatable = has_metatable ? lua_gettop(state_) : 0;
    const bool own_view = !has_metatable && !HoldsTables(table);
    if (own_view) {
      lua_pushvalue(state_, table);
    } else {
      lua_createtable(state_, 0, FieldCount(table));
    }
    const int view = lua_gettop(state_);
    Record(views_, proxy, view);
    ForEachField(table, own_view ? 0 : view, [&](int key, int value) {
      PushSeen(key, name);
      PushSeen(value, lua_istable(state_, value) ? FieldName(state_, name, key) : std::string());
      if (!own_view) lua_rawset(state_, view);
    });
    if (shared_metatables_ != 0) LookUpInOwnView(table, proxy, view);
    if (SetSharedMetatable(table, metatable, proxy, view, name)) return lua_settop(state_, proxy);

    lua_newtable(state_);
    const int served = lua_gettop(state_);
    if (has_metatable) {
      ForEachField(metatable, 0, [&](int key, int value) {
        PushSeen(key, name);
        PushSeen(value, name);
        if (IsMetamethodName(state_, key) && !IsOwnField(state_, key)) lua_rawset(state_, served);
      });
      CopyMetamethods(metatable, served);
      InheritIndex(proxy, metatable, view);
    }
    PushSeenMetatable(table, name);
    lua_setfield(state_, served, "__metatable");
    lua_pushvalue(state_, view);
    lua_setfield(state_, served, "__index");
    lua_pushstring(state_, name.c_str());
    lua_pushcclosure(state_, RefuseWrite, 1);
    lua_setfield(state_, served, "__newindex");
    if (lua_getfield(state_, served, "__len") == LUA_TNIL) {
      lua_pushvalue(state_, view);
      lua_pushcclosure(state_, LengthOfView, 1);
      lua_setfield(state_, served, "__len");
    }
    lua_pop(state_, 1);
    lua_pushvalue(state_, served);
    lua_setmetatable(state_, proxy);
    lua_settop(state_, proxy);
  }

  // A table of a card's script that is its own __index, as the script table is for its cards' handles, would be handed
  // to any script that read the field __index of a handle or of a table whose metatable it is: it looks its fields up
  // in its view instead, as the shared libraries do (see LookUpInViews), and scripts see that view as its proxy. Only
  // the value of a field that the table holds changes, so that the walk goes on as before.
  void LookUpInOwnView(int table, int proxy, int view) {
    lua_pushliteral(state_, "__index");
    const bool own_index = lua_rawget(state_, table) == LUA_TTABLE && lua_rawequal(state_, -1, table);
    lua_pop(state_, 1);
    if (!own_index || lua_rawequal(state_, view, table)) return;
    lua_pushliteral(state_, "__index");
    lua_pushvalue(state_, view);
    lua_rawset(state_, table);
    Record(proxies_, view, proxy);
  }

  // A card's script, and the tables it reaches, are many and seldom read through their proxies: the proxies of those
  // whose metatable is frozen already, or who have none, share one metatable for each, which finds a proxy's view and
  // name in the records, and so do their views. A metatable that looks fields up by a function, which is given the
  // proxy, or that is a card's own, still makes one of each table's. Answers whether the proxy has its metatable.
  bool SetSharedMetatable(int table, int metatable, int proxy, int view, const std::string& name) {
    if (shared_metatables_ == 0) return false;
    if (metatable != 0) {
      lua_pushvalue(state_, metatable);
      const bool frozen = lua_rawget(state_, proxies_) != LUA_TNIL;
      lua_pushliteral(state_, "__index");
      const bool by_function = lua_rawget(state_, metatable) == LUA_TFUNCTION;
      lua_pop(state_, 2);
      if (!frozen || by_function) return false;
      lua_pushvalue(state_, metatable);
    } else {
      lua_pushboolean(state_, false);
    }
    const int key = lua_gettop(state_);
    lua_pushvalue(state_, key);
    if (lua_rawget(state_, shared_metatables_) == LUA_TNIL) {
      lua_pop(state_, 1);
      PushSharedMetatable(table, metatable, name);
      Record(shared_metatables_, key, lua_gettop(state_));
    }
    // The view's own metatable, if its table's has one, is kept in the proxies' metatable under the table's.
    lua_pushvalue(state_, key);
    if (metatable != 0 && lua_rawget(state_, -2) == LUA_TTABLE) {
      lua_setmetatable(state_, view);
    } else {
      lua_pop(state_, 1);
    }
    lua_setmetatable(state_, proxy);
    lua_settop(state_, key - 1);
    return true;
  }

  // The metatable that the proxies of tables with the metatable at `metatable`, or with none, share, as PushProxy makes
  // each proxy's, but for the metamethods that find the view and the name.
  void PushSharedMetatable(int table, int metatable, const std::string& name) {
    lua_newtable(state_);
    const int served = lua_gettop(state_);
    if (metatable != 0) {
      ForEachField(metatable, 0, [&](int key, int value) {
        PushSeen(key, name);
        PushSeen(value, name);
        if (IsMetamethodName(state_, key) && !IsOwnField(state_, key)) lua_rawset(state_, served);
      });
      CopyMetamethods(metatable, served);
      lua_pushliteral(state_, "__index");
      if (lua_rawget(state_, metatable) == LUA_TTABLE) {
        const int index = lua_gettop(state_);
        lua_pushvalue(state_, metatable);
        lua_createtable(state_, 0, 1);
        PushSeen(index, "");
        lua_setfield(state_, -2, "__index");
        lua_rawset(state_, served);
      }
      lua_pop(state_, 1);
    }
    PushSeenMetatable(table, name);
    lua_setfield(state_, served, "__metatable");
    lua_pushvalue(state_, views_);
    lua_pushcclosure(state_, IndexOfView, 1);
    lua_setfield(state_, served, "__index");
    lua_pushvalue(state_, names_);
    lua_pushcclosure(state_, RefuseWriteByName, 1);
    lua_setfield(state_, served, "__newindex");
    if (lua_getfield(state_, served, "__len") == LUA_TNIL) {
      lua_pushvalue(state_, views_);
      lua_pushcclosure(state_, LengthOfProxysView, 1);
      lua_setfield(state_, served, "__len");
    }
    lua_settop(state_, served);
  }

  // The view finds what the table's metatable found for it: a proxy of the table it looked in, or what the function it
  // called answers for the proxy.
  void InheritIndex(int proxy, int metatable, int view) {
    lua_pushliteral(state_, "__index");
    const int type = lua_rawget(state_, metatable);
    if (type != LUA_TTABLE && type != LUA_TFUNCTION) {
      lua_pop(state_, 1);
      return;
    }
    const int index = lua_gettop(state_);
    lua_createtable(state_, 0, 1);
    if (type == LUA_TTABLE) {
      PushSeen(index, "");
    } else {
      lua_pushvalue(state_, proxy);
      PushSeen(index, "");
      lua_pushcclosure(state_, IndexThroughProxy, 2);
    }
    lua_setfield(state_, -2, "__index");
    lua_setmetatable(state_, view);
    lua_pop(state_, 1);
  }

  // What getmetatable answered for the table, as scripts see it, or false for none.
  void PushSeenMetatable(int table, const std::string& name) {
    lua_pushvalue(state_, getmetatable_);
    lua_pushvalue(state_, table);
    lua_call(state_, 1, 1);
    if (lua_isnil(state_, -1)) {
      lua_pop(state_, 1);
      lua_pushboolean(state_, false);
      return;
    }
    PushSeen(-1, "getmetatable(" + name + ")");
    lua_remove(state_, -2);
  }

  // The records are every card's: what a card's freeze grows them by is nobody's, and it is charged for no more than a
  // card's share of the reserve, so that a card whose script fills them to the brink cannot hand their doubling to the
  // honest card frozen next.
  void Record(int record, int key, int value) {
    lua_pushvalue(state_, key);
    lua_pushvalue(state_, value);
    if (shared_metatables_ == 0) return lua_rawset(state_, record);
    const ScriptBudget::SharedTableWrite write(ScriptBudget::Of(state_),
                                               ScriptBudget::SharedTableWrite::NobodysParts{});
    lua_rawset(state_, record);
  }

  lua_State* state_;
  int views_;
  int proxies_;
  int names_;
  int visited_;
  int shared_visited_;
  int globals_;
  int next_;
  int getmetatable_;
  int shared_metatables_;
};

// A shared table that is the metatable of others and its own __index, such as a library of methods, would be handed to
// any script that read the field __index of a value it serves: such a table looks its fields up in its view instead,
// whose __index is the proxy. Scripts see that view, wherever a walk meets it, as the proxy, as they saw the table. The
// order of the walk does not matter, since no field is added to the table walked.
void LookUpInViews(lua_State* state, int proxies, int views) {
  lua_newtable(state);
  const int seen_views = lua_gettop(state);
  for (lua_pushnil(state); lua_next(state, proxies); lua_pop(state, 1)) {
    const int table = lua_gettop(state) - 1;
    lua_pushliteral(state, "__index");
    const bool own_index = lua_rawget(state, table) == LUA_TTABLE && lua_rawequal(state, -1, table);
    lua_pop(state, 1);
    if (!own_index) continue;
    lua_pushliteral(state, "__index");
    lua_pushvalue(state, -2);
    lua_rawget(state, views);
    lua_pushvalue(state, -1);
    lua_pushvalue(state, -4);
    lua_rawset(state, seen_views);
    lua_rawset(state, table);
  }
  for (lua_pushnil(state); lua_next(state, seen_views); lua_pop(state, 1)) {
    lua_pushvalue(state, -2);
    lua_pushvalue(state, -2);
    lua_rawset(state, proxies);
  }
  lua_pop(state, 1);
}

void Wrap(lua_State* state, const char* name, lua_CFunction wrapper, int views, int second) {
  lua_pushvalue(state, views);
  lua_pushvalue(state, second);
  WrapLibraryFunction(state, kBaseLibraryName, name, wrapper, 2);
}

int Freeze(lua_State* state) {
  for (const char* key : {&kProxiesKey, &kNamesKey, &kVisitedKey, &kSharedMetatablesKey}) {
    lua_newtable(state);
    lua_rawsetp(state, LUA_REGISTRYINDEX, key);
  }
  lua_pushglobaltable(state);
  lua_pushliteral(state, "getmetatable");
  lua_rawget(state, -2);
  lua_rawsetp(state, LUA_REGISTRYINDEX, &kOriginalGetMetatableKey);
  lua_pop(state, 1);
  const FreezeSlots slots = PushFreezeSlots(state);
  const int views = slots.views;
  const int proxies = slots.proxies;
  const int names = slots.names;
  const int globals = slots.globals;
  Wrap(state, "rawget", RawGet, views, names);
  Wrap(state, "rawlen", RawLen, views, names);
  Wrap(state, "rawset", RawSet, views, names);
  Wrap(state, "setmetatable", SetMetatable, views, names);
  Wrap(state, "getmetatable", GetMetatable, views, proxies);

  lua_pushvalue(state, globals);
  lua_pushstring(state, kGlobalsName);
  lua_rawset(state, names);
  Freezer freezer(state, slots);
  lua_createtable(state, 0, freezer.FieldCount(globals));
  const int frozen = lua_gettop(state);
  freezer.ForEachField(globals, frozen, [&](int key, int value) {
    freezer.PushSeen(key, "");
    freezer.PushSeen(value, lua_istable(state, value) ? FieldName(state, "", key) : std::string());
    lua_rawset(state, frozen);
  });
  lua_pushliteral(state, "");
  lua_getmetatable(state, -1);
  freezer.PushSeen(-1, "getmetatable('')");
  lua_pop(state, 3);

  for (lua_pushnil(state); lua_next(state, globals); lua_pop(state, 1)) {
    lua_pushvalue(state, -2);
    lua_pushnil(state);
    lua_rawset(state, globals);
  }
  lua_pushvalue(state, globals);
  lua_pushvalue(state, frozen);
  lua_rawset(state, views);
  lua_createtable(state, 0, 3);
  lua_pushvalue(state, frozen);
  lua_setfield(state, -2, "__index");
  lua_pushvalue(state, frozen);
  lua_pushcclosure(state, WriteNewGlobal, 1);
  lua_setfield(state, -2, "__newindex");
  lua_pushboolean(state, false);
  lua_setfield(state, -2, "__metatable");
  lua_setmetatable(state, globals);
  LookUpInViews(state, proxies, views);
  return 0;
}

// Replaces the card's script table, under its name, on top of the stack by its proxy. The functions that the shared
// tables' freeze visited stay visited; those that this freeze visits are its own.
int FreezeCard(lua_State* state) {
  const int table = 1;
  const int name = 2;
  FreezeSlots slots = PushFreezeSlots(state);
  slots.shared_visited = slots.visited;
  lua_newtable(state);
  slots.visited = lua_gettop(state);
  lua_rawgetp(state, LUA_REGISTRYINDEX, &kSharedMetatablesKey);
  slots.shared_metatables = lua_gettop(state);
  if (!lua_istable(state, slots.proxies) || !lua_isfunction(state, slots.getmetatable)) return 0;
  Freezer freezer(state, slots);
  freezer.PushSeen(table, lua_tostring(state, name));
  return 1;
}

}  // namespace

bool FreezeCardScript(lua_State* state, const char* name) {
  lua_pushcfunction(state, FreezeCard);
  lua_insert(state, -2);
  lua_pushstring(state, name);
  if (lua_pcall(state, 2, 1, 0) == LUA_OK && lua_istable(state, -1)) return true;
  lua_pop(state, 1);
  return false;
}

void PushSharedViews(lua_State* state) {
  if (lua_rawgetp(state, LUA_REGISTRYINDEX, &kViewsKey) != LUA_TNIL) return;
  lua_pop(state, 1);
  lua_newtable(state);
  lua_pushvalue(state, -1);
  lua_rawsetp(state, LUA_REGISTRYINDEX, &kViewsKey);
}

void FreezeSharedTables(lua_State* state) {
  lua_pushcfunction(state, Freeze);
  if (lua_pcall(state, 0, 0, 0) != LUA_OK) throw std::bad_alloc();
}

}  // namespace vantor
