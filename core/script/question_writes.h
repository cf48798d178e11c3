// A host's question, which a replay never asks, leaves the duel's tables as it found them: while it runs, a script
// writes only into the tables that the question made, and any other write it makes is a script error of the question.
// A key added and cleared again would still have made Lua rebuild the table, and the duel's later lengths and growths
// would follow what the room asked.
//
// What is caught: every key that a script's instruction sets where the table holds none, or holds nil (the setters of
// Lua's table code, see table_writes.cpp), and every table that rawset, setmetatable and the table library's writers
// are handed, whatever they would write: a table given as a metatable, which its guard changes (see metatables.cpp),
// unless it is one already, and each table along the chain of __newindex through which the table library writes.
// What is not: an instruction that changes the value of a key the table holds,
// and an assignment to an upvalue, which Lua's instructions make in place without a call that could be told apart
// from a read. data/README.md forbids both.
#pragma once

#include <lua.hpp>

namespace vantor {

// Raises a script error if the host asks and the running function, which is a Lua one, writes into a table that the
// question did not make. The core's own writes, made by C functions, go on.
void RefuseQuestionsInstructionWrite(lua_State* state, const void* table);

// Raises a script error, from a C function that a script called, if the host asks and the table at `index` is not one
// that the question made.
void RefuseQuestionsWrite(lua_State* state, int index);

// Puts the refusal before the table library's insert, remove, move and sort. That of rawset and setmetatable is in
// their wrappers of the shared tables, which pass writes into the globals by, and that of a metatable's writes in
// its guard's.
void KeepQuestionsFromTheDuelsTables(lua_State* state);

}  // namespace vantor
