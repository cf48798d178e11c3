// The order in which next and pairs visit a table. Lua's own order follows the hash of each key, and both the string
// hash seed and the address of an object differ in every process, so a script that took the "first" card of a table
// could choose another card in the replay of its duel. Here keys come in an order of their values: numbers, then
// strings by their bytes, then false and true, then cards, effects and groups in the order the core made them, even
// once they have gone, then tables, functions and threads in the order the interpreter made them, then the libraries'
// C functions that have no block of their own, by their rank among the libraries' functions. Every userdata that a
// script holds is a handle, and no script can come by a thread or a light userdata; a light userdata, which is nothing
// but an address, would come last, in Lua's order, which is not the same from process to process.
#pragma once

struct lua_State;

namespace vantor {

// Replaces next and pairs. A traversal sorts the keys of t once, charging the budget for the keys and the bytes it
// compares; each step after that takes the next key that is still in the table, so that fields may be cleared
// meanwhile, as Lua allows, and a traversal that starts again before the last one ended goes on over the same sort.
// __pairs is honoured. A table that every script shares is walked as what it serves (see shared_tables).
void OrderTableTraversal(lua_State* state);

}  // namespace vantor
