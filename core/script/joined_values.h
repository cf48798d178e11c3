// Which instruction a thread runs next when its count hook comes, to tell a join of values into a string. Joining a
// number makes it into text first, which takes the time of tens of instructions, and when the text has been made before
// Lua finds its string interned and allocates nothing: neither the hook nor the allocator would see the work. The hook
// comes at intervals that vary, so that it meets every instruction of a loop in turn, and a join that it meets is
// charged for all the joins that the interval stands for: a loop that joins at every turn pays for its joins, in every
// run of the duel alike, since where the hook comes depends on nothing but the instructions counted.
#pragma once

#include <cstddef>

struct lua_Debug;
struct lua_State;

namespace vantor {

class JoinedValues {
 public:
  // Finds where a call's record keeps its next instruction, by running a small chunk on a state that has just been
  // opened and watching each instruction. The state's hook is left unset.
  static JoinedValues Find(lua_State* state);

  // Whether the instruction that the thread runs next, as `record` of a count hook says, joins values into a string.
  // Never, where the record's layout could not be found.
  bool JoinsNext(const lua_Debug* record) const;

 private:
  static constexpr ptrdiff_t kNotFound = -1;

  ptrdiff_t next_instruction_at_ = kNotFound;  // In the record of the running call.
};

}  // namespace vantor
