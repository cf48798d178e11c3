// A host's question, which a replay never asks, leaves the duel's tables as it found them: while it runs, a script
// writes only into the tables that the question made, and any other write it makes is a script error of the question.
// A key added and cleared again would still have made Lua rebuild the table, and the duel's later lengths and growths
// would follow what the room asked.
//
// What is caught: every key that a script's instruction sets where the table holds none, or holds nil (the setters of
// Lua's table code, see table_writes.cpp), and every table that rawset, setmetatable and the table library's writers
// are handed, whatever they would write: a table given as a metatable that holds __gc or __mode, which its guard would
// change (see metatables.cpp), and each table along the chain of __newindex through which the table library writes.
// The instructions that change the value of a key that a table holds, or an upvalue, in place, which no call of Lua's
// tables shows, are looked at before they run (see question_instructions.cpp): a question changes only its own
// tables, and the upvalues that its own functions made.
#pragma once

#include <lua.hpp>

namespace vantor {

// Raises a script error if the host asks and the running function, which is a Lua one, writes into a table that the
// question did not make. The core's own writes, made by C functions, go on.
void RefuseQuestionsInstructionWrite(lua_State* state, const void* table);

// Whether the host asks and the table at `index` is one that the question did not make.
bool IsTheDuelsInAQuestion(lua_State* state, int index);
// Raises a script error, from a C function that a script called, if the host asks and the table at `index` is not one
// that the question made.
void RefuseQuestionsWrite(lua_State* state, int index);
// As RefuseQuestionsWrite, for the table at `index` and each table along the chain of __newindex that a write of a key
// it lacks goes through.
void RefuseQuestionsWriteAlongNewIndex(lua_State* state, int index);

// Puts the refusal before the table library's insert, remove, move and sort. That of rawset and setmetatable is in
// their wrappers of the shared tables, which pass writes into the globals by, and that of a metatable's writes in
// its guard's.
void KeepQuestionsFromTheDuelsTables(lua_State* state);

// From the first to the last of these on a thread, each instruction that changes a table's value or an upvalue in
// place is looked at before it runs (see question_instructions.cpp). They nest.
void BeginWatchingQuestionsInstructions();
void EndWatchingQuestionsInstructions();
// Finds, on a state that has just been opened, what the look at those instructions reads of the interpreter.
void LearnWhatQuestionsInstructionsRead(lua_State* state);

}  // namespace vantor
