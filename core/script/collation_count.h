// Lua orders two strings a piece at a time between their zero bytes, asking the C library to collate each pair of
// pieces, all within one instruction: two strings of tens of millions of zero bytes take a quarter of a second or more
// an ordering, and no look at the instructions meets every one of them. The collation is counted, and charged, where it
// happens instead.
#pragma once

#include <cstdint>

namespace vantor {

// The pairs of pieces that this thread's orderings have found alike so far, each of which Lua passed to go on to the
// next pair. An ordering of two ordinary strings that differ finds none.
int64_t CollatedAlikePieces();

// What a script's orderings are charged to as they collate.
class CollationCharges {
 public:
  // Another kCollatedBetweenCharges alike pieces have passed since the last charge, or another pair comes once a
  // charge was refused: answers whether the orderings may go on. Those of a call that may not answer at once, as
  // though their pieces differed, so that the ordering that spent the budget ends, and the instruction after it fails.
  virtual bool ChargeCollated() = 0;

 protected:
  ~CollationCharges() = default;
};
// Some fifty microseconds of collating: an ordering runs no longer than this past the budget.
inline constexpr int64_t kCollatedBetweenCharges = 4096;

// From now on, this thread's orderings collate byte by byte, as the "C" locale does whatever locale the program runs
// in, so that a duel orders its strings alike in a room and its replay; their alike pieces go to `charges` as they
// pass. With none, the C library collates as its locale says.
void ChargeCollationsTo(CollationCharges* charges);
// Whether the orderings on this thread go to these charges.
bool ChargesCollationsTo(const CollationCharges* charges);

}  // namespace vantor
