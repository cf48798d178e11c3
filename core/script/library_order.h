// The functions that the libraries hand to scripts, made objects of the duel. Lua keeps a C function with no upvalue as
// its bare address, with no block of the interpreter's behind it, and that address differs from process to process: a
// table keyed by `math.floor` and `Duel.GetLP` would place those keys, and so find the length of a table with a hole,
// by where the process was loaded, and be walked in another order in the replay of its duel. Each of them is put in
// the place of a closure of the same function, which the duel makes in its arena and numbers in the order of creation,
// the same in every duel.
#pragma once

struct lua_State;

namespace vantor {

// Puts a closure in the place of every bare C function that a script can reach through the globals, the metatables of
// the tables found there and of strings, and the iterator of ipairs, the same closure wherever one function is held,
// and in the libraries' record of names. Call it in each interpreter once its libraries are open and before any script
// runs: every duel then makes the closures in the same order, and each lies where it lies in every other duel.
void MakeLibraryFunctionsObjects(lua_State* state);

}  // namespace vantor
