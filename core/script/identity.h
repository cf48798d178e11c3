// What scripts see of a value's identity. Lua writes a table, a function or a handle as its address, which differs in
// every process: a duel and its replay would part as soon as a script let that text choose anything. Here every such
// value is written with a number of its own instead, given in the order in which the duel's scripts first ask for it.
#pragma once

struct lua_State;

namespace vantor {

// Replaces tostring, print and string.format, over the wrappers that charge for their work, so that no text they make
// holds an address. __tostring and __name are honoured as Lua honours them.
void GiveValuesStableTexts(lua_State* state);

}  // namespace vantor
