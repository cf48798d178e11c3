// next and pairs over an ordered snapshot of a table's keys.
//
// A traversal takes a snapshot of the table's keys, sorted, and walks it: each step gives the next key of the snapshot
// that the table still holds, and the snapshot's record of places finds where a step goes on. A traversal that starts
// while the table has a snapshot goes on from it, from its first key still held, so that a loop that takes the first
// key and clears it again and again walks the snapshot once. Keys set since the snapshot come at its end, sorted: the
// traversal looks for them once it has walked the snapshot, and the snapshot is dropped when the traversal finds none.
#include "core/script/key_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <lua.hpp>
#include <utility>

#include "core/script/budget.h"
#include "core/script/creation_order.h"
#include "core/script/library_bounds.h"
#include "core/script/object.h"
#include "core/script/shared_tables.h"

namespace vantor {
namespace {

// The upvalues of next: the duel's snapshots by table, weakly keyed; those of the host's query in progress; the
// number of that query; and what the tables that every script shares serve (see shared_tables). The upvalue of pairs:
// next.
constexpr int kCourseSnapshots = 1;
constexpr int kQuerySnapshots = 2;
constexpr int kQueryOfSnapshots = 3;
constexpr int kSharedViews = 4;
constexpr int kNext = 1;

// The arguments of next, and what it keeps above them: the frozen globals behind the globals, or nil; the store of
// snapshots; and the table's snapshot with its keys and places.
constexpr int kTable = 1;
constexpr int kKey = 2;
constexpr int kBackingSlot = 3;
constexpr int kStoreSlot = 4;
constexpr int kSnapshotSlot = 5;
constexpr int kKeysSlot = 6;
constexpr int kPlacesSlot = 7;

// A snapshot is a userdata of this, whose user values are its keys in order, at 1..count, and the place of each key.
struct Snapshot {
  lua_Integer count = 0;
  lua_Integer first_held = 1;  // Every key before it had left the table when a traversal last started.
};
constexpr int kKeysValue = 1;
constexpr int kPlacesValue = 2;

// How keys of each kind are ordered among themselves, and the kinds among each other.
enum class KeyClass : uint8_t { kNumber, kString, kBoolean, kCard, kEffect, kGroup, kMade, kUnordered };

// Everything that orders one key, read from it once. The text of a string key stays where Lua keeps it, since the
// table holds the string for as long as the sort runs. A sort holds two of these a key, whose memory the script pays
// for: they are kept small.
struct SortKey {
  const char* text = nullptr;
  size_t size = 0;
  uint64_t prefix = 0;  // The first bytes of the text, in order: most comparisons end here, without reading the text.
  union {
    lua_Integer integer = 0;
    lua_Number number;
    uint64_t serial;  // Of a boolean, a card, an effect, a group, or what the interpreter made.
  };
  uint32_t place = 0;  // Among the keys as they were gathered, from 1; 0 once the key is back in its array.
  KeyClass key_class = KeyClass::kUnordered;
  bool is_integer = false;
};

void Charge(lua_State* state, int64_t work) { ScriptBudget::Of(state).ChargeWork(state, work); }

// ---- Ordering keys ----

KeyClass HandleClass(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::kCard: return KeyClass::kCard;
    case ObjectKind::kEffect: return KeyClass::kEffect;
    case ObjectKind::kGroup: return KeyClass::kGroup;
  }
  return KeyClass::kUnordered;
}

uint64_t PrefixOf(const char* text, size_t size) {
  uint64_t prefix = 0;
  for (size_t at = 0; at < sizeof(prefix); ++at) {
    prefix = prefix << 8 | (at < size ? static_cast<unsigned char>(text[at]) : 0);
  }
  return prefix;
}

SortKey KeyAt(lua_State* state, int index, lua_Integer place, const CreationOrder& made) {
  SortKey key;
  key.place = static_cast<uint32_t>(place);
  switch (lua_type(state, index)) {
    case LUA_TNUMBER:
      key.key_class = KeyClass::kNumber;
      key.is_integer = lua_isinteger(state, index);
      if (key.is_integer) {
        key.integer = lua_tointeger(state, index);
      } else {
        key.number = lua_tonumber(state, index);
      }
      break;
    case LUA_TSTRING:
      key.key_class = KeyClass::kString;
      key.text = lua_tolstring(state, index, &key.size);
      key.prefix = PrefixOf(key.text, key.size);
      break;
    case LUA_TBOOLEAN:
      key.key_class = KeyClass::kBoolean;
      key.serial = lua_toboolean(state, index);
      break;
    case LUA_TUSERDATA:
      // A handle whose object has gone keeps its kind and number.
      if (const ScriptHandle* handle = ToScriptHandle(state, index)) {
        key.key_class = HandleClass(handle->kind);
        key.serial = handle->serial;
      }
      break;
    case LUA_TTHREAD:
      // A thread's block begins with its extra space, before the state that stands for it.
      key.serial = made.NumberOf(lua_getextraspace(lua_tothread(state, index)));
      if (key.serial != CreationOrder::kUnnumbered) key.key_class = KeyClass::kMade;
      break;
    case LUA_TTABLE:
    case LUA_TFUNCTION:
      key.serial = made.NumberOf(lua_topointer(state, index));
      if (key.serial != CreationOrder::kUnnumbered) key.key_class = KeyClass::kMade;
      break;
    default: break;
  }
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
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  const size_t common = std::min(a.size, b.size);
  const size_t compared = std::min(common, sizeof(a.prefix));
  const int order = std::memcmp(a.text + compared, b.text + compared, common - compared);
  return order != 0 ? order < 0 : a.size < b.size;
}

// Whether `a` comes before `b`. Keys of no order of their own keep the order in which they were gathered.
bool KeyLess(const SortKey& a, const SortKey& b) {
  if (a.key_class != b.key_class) return a.key_class < b.key_class;
  switch (a.key_class) {
    case KeyClass::kNumber: return NumberLess(a, b);
    case KeyClass::kString: return TextLess(a, b);
    case KeyClass::kUnordered: return false;
    default: return a.serial < b.serial;
  }
}

// A merge sort, bottom up, whose comparisons are bounded as SortWork counts them: in each pass, each comparison puts
// one key in its place, and reads no more of two strings than the shorter holds.
void MergeSort(SortKey* keys, SortKey* spare, lua_Integer count) {
  SortKey* from = keys;
  SortKey* to = spare;
  for (lua_Integer width = 1; width < count; width *= 2) {
    for (lua_Integer low = 0; low < count; low += 2 * width) {
      const lua_Integer middle = std::min(low + width, count);
      const lua_Integer high = std::min(low + 2 * width, count);
      std::merge(from + low, from + middle, from + middle, from + high, to + low, KeyLess);
    }
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + count, keys);
}

// The passes of the merge sort over `count` keys.
int64_t MergePasses(lua_Integer count) {
  return count <= 1 ? 0 : static_cast<int64_t>(std::bit_width(static_cast<lua_Unsigned>(count - 1)));
}

// Sorting: moving each key in each pass, and reading, in each pass, at most every byte of the string keys.
int64_t SortWork(lua_Integer count, int64_t text_bytes) {
  const int64_t passes = MergePasses(count);
  return count * (passes + 1) * kScriptElementCost + text_bytes / kScriptBytesPerInstruction * passes;
}

// ---- Making a snapshot ----

// The keys of the table, and of what backs it, that `skip` does not hold at a place of `from` or later, in Lua's
// order, as an array pushed on the stack. `skip` is 0 for none.
lua_Integer PushKeysNotIn(lua_State* state, int skip, lua_Integer from) {
  lua_newtable(state);
  const int found = lua_gettop(state);
  lua_Integer count = 0;
  lua_Integer walked = 0;
  for (const int table : {kTable, kBackingSlot}) {
    if (!lua_istable(state, table)) continue;
    for (lua_pushnil(state); lua_next(state, table); lua_pop(state, 1)) {
      ++walked;
      if (skip != 0) {
        lua_pushvalue(state, -2);
        const bool skipped = lua_rawget(state, skip) == LUA_TNUMBER && lua_tointeger(state, -1) >= from;
        lua_pop(state, 1);
        if (skipped) continue;
      }
      lua_pushvalue(state, -2);
      lua_rawseti(state, found, ++count);
    }
  }
  Charge(state, walked * kScriptElementCost);
  return count;
}

// Replaces the key on top of the stack by its value in the table, or else in what backs it, and answers its type. The
// two never hold the same key.
int RawGetServed(lua_State* state) {
  if (lua_isnil(state, kBackingSlot)) return lua_rawget(state, kTable);
  lua_pushvalue(state, -1);
  if (const int type = lua_rawget(state, kTable); type != LUA_TNIL) {
    lua_remove(state, -2);
    return type;
  }
  lua_pop(state, 1);
  return lua_rawget(state, kBackingSlot);
}

// Moves the keys of the array at `keys` to the places that the sorted `sort_keys` give them, one cycle of the
// permutation at a time, so that the sort makes no second array.
void PermuteKeys(lua_State* state, int keys, SortKey* sort_keys, lua_Integer count) {
  for (lua_Integer start = 0; start < count; ++start) {
    if (sort_keys[start].place == 0) continue;
    lua_rawgeti(state, keys, start + 1);
    for (lua_Integer at = start;;) {
      const lua_Integer from = std::exchange(sort_keys[at].place, 0);
      if (from == start + 1) {
        lua_rawseti(state, keys, at + 1);
        break;
      }
      lua_rawgeti(state, keys, from);
      lua_rawseti(state, keys, at + 1);
      at = from - 1;
    }
  }
}

// Sorts the `count` keys of the array at `keys` in place. Nothing here raises once the sort has begun.
void SortKeysOf(lua_State* state, int keys, lua_Integer count) {
  auto* sort_keys =
      static_cast<SortKey*>(lua_newuserdatauv(state, 2 * static_cast<size_t>(count) * sizeof(SortKey), 0));
  const CreationOrder& made = ScriptBudget::Of(state).creation_order();
  int64_t text_bytes = 0;
  for (lua_Integer at = 0; at < count; ++at) {
    lua_rawgeti(state, keys, at + 1);
    sort_keys[at] = KeyAt(state, -1, at + 1, made);
    text_bytes += static_cast<int64_t>(sort_keys[at].size);
    lua_pop(state, 1);
  }
  Charge(state, SortWork(count, text_bytes));
  MergeSort(sort_keys, sort_keys + count, count);
  PermuteKeys(state, keys, sort_keys, count);
  lua_pop(state, 1);
}

// Makes the snapshot at kSnapshotSlot hold the keys of the array at `keys`, its keys and places at kKeysSlot and
// kPlacesSlot, and stores it for the table.
void Install(lua_State* state, int keys, lua_Integer count, lua_Integer first_held) {
  lua_createtable(state, 0, static_cast<int>(count));
  const int places = lua_gettop(state);
  for (lua_Integer at = 1; at <= count; ++at) {
    lua_rawgeti(state, keys, at);
    lua_pushinteger(state, at);
    lua_rawset(state, places);
  }
  Charge(state, count * kScriptElementCost);
  new (lua_newuserdatauv(state, sizeof(Snapshot), 2)) Snapshot{count, first_held};
  lua_pushvalue(state, keys);
  lua_setiuservalue(state, -2, kKeysValue);
  lua_pushvalue(state, places);
  lua_setiuservalue(state, -2, kPlacesValue);
  lua_pushvalue(state, kTable);
  lua_pushvalue(state, -2);
  lua_rawset(state, kStoreSlot);
  lua_settop(state, kStoreSlot);
  lua_pushvalue(state, kTable);
  lua_rawget(state, kStoreSlot);
  lua_getiuservalue(state, kSnapshotSlot, kKeysValue);
  lua_getiuservalue(state, kSnapshotSlot, kPlacesValue);
}

// ---- The store of snapshots ----

// Pushes the store for the run in progress. A host's query has one of its own, dropped when the next query begins, so
// that nothing a query walks changes where the duel's own traversals go on.
void PushStore(lua_State* state) {
  const ScriptBudget& budget = ScriptBudget::Of(state);
  if (!budget.in_host_query()) {
    lua_pushvalue(state, lua_upvalueindex(kCourseSnapshots));
    return;
  }
  const auto query = static_cast<lua_Integer>(budget.host_queries_begun());
  if (lua_tointeger(state, lua_upvalueindex(kQueryOfSnapshots)) != query) {
    PushWeakKeyedTable(state);
    lua_replace(state, lua_upvalueindex(kQuerySnapshots));
    lua_pushinteger(state, query);
    lua_replace(state, lua_upvalueindex(kQueryOfSnapshots));
  }
  lua_pushvalue(state, lua_upvalueindex(kQuerySnapshots));
}

// Leaves the table's snapshot with its keys and places at kSnapshotSlot to kPlacesSlot, or nothing when it has none.
Snapshot* OpenSnapshot(lua_State* state) {
  lua_settop(state, kStoreSlot);
  lua_pushvalue(state, kTable);
  if (lua_rawget(state, kStoreSlot) != LUA_TUSERDATA) {
    lua_settop(state, kStoreSlot);
    return nullptr;
  }
  lua_getiuservalue(state, kSnapshotSlot, kKeysValue);
  lua_getiuservalue(state, kSnapshotSlot, kPlacesValue);
  return static_cast<Snapshot*>(lua_touserdata(state, kSnapshotSlot));
}

// A snapshot of every key of the table, sorted.
Snapshot* TakeSnapshot(lua_State* state) {
  lua_settop(state, kStoreSlot);
  lua_pushnil(state);  // Held for the snapshot, and its keys and places.
  lua_pushnil(state);
  lua_pushnil(state);
  const lua_Integer count = PushKeysNotIn(state, 0, 0);
  SortKeysOf(state, lua_gettop(state), count);
  Install(state, lua_gettop(state), count, 1);
  return static_cast<Snapshot*>(lua_touserdata(state, kSnapshotSlot));
}

// After the snapshot's last key: the keys still held from its first held one on, then the keys set since, sorted.
// Answers the place of the first of those, or 0 when there are none and the snapshot is dropped.
lua_Integer TakeInKeysSetSince(lua_State* state, const Snapshot& snapshot) {
  const lua_Integer added = PushKeysNotIn(state, kPlacesSlot, snapshot.first_held);
  const int new_keys = lua_gettop(state);
  if (added == 0) {
    lua_pushvalue(state, kTable);
    lua_pushnil(state);
    lua_rawset(state, kStoreSlot);
    return 0;
  }
  SortKeysOf(state, new_keys, added);
  lua_newtable(state);
  const int keys = lua_gettop(state);
  lua_Integer count = 0;
  for (lua_Integer at = snapshot.first_held; at <= snapshot.count; ++at) {
    lua_rawgeti(state, kKeysSlot, at);
    lua_pushvalue(state, -1);
    const bool held = RawGetServed(state) != LUA_TNIL;
    lua_pop(state, 1);
    if (held) {
      lua_rawseti(state, keys, ++count);
    } else {
      lua_pop(state, 1);
    }
  }
  Charge(state, (snapshot.count - snapshot.first_held + 1) * kScriptElementCost);
  const lua_Integer first_new = count + 1;
  for (lua_Integer at = 1; at <= added; ++at) {
    lua_rawgeti(state, new_keys, at);
    lua_rawseti(state, keys, ++count);
  }
  Install(state, keys, count, 1);
  return first_new;
}

// ---- Stepping ----

// The place of the first key from `place` on that the table still holds, or count + 1. Each key looked at is charged.
lua_Integer FirstHeldFrom(lua_State* state, const Snapshot& snapshot, lua_Integer place) {
  const lua_Integer start = place;
  for (; place <= snapshot.count; ++place) {
    lua_rawgeti(state, kKeysSlot, place);
    const bool held = RawGetServed(state) != LUA_TNIL;
    lua_pop(state, 1);
    if (held) break;
  }
  Charge(state, (place - start + 1) * kScriptElementCost);
  return place;
}

// The place in the snapshot of the key at kKey, or 0 when it is not there. Looking a long text up compares it with the
// key of the same text, another string where the script made its own, and is charged for the bytes it compares.
lua_Integer PlaceOfKey(lua_State* state) {
  if (lua_type(state, kKey) == LUA_TSTRING) {
    Charge(state, static_cast<int64_t>(lua_rawlen(state, kKey)) / kScriptComparedBytesPerInstruction);
  }
  lua_pushvalue(state, kKey);
  const lua_Integer place = lua_rawget(state, kPlacesSlot) == LUA_TNUMBER ? lua_tointeger(state, -1) : 0;
  lua_pop(state, 1);
  return place;
}

int PushKeyAndValue(lua_State* state, lua_Integer place) {
  lua_rawgeti(state, kKeysSlot, place);
  lua_pushvalue(state, -1);
  RawGetServed(state);
  return 2;
}

// Where a traversal goes on: from the first held key when it starts, else after the key it was given. A key that the
// snapshot does not hold was set during the traversal, as Lua allows only of keys it already had: the traversal goes on
// over a fresh snapshot.
lua_Integer PlaceToGoOn(lua_State* state, Snapshot*& snapshot) {
  if (lua_isnil(state, kKey)) {
    if (!snapshot) snapshot = TakeSnapshot(state);
    snapshot->first_held = FirstHeldFrom(state, *snapshot, snapshot->first_held);
    return snapshot->first_held;
  }
  lua_Integer place = snapshot ? PlaceOfKey(state) : 0;
  if (place == 0) {
    snapshot = TakeSnapshot(state);
    place = PlaceOfKey(state);
    if (place == 0) luaL_error(state, "invalid key to 'next'");
  }
  return FirstHeldFrom(state, *snapshot, place + 1);
}

// A table that every script shares is walked through what it serves: a frozen table's view in its place, and the
// globals with the frozen globals behind them.
void PushBacking(lua_State* state) {
  lua_pushvalue(state, kTable);
  if (lua_rawget(state, lua_upvalueindex(kSharedViews)) == LUA_TNIL) return;
  lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  const bool globals = lua_rawequal(state, -1, kTable);
  lua_pop(state, 1);
  if (globals) return;
  lua_replace(state, kTable);
  lua_pushnil(state);
}

int OrderedNext(lua_State* state) {
  luaL_checktype(state, kTable, LUA_TTABLE);
  lua_settop(state, kKey);
  PushBacking(state);
  PushStore(state);
  Snapshot* snapshot = OpenSnapshot(state);
  lua_Integer place = PlaceToGoOn(state, snapshot);
  if (place > snapshot->count) place = TakeInKeysSetSince(state, *snapshot);
  if (place != 0) return PushKeyAndValue(state, place);
  lua_pushnil(state);
  return 1;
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
  PushWeakKeyedTable(state);
  PushWeakKeyedTable(state);
  lua_pushinteger(state, 0);
  PushSharedViews(state);
  lua_pushcclosure(state, OrderedNext, 4);
  lua_pushliteral(state, "pairs");
  lua_pushvalue(state, -2);
  lua_pushcclosure(state, OrderedPairs, 1);
  lua_rawset(state, -5);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

}  // namespace vantor
