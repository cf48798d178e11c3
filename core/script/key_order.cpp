// next and pairs over a sorted snapshot of a table's keys, kept for each table in a weak table.
#include "core/script/key_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <lua.hpp>

#include "core/objects/card.h"
#include "core/objects/duel.h"
#include "core/objects/effect.h"
#include "core/objects/group.h"
#include "core/script/library_bounds.h"

namespace vantor {
namespace {

// The upvalue of next: snapshots by table, weakly keyed. That of pairs: next.
constexpr int kSnapshots = 1;
constexpr int kNext = 1;
// A snapshot holds the sorted keys at 1..n, and at this index the place of the key that the last step gave.
constexpr lua_Integer kCursor = 0;

enum class KeyClass : uint8_t { kNumber, kString, kBoolean, kCard, kEffect, kGroup, kUnordered };

// Everything that orders one key, read from it once. The text of a string key stays where Lua keeps it, since the
// table holds the string for as long as the sort runs.
struct SortKey {
  KeyClass key_class = KeyClass::kUnordered;
  bool is_integer = false;
  lua_Integer integer = 0;
  lua_Number number = 0;
  const char* text = nullptr;
  size_t size = 0;
  uint64_t serial = 0;    // Of a boolean, a card, an effect or a group.
  lua_Integer place = 0;  // In Lua's order: keys of no order of their own keep it among themselves.
};

SortKey HandleKey(const ScriptHandle* handle) {
  SortKey key;
  const ScriptObject* object = handle ? handle->object : nullptr;
  if (!object) return key;
  switch (object->object_kind()) {
    case ObjectKind::kCard:
      key.key_class = KeyClass::kCard;
      key.serial = static_cast<const DuelCard*>(object)->card_id;
      break;
    case ObjectKind::kEffect:
      key.key_class = KeyClass::kEffect;
      key.serial = static_cast<const DuelEffect*>(object)->serial;
      break;
    case ObjectKind::kGroup:
      key.key_class = KeyClass::kGroup;
      key.serial = static_cast<const DuelGroup*>(object)->serial;
      break;
  }
  return key;
}

SortKey KeyAt(lua_State* state, int index, lua_Integer place) {
  SortKey key;
  switch (lua_type(state, index)) {
    case LUA_TNUMBER:
      key.key_class = KeyClass::kNumber;
      key.is_integer = lua_isinteger(state, index);
      key.integer = lua_tointeger(state, index);
      key.number = lua_tonumber(state, index);
      break;
    case LUA_TSTRING:
      key.key_class = KeyClass::kString;
      key.text = lua_tolstring(state, index, &key.size);
      break;
    case LUA_TBOOLEAN:
      key.key_class = KeyClass::kBoolean;
      key.serial = lua_toboolean(state, index);
      break;
    case LUA_TUSERDATA: key = HandleKey(ToScriptHandle(state, index)); break;
    default: break;
  }
  key.place = place;
  return key;
}

// A float key is never a whole number, since Lua stores those as integers, so a float and an integer are never equal
// and an integer far beyond the float's reach converts with room to spare.
bool NumberLess(const SortKey& a, const SortKey& b) {
  if (a.is_integer && b.is_integer) return a.integer < b.integer;
  const lua_Number left = a.is_integer ? static_cast<lua_Number>(a.integer) : a.number;
  const lua_Number right = b.is_integer ? static_cast<lua_Number>(b.integer) : b.number;
  return left < right;
}

bool TextLess(const SortKey& a, const SortKey& b) {
  const int order = std::memcmp(a.text, b.text, std::min(a.size, b.size));
  return order != 0 ? order < 0 : a.size < b.size;
}

// Whether `a` comes before `b`, ignoring the places in Lua's order.
bool ValueLess(const SortKey& a, const SortKey& b) {
  if (a.key_class != b.key_class) return a.key_class < b.key_class;
  switch (a.key_class) {
    case KeyClass::kNumber: return NumberLess(a, b);
    case KeyClass::kString: return TextLess(a, b);
    case KeyClass::kUnordered: return false;
    default: return a.serial < b.serial;
  }
}

bool KeyLess(const SortKey& a, const SortKey& b) {
  if (ValueLess(a, b)) return true;
  return !ValueLess(b, a) && a.place < b.place;
}

ScriptBudget& BudgetOf(lua_State* state) { return GetDuelOfState(state).script_host.budget; }

// Sorting n keys: reading each, and about log n comparisons for each.
int64_t SortWork(lua_Integer count) {
  if (count == 0) return 0;
  const auto comparisons = static_cast<int64_t>(std::bit_width(static_cast<lua_Unsigned>(count))) + 1;
  return count * comparisons * kScriptElementCost;
}

lua_Integer CountKeys(lua_State* state, int table) {
  lua_Integer count = 0;
  for (lua_pushnil(state); lua_next(state, table); lua_pop(state, 1)) ++count;
  return count;
}

// Pushes the keys of the table at `table`, sorted. Nothing here may raise while the sort runs, and nothing that would
// need freeing lives outside Lua's heap, whose collector frees it whatever is raised.
void PushSortedKeys(lua_State* state, int table) {
  const lua_Integer count = CountKeys(state, table);
  BudgetOf(state).ChargeWork(state, SortWork(count));
  lua_createtable(state, static_cast<int>(count), 0);
  const int in_lua_order = lua_gettop(state);
  auto* keys = static_cast<SortKey*>(lua_newuserdatauv(state, static_cast<size_t>(count) * sizeof(SortKey), 0));
  // The collector may have cleared entries of a weak table since they were counted.
  lua_Integer kept = 0;
  for (lua_pushnil(state); lua_next(state, table); ++kept) {
    lua_pop(state, 1);
    if (kept == count) {
      lua_pop(state, 1);
      break;
    }
    lua_pushvalue(state, -1);
    lua_rawseti(state, in_lua_order, kept + 1);
    keys[kept] = KeyAt(state, -1, kept + 1);
  }
  std::sort(keys, keys + kept, KeyLess);
  lua_createtable(state, static_cast<int>(kept), 1);
  for (lua_Integer at = 0; at < kept; ++at) {
    lua_rawgeti(state, in_lua_order, keys[at].place);
    lua_rawseti(state, -2, at + 1);
  }
  lua_replace(state, in_lua_order);
  lua_pop(state, 1);
}

// The first place in the snapshot at `snapshot` whose key is not before `key` (or, when `past`, comes after it).
lua_Integer FirstPlaceFrom(lua_State* state, int snapshot, const SortKey& key, bool past, lua_Integer count) {
  lua_Integer low = 1;
  lua_Integer high = count + 1;
  while (low < high) {
    const lua_Integer middle = low + (high - low) / 2;
    lua_rawgeti(state, snapshot, middle);
    const SortKey there = KeyAt(state, -1, 0);
    const bool beyond = past ? ValueLess(key, there) : !ValueLess(there, key);
    lua_pop(state, 1);
    if (beyond) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// The place in the snapshot at `snapshot` of the first key after the key at `key`, found by its value. A key of no
// order is looked for one by one among those; 0 when it is not there.
lua_Integer PlaceAfter(lua_State* state, int snapshot, int key, lua_Integer count) {
  const SortKey wanted = KeyAt(state, key, 0);
  if (wanted.key_class != KeyClass::kUnordered) return FirstPlaceFrom(state, snapshot, wanted, true, count);
  const lua_Integer first = FirstPlaceFrom(state, snapshot, wanted, false, count);
  BudgetOf(state).ChargeWork(state, (count + 1 - first) * kScriptElementCost);
  for (lua_Integer at = first; at <= count; ++at) {
    lua_rawgeti(state, snapshot, at);
    const bool found = lua_rawequal(state, -1, key);
    lua_pop(state, 1);
    if (found) return at + 1;
  }
  return 0;
}

// The place to go on from after the key at 2, or 0 when the snapshot does not hold it.
lua_Integer PlaceToGoOn(lua_State* state, int snapshot, lua_Integer count) {
  lua_rawgeti(state, snapshot, kCursor);
  const lua_Integer cursor = lua_tointeger(state, -1);
  lua_pop(state, 1);
  if (cursor >= 1 && cursor <= count) {
    lua_rawgeti(state, snapshot, cursor);
    const bool same = lua_rawequal(state, -1, 2);
    lua_pop(state, 1);
    if (same) return cursor + 1;
  }
  return PlaceAfter(state, snapshot, 2, count);
}

// Pushes the snapshot of the table at 1, made anew when `fresh`, or when there is none.
void PushSnapshot(lua_State* state, bool fresh) {
  const int snapshots = lua_upvalueindex(kSnapshots);
  if (!fresh) {
    lua_pushvalue(state, 1);
    if (lua_rawget(state, snapshots) == LUA_TTABLE) return;
    lua_pop(state, 1);
  }
  PushSortedKeys(state, 1);
  lua_pushvalue(state, 1);
  lua_pushvalue(state, -2);
  lua_rawset(state, snapshots);
}

// Pushes the first key from `place` on that the table at 1 still holds, and its value; returns their count.
int StepFrom(lua_State* state, int snapshot, lua_Integer place, lua_Integer count) {
  for (; place <= count; ++place) {
    lua_rawgeti(state, snapshot, place);
    lua_pushvalue(state, -1);
    if (lua_rawget(state, 1) != LUA_TNIL) break;
    lua_pop(state, 2);
  }
  lua_pushinteger(state, place);
  lua_rawseti(state, snapshot, kCursor);
  if (place > count) {
    lua_pushnil(state);
    return 1;
  }
  return 2;
}

int OrderedNext(lua_State* state) {
  luaL_checktype(state, 1, LUA_TTABLE);
  lua_settop(state, 2);
  const bool starts = lua_isnil(state, 2);
  PushSnapshot(state, starts);
  auto count = static_cast<lua_Integer>(lua_rawlen(state, 3));
  lua_Integer place = starts ? 1 : PlaceToGoOn(state, 3, count);
  if (place == 0) {
    // A key set during the traversal is not in its snapshot.
    lua_pop(state, 1);
    PushSnapshot(state, true);
    count = static_cast<lua_Integer>(lua_rawlen(state, 3));
    place = PlaceAfter(state, 3, 2, count);
    if (place == 0) return luaL_error(state, "invalid key to 'next'");
  }
  return StepFrom(state, 3, place, count);
}

int PairsFromMetamethod(lua_State*, int, lua_KContext) { return 3; }

int OrderedPairs(lua_State* state) {
  luaL_checkany(state, 1);
  if (luaL_getmetafield(state, 1, "__pairs") == LUA_TNIL) {
    lua_pushvalue(state, lua_upvalueindex(kNext));
    lua_pushvalue(state, 1);
    lua_pushnil(state);
    return 3;
  }
  lua_pushvalue(state, 1);
  lua_callk(state, 1, 3, 0, PairsFromMetamethod);
  return 3;
}

}  // namespace

void OrderTableTraversal(lua_State* state) {
  lua_pushglobaltable(state);
  lua_pushliteral(state, "next");
  lua_newtable(state);
  lua_createtable(state, 0, 1);
  lua_pushliteral(state, "k");
  lua_setfield(state, -2, "__mode");
  lua_setmetatable(state, -2);
  lua_pushcclosure(state, OrderedNext, 1);
  lua_pushliteral(state, "pairs");
  lua_pushvalue(state, -2);
  lua_pushcclosure(state, OrderedPairs, 1);
  lua_rawset(state, -5);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

}  // namespace vantor
