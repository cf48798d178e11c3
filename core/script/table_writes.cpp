// Who writes the keys of a table, told where Lua's own code puts a key that the table does not hold: the parts that a
// table grows by are kept by the writer of most of its keys, so that an honest key in a table that a hostile card
// filled takes none of its doubling, and a hostile card that fills an honest card's table keeps every part it fills.
//
// The linker passes Lua's calls of its functions that set a key from outside its own table code here (see
// cmake/Dependencies.cmake): the instructions and the C interface set a key that a table lacks, or a place of a value
// that is nil, through these alone. They lie beside functions that the budget calls, so that the linker has taken
// them in by the time it reads Lua's archive.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include <lua.hpp>

#include "core/script/budget.h"
#include "core/script/lua_tables.h"
#include "core/script/question_writes.h"

// Lua's own types and functions, as its library names them.
struct Table;
struct TValue;
const TValue* luaH_get(Table* table, const TValue* key);
const TValue* luaH_getint(Table* table, lua_Integer key);
unsigned int luaH_realasize(const Table* table);

namespace vantor {
namespace {

// What a value begins with, as the interpreter lays it out: its kind, of which nil, absent and empty are variants.
struct LuaValueStart {
  void* value;
  unsigned char type;
};

constexpr size_t kLuaValueBytes = 16;
// The variant of nil that marks a key as absent from a table.
constexpr unsigned char kAbsentKey = LUA_TNIL | (2 << 4);

unsigned char TypeOf(const TValue* value) { return reinterpret_cast<const LuaValueStart*>(value)->type; }
bool IsNil(const TValue* value) { return (TypeOf(value) & 0x0F) == LUA_TNIL; }

// A table is followed once its hash part has 256 places or more, or its array more than half that: the growth of a
// smaller one, which its next key's writer keeps whoever filled it, is of 6 KiB at the most, a sixty-fourth of a card's
// share, and its writers are not worth counting at every key. The array's limit, which `#` may lower, stays above half
// of its size, so that the line falls between the same sizes whoever asked for a length.
constexpr unsigned char kLeastFollowedSizeLog = 8;
constexpr unsigned int kLeastFollowedArrayLimit = 1 << 7;

bool IsFollowed(const void* table) {
  const auto& head = *static_cast<const LuaTableStart*>(table);
  return head.size_log >= kLeastFollowedSizeLog || head.array_limit > kLeastFollowedArrayLimit;
}

// The place that a key set where `slot` was found takes, if any: an absent key takes one of the hash part's free
// places, and a place of the array is one of those its growth counts. A place of the hash part whose value is nil
// still holds its key and takes nothing, so that writing a key again and again that a card clears counts once.
std::optional<size_t> PlaceTaken(const void* table, const TValue* slot) {
  if (TypeOf(slot) == kAbsentKey) return ScriptBudget::TableWrite::kHashPlace;
  const auto& head = *static_cast<const LuaTableStart*>(table);
  const auto* array = static_cast<const unsigned char*>(head.array);
  const auto* place = reinterpret_cast<const unsigned char*>(slot);
  if (!array || place < array) return std::nullopt;
  const size_t index = static_cast<size_t>(place - array) / kLuaValueBytes;
  if (index >= luaH_realasize(static_cast<const Table*>(table))) return std::nullopt;
  return index;
}

}  // namespace

ScriptBudget* ScriptBudget::Find(lua_State* state) {
  void* owner = nullptr;
  return lua_getallocf(state, &owner) == &Allocate ? static_cast<ScriptBudget*>(owner) : nullptr;
}

ScriptBudget::TableWrite::TableWrite(lua_State* state, const void* table) : budget_(Find(state)), table_(table) {
  if (!budget_) return;
  const auto& head = *static_cast<const LuaTableStart*>(table);
  outer_ = std::exchange(budget_->memory_.writing,
                         {.table = table, .node = head.node, .array = head.array, .followed = IsFollowed(table)});
}

ScriptBudget::TableWrite::~TableWrite() {
  if (budget_) budget_->memory_.writing = outer_;
}

// A growth ends the count of the parts it replaced. A table's first array comes from its hash part's keys, which the
// writers of those keys keep, as they keep a growth of it.
void ScriptBudget::TableWrite::Written(bool fills, size_t place) {
  if (!budget_ || budget_->in_host_query()) return;
  Memory& memory = budget_->memory_;
  const auto& head = *static_cast<const LuaTableStart*>(table_);
  if (!memory.writing.array && head.array && !memory.table_writers.empty()) {
    if (const std::optional<HeapOwners::Index> keeper = budget_->KeeperOfGrowth()) {
      const size_t array_bytes = luaH_realasize(static_cast<const Table*>(table_)) * kLuaValueBytes;
      budget_->Retag(head.array, array_bytes, *keeper);
    }
  }
  if (memory.writing.grew) memory.table_writers.erase(table_);
  if (fills && IsFollowed(table_)) budget_->CountTableWriter(table_, place);
}

// Only the duel's own calls count, as they write: the core's writes are nobody's, and the host's questions, which a
// replay never asks, count for nothing.
void ScriptBudget::CountTableWriter(const void* table, size_t place) {
  const HeapOwners::Index writer = AllocatingOwner();
  if (writer == HeapOwners::kNobody || memory_.shared.active) return;
  Memory::TableWriters& record = memory_.table_writers[table];
  if (place != TableWrite::kHashPlace) {
    if (place >= record.filled_places.size()) record.filled_places.resize(std::bit_ceil(place + 1));
    if (record.filled_places[place]) return;
    record.filled_places[place] = true;
  }
  auto& writers = record.keys;
  const auto found = std::ranges::find(writers, writer, &std::pair<HeapOwners::Index, uint32_t>::first);
  if (found != writers.end()) {
    ++found->second;
  } else {
    writers.emplace_back(writer, 1);
  }
}

// Of writers alike, the first to write keeps it, as the order of the keys is the same in a room and its replay.
std::optional<HeapOwners::Index> ScriptBudget::KeeperOfGrowth() {
  if (in_host_query() || !memory_.writing.table) return std::nullopt;
  memory_.writing.grew = true;
  const auto found = memory_.table_writers.find(memory_.writing.table);
  if (found == memory_.table_writers.end() || found->second.keys.empty()) {
    // No script's key took a place of the table since it last grew: it holds the keys that its maker gave it as it
    // made it, such as those of its constructor, and the maker keeps the growth.
    if (!memory_.writing.followed || memory_.shared.active) return std::nullopt;
    const HeapOwners::Index maker = HeapOwners::TagOf(const_cast<void*>(memory_.writing.table)).owner;
    return maker == HeapOwners::kNobody ? std::nullopt : std::optional(maker);
  }
  const auto top =
      std::ranges::max_element(found->second.keys, std::less{}, &std::pair<HeapOwners::Index, uint32_t>::second);
  return top->first;
}

extern "C" {

// The mangled names of the functions of Lua's build for C++.
void __real__Z14luaH_finishsetP9lua_StateP5TablePK6TValueS5_PS3_(lua_State* state, Table* table, const TValue* key,
                                                                 const TValue* slot, TValue* value);
void __real__Z8luaH_setP9lua_StateP5TablePK6TValuePS3_(lua_State* state, Table* table, const TValue* key,
                                                       TValue* value);
void __real__Z11luaH_setintP9lua_StateP5TablexP6TValue(lua_State* state, Table* table, lua_Integer key, TValue* value);

// An instruction, or the C interface, sets a key whose place is empty or absent.
void __wrap__Z14luaH_finishsetP9lua_StateP5TablePK6TValueS5_PS3_(lua_State* state, Table* table, const TValue* key,
                                                                 const TValue* slot, TValue* value) {
  RefuseQuestionsInstructionWrite(state, table);
  const std::optional<size_t> place = IsNil(slot) ? PlaceTaken(table, slot) : std::nullopt;
  ScriptBudget::TableWrite write(state, table);
  __real__Z14luaH_finishsetP9lua_StateP5TablePK6TValueS5_PS3_(state, table, key, slot, value);
  write.Written(place && !IsNil(value), place.value_or(0));
}

// A raw set, which may find the key there already.
void __wrap__Z8luaH_setP9lua_StateP5TablePK6TValuePS3_(lua_State* state, Table* table, const TValue* key,
                                                       TValue* value) {
  const TValue* slot = luaH_get(table, key);
  const std::optional<size_t> place = IsNil(slot) ? PlaceTaken(table, slot) : std::nullopt;
  ScriptBudget::TableWrite write(state, table);
  __real__Z8luaH_setP9lua_StateP5TablePK6TValuePS3_(state, table, key, value);
  write.Written(place && !IsNil(value), place.value_or(0));
}

void __wrap__Z11luaH_setintP9lua_StateP5TablexP6TValue(lua_State* state, Table* table, lua_Integer key, TValue* value) {
  const TValue* slot = luaH_getint(table, key);
  const std::optional<size_t> place = IsNil(slot) ? PlaceTaken(table, slot) : std::nullopt;
  ScriptBudget::TableWrite write(state, table);
  __real__Z11luaH_setintP9lua_StateP5TablexP6TValue(state, table, key, value);
  write.Written(place && !IsNil(value), place.value_or(0));
}

}  // extern "C"

}  // namespace vantor
