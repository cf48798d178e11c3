// Which instruction a thread runs next when its count hook comes, to tell a join of values into a string. Joining a
// number makes it into text first, which takes the time of tens of instructions, and when the text has been made before
// Lua finds its string interned and allocates nothing: neither the hook nor the allocator would see the work. The hook
// comes at intervals that vary, so that it meets every instruction of a loop in turn, and a join that it meets is
// charged for all the joins that the interval stands for: a loop that joins at every turn pays for its joins, in every
// run of the duel alike, since where the hook comes depends on nothing but the instructions counted.
//
// Calling a function of a script, and returning from it, takes the time of several instructions as well, and neither
// passes the hook: a loop of calls, of the metamethods that an index or a comparison calls, or of protected calls,
// would run several times longer than its count. Every such call ends in one instruction, its return, or in a tail
// call: a look that meets one is charged for the calls that the interval stands for, in the same way.
//
// A few instructions do work that grows with their operands, and allocate nothing: comparing two long strings that are
// equal, or ordering two, reads both over their common length, and so does a table's lookup of a long string key; a
// list of values passed on, returned or gathered from a function's extra arguments is copied a value at a time. The
// look reads the operands of such an instruction where the thread keeps them, in its registers and its extra
// arguments, and tells the bytes that it compares and the values that it copies. An ordering compares the pieces
// between the zero bytes of its strings one by one, each at the cost of a call: the look tells those as well.
//
// A lookup of a key that a table lacks goes on to its metatable's __index, or __newindex for an assignment, where that
// is a table, and on through a chain of them up to two thousand long, in one instruction. The look follows the chain
// of the table that the instruction starts in, raw as Lua does, and tells the tables that it may pass through.
//
// A method's lookup compares its name with the table's key of the same length, as a lookup of a long string key does,
// and the name may be a constant of the function, which the look reads where the function keeps it.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_Debug;
struct lua_State;

namespace vantor {

class JoinedValues {
 public:
  // Finds where a call's record keeps its next instruction, by running a small chunk on a state that has just been
  // opened and watching each instruction. The state's hook is left unset.
  static JoinedValues Find(lua_State* state);

  // What the instruction that the thread runs next, as `record` of a count hook on `state` says, does beyond an
  // instruction's work: nothing more, where the record's layout could not be found, and no bytes or values where the
  // operations that compare and copy were not found where the probe looked for them.
  struct Work {
    bool join = false;
    bool call_end = false;
    int64_t compared_bytes = 0;
    int64_t collated_pieces = 0;  // Of an ordering: the pieces between the zero bytes that it compares one by one.
    int64_t converted_bytes = 0;  // Of a numeric for: the texts that it reads as its numbers.
    int64_t copied_values = 0;
    int64_t chained_tables = 0;
  };
  //
  // In a watchful call, an ordering of strings with zero bytes a few instructions before or after the next one is
  // charged as if the look met it: each such ordering may take tens of milliseconds, and a look that meets only the
  // ordering itself lets dozens of them by first. No honest script orders strings with zero bytes.
  //
  // Where the orderings are `counted` as they collate (see CountsCollationsOf), an ordering is no work beyond its
  // instruction here: its bytes and pieces are charged once, by what it collated.
  Work NextWork(lua_State* state, const lua_Debug* record, bool watchful, bool counted) const;

  // A test that means to reach the clock has the looks of every duel leave a method's name unread, so that a loop of
  // lookups of a long name runs on until the clock ends it, as no loop of a duel's may.
  static void LeaveConstantsUnreadForTests(bool unread);

 private:
  static constexpr ptrdiff_t kNotFound = -1;

  ptrdiff_t next_instruction_at_ = kNotFound;  // In the record of the running call.
  bool reads_operands_ = false;                // The probe found each operation that compares or copies as numbered.
  bool reads_constants_ = false;               // It read the probe's method name among its function's constants.
};

}  // namespace vantor
