// The seed of the hashes by which Lua places strings in its tables. Lua draws it, as it opens, from the clock and from
// addresses, so where a string key lands, and with it whether writing the key takes the place of a key that went or
// grows the table, which is charged and changes the length of a table with a hole, would differ between a room and its
// replay. Set from the duel's own seed, it is the same in both, and a script's author still cannot know it beforehand
// to choose keys that all land in one place.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace vantor {

// Where the global state keeps the seed and the table of strings, in the block at `global` of `length` bytes.
struct SeededStrings {
  char* seed = nullptr;
  void* table = nullptr;
  char* global = nullptr;
  size_t length = 0;
};

// Gives `state`, which has just opened, the seed that `seed` stands for, and places the strings it has made by it. Lua
// keeps its state and the seed in the block at `state_block`, of `block_size` bytes, and its table of strings in the
// block at `string_table`. Answers where the global state keeps the seed and the table, or nothing where it could not:
// it finds the seed by the hashes of those strings, and leaves the interpreter as it was where their layout is not the
// one it knows.
SeededStrings SeedStringHashes(lua_State* state, void* state_block, size_t block_size, const void* string_table,
                               uint32_t seed);

}  // namespace vantor
