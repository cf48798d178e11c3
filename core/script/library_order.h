// The order of the functions that the libraries hand to scripts. Most of them are C functions that Lua keeps as their
// bare address, with no block of the interpreter's behind them, so no order of creation knows them, and their address
// differs from process to process: a table keyed by `math.floor` and `Duel.GetLP` would be walked in another order in
// the replay of its duel. Here each of them has a rank of its own, from where the libraries hold it, which is the same
// in every process that opens the same libraries.
#pragma once

#include <cstdint>

struct lua_State;

namespace vantor {

// Ranks every bare C function that a script can reach through the globals, the metatables of the tables found there
// and of strings, and the iterator of ipairs. Call it in each interpreter once its libraries are open and before any
// script runs. Such a function is the same in every duel of the process, and every interpreter is alike at that point,
// so the first call ranks them for the process and the others find them ranked.
void RankLibraryFunctions(lua_State* state);

// No function has this rank.
inline constexpr uint32_t kUnrankedFunction = 0;

// The place among the library functions, from 1, of the function at the address that lua_topointer gives, or
// kUnrankedFunction for what no library holds.
uint32_t LibraryFunctionRank(const void* function);

}  // namespace vantor
