// Finding Lua's seed of string hashes, and placing its strings again by another.
#include "core/script/string_seed.h"

#include <algorithm>
#include <cstring>
#include <lua.hpp>
#include <optional>
#include <vector>

#include "core/script/lua_strings.h"
#include "core/script/random.h"

namespace vantor {
namespace {

// The hash that Lua gives a string's text.
unsigned int HashOf(const char* text, size_t length, unsigned int seed) {
  unsigned int hash = seed ^ static_cast<unsigned int>(length);
  for (; length > 0; --length) hash ^= (hash << 5) + (hash >> 2) + static_cast<unsigned char>(text[length - 1]);
  return hash;
}

// The seed of the hashes, which duels of near seeds have far apart, and which no script can tell from its draws.
unsigned int Mixed(uint32_t seed) { return static_cast<unsigned int>(SeedFor(seed, kStringHashSeedUse)); }

template <typename T>
T ReadAt(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// Where the global state keeps the table of strings: the pointer to its block, with the size of the table after it.
std::optional<size_t> FindStringTable(const char* global, size_t length, const void* string_table) {
  std::optional<size_t> found;
  for (size_t offset = 0; offset + sizeof(LuaStringTable) <= length; offset += alignof(LuaStringTable)) {
    const auto table = ReadAt<LuaStringTable>(global + offset);
    if (table.slots != string_table || table.size <= 0 || (table.size & (table.size - 1)) != 0) continue;
    if (found) return std::nullopt;
    found = offset;
  }
  return found;
}

// Where the global state keeps the seed: the only word by which every string has its hash and lies in its slot.
std::optional<size_t> FindSeed(const char* global, size_t length, const std::vector<LuaShortString*>& strings) {
  if (strings.empty()) return std::nullopt;
  std::optional<size_t> found;
  for (size_t offset = 0; offset + sizeof(unsigned int) <= length; offset += alignof(unsigned int)) {
    const auto seed = ReadAt<unsigned int>(global + offset);
    bool holds = true;
    for (const LuaShortString* string : strings) {
      holds = holds && HashOf(string->text, string->length, seed) == string->hash;
    }
    if (!holds) continue;
    if (found) return std::nullopt;
    found = offset;
  }
  return found;
}

}  // namespace

SeededStrings SeedStringHashes(lua_State* state, void* state_block, size_t block_size, const void* string_table,
                               uint32_t seed) {
  // The global state begins with the allocator and its argument, in the same block as the main thread, after it.
  void* allocator_data = nullptr;
  const lua_Alloc allocator = lua_getallocf(state, &allocator_data);
  auto* block = static_cast<char*>(state_block);
  char* global = nullptr;
  for (size_t offset = 0; offset + 2 * sizeof(void*) <= block_size; offset += alignof(void*)) {
    if (ReadAt<lua_Alloc>(block + offset) != allocator ||
        ReadAt<void*>(block + offset + sizeof(void*)) != allocator_data)
      continue;
    if (global) return {};
    global = block + offset;
  }
  if (!global) return {};
  const size_t global_length = block_size - static_cast<size_t>(global - block);
  const std::optional<size_t> table_at = FindStringTable(global, global_length, string_table);
  if (!table_at) return {};
  auto* table = reinterpret_cast<LuaStringTable*>(global + *table_at);
  std::vector<LuaShortString*> strings;
  const auto mask = static_cast<unsigned int>(table->size - 1);
  for (int slot = 0; slot < table->size; ++slot) {
    for (LuaShortString* string = table->slots[slot]; string; string = string->next_in_slot) {
      if (string->type != kShortStringType || (string->hash & mask) != static_cast<unsigned int>(slot)) return {};
      strings.push_back(string);
    }
  }
  if (static_cast<int>(strings.size()) != table->used) return {};
  const std::optional<size_t> seed_at = FindSeed(global, global_length, strings);
  if (!seed_at) return {};
  const unsigned int mixed = Mixed(seed);
  std::memcpy(global + *seed_at, &mixed, sizeof(mixed));
  std::fill(table->slots, table->slots + table->size, nullptr);
  for (LuaShortString* string : strings) {
    string->hash = HashOf(string->text, string->length, mixed);
    LuaShortString*& first = table->slots[string->hash & mask];
    string->next_in_slot = first;
    first = string;
  }
  return {.seed = global + *seed_at, .table = table, .global = global, .length = global_length};
}

}  // namespace vantor
