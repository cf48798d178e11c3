// Charges for the work that the standard library does in C. No instruction hook fires there, so a single call such as
// table.move({}, 1, 1e15, 2) would otherwise run for ever on one instruction of the budget. Each function that can loop
// over its arguments is wrapped to charge the budget for the elements and bytes it will touch before it starts, or,
// where only its result shows them, for the bytes it made.
#pragma once

#include <cstdint>
#include <string_view>

struct lua_State;
using lua_CFunction = int (*)(lua_State*);

namespace vantor {

// What one element that a library function reads, moves or pushes counts for: a table access in C is about the time of
// ten instructions.
inline constexpr int64_t kScriptElementCost = 10;
// How many bytes of a string a library function scans, or how many empty repeats it makes, in the time of one
// instruction.
inline constexpr int64_t kScriptBytesPerInstruction = 4;
// What a call of a wrapped function counts for beyond its work, as does each step of an iterator that one makes: the
// call through the wrapper takes a hundred nanoseconds or more. A loop of cheap calls must run out of budget long
// before the clock ends it.
inline constexpr int64_t kLibraryCallCost = 50;
// One step of a pattern search takes about the time of an instruction.
inline constexpr int64_t kPatternStepCost = 1;
// gsub reads its replacement at each match, and handles each '%' escape of it on its own: about two instructions for
// each byte of the replacement.
inline constexpr int64_t kReplacementByteCost = 2;
// How many bytes of a string that it makes a library function writes in the time of one instruction. A long string is
// fresh memory, at about two nanoseconds a byte, and string.dump writes its bytes in small pieces.
inline constexpr int64_t kMadeBytesPerInstruction = 1;

// Wraps the functions of the opened standard libraries: base, string, utf8 and table, and of math the two that compare
// each of their arguments. The rest of the math library, and the arithmetic that the string library gives strings,
// does a fixed amount of work for each call once it has its numbers, and is charged only for the texts of numbers that
// it reads.
void BoundLibraryWork(lua_State* state);

// Compiles a chunk that the core loads itself, as lua_load does, charged for its worst case as load is. A refused
// chunk leaves a message naming it.
int LoadChunk(lua_State* state, std::string_view chunk, const char* name);

// The name under which the base library's functions are wrapped: they are globals.
inline constexpr char kBaseLibraryName[] = "_G";

// Puts `wrapper` in the place of a function of an opened library, the original as its first upvalue, and the
// `extra_upvalues` values on top of the stack, which it pops, after it. Raw accesses only, since nothing that opens the
// libraries runs inside a protected call.
void WrapLibraryFunction(lua_State* state, const char* library, const char* name, lua_CFunction wrapper,
                         int extra_upvalues = 0);

// For a wrapper: hands its arguments to the function that it stands in for, which is its first upvalue.
int CallOriginal(lua_State* state);

// Pushes a new table whose keys do not keep their values alive, for the core's own records of what scripts hold.
// Scripts cannot make one: see the note on weak modes in host.cpp.
void PushWeakKeyedTable(lua_State* state);

}  // namespace vantor
