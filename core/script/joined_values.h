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

  // What the instruction that the thread runs next, as `record` of a count hook says, does beyond an instruction's
  // work: nothing more, where the record's layout could not be found.
  enum class Work : uint8_t { kPlain, kJoin, kCallEnd };
  Work NextWork(const lua_Debug* record) const;

 private:
  static constexpr ptrdiff_t kNotFound = -1;

  ptrdiff_t next_instruction_at_ = kNotFound;  // In the record of the running call.
};

}  // namespace vantor
