// Lua orders two strings a piece at a time between their zero bytes, asking the C library to collate each pair of
// pieces, all within one instruction: two strings of tens of millions of zero bytes take half a second an ordering,
// and no look at the instructions meets every one of them. The collation is counted where it happens instead.
#pragma once

#include <cstdint>

namespace vantor {

// The pairs of pieces that this thread's orderings have found alike so far, each of which Lua passed to go on to the
// next pair. An ordering of two ordinary strings that differ finds none.
int64_t CollatedAlikePieces();

}  // namespace vantor
