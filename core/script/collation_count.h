// Lua orders two strings a piece at a time between their zero bytes, asking the C library to collate each pair of
// pieces, all within one instruction: two strings of tens of millions of zero bytes, or two of a hundred megabytes that
// differ only at their ends, take a quarter of a second or more an ordering, and no look at the instructions meets
// every one of them. The collation is counted, and charged, where it happens instead.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace vantor {

// What this thread's orderings have collated so far: the pairs of pieces, each of which Lua asks for in a call of its
// own, and the bytes that they compared. An ordering of two ordinary strings collates one pair of pieces; one of two
// strings of zero bytes, a pair for each zero byte.
struct Collated {
  int64_t pieces = 0;
  int64_t bytes = 0;
};
Collated CollatedSoFar();

// What a script's orderings are charged to as they collate.
class CollationCharges {
 public:
  // Another kCollatedBetweenCharges pairs of pieces or kCollatedBytesBetweenCharges bytes have passed since the last
  // charge, or another step comes once a charge was refused: answers whether the orderings may go on. Those of a call
  // that may not answer at once, as though their pieces differed, so that the ordering that spent the budget ends, and
  // the instruction after it fails.
  virtual bool ChargeCollated() = 0;

 protected:
  ~CollationCharges() = default;
};
// Some tens of microseconds of collating each: an ordering runs no longer than this past the budget.
inline constexpr int64_t kCollatedBetweenCharges = 4096;
inline constexpr int64_t kCollatedBytesBetweenCharges = int64_t{1} << 18;
// A piece is compared this many bytes at a time, few enough to stay in the processor's nearest cache while its end is
// looked for and its bytes are compared.
inline constexpr size_t kCollatedStepBytes = size_t{8} << 10;

// From now on, this thread's orderings collate byte by byte, as the "C" locale does whatever locale the program runs
// in, so that a duel orders its strings alike in a room and its replay; what they collate goes to `charges` as it
// passes. With none, the C library collates as its locale says.
void ChargeCollationsTo(CollationCharges* charges);
// Whether the orderings on this thread go to these charges.
bool ChargesCollationsTo(const CollationCharges* charges);

// Whether the interpreter of `state` orders strings through the program's own strcoll, found by ordering two strings
// on it. Where its library is bound to the C library's own, nothing that its orderings collate is counted here, and
// they run in the C library's locale.
bool CountsCollationsOf(lua_State* state);

// Whether this is the process's first interpreter that CountsCollationsOf found uncounted. How the interpreter's
// library is bound is the same for every duel of the process, so that one line in the log says it for all of them.
bool FirstFoundUncounted();

// A test of a system whose interpreter does not call the program's strcoll has the program's hand every pair to the C
// library, uncounted, as if it were not there; the next interpreter found so is the first, as in a process of that
// system that has just begun.
void LeaveCollationsUncountedForTests(bool uncounted);

}  // namespace vantor
