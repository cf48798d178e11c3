// Lua finds the length of a table with holes from a hint that the table keeps of where its border lies, and leaves the
// hint where it found the border; a read of a key past the hint moves it too: the border that the next length finds
// follows it. A host's question, which a replay never asks, leaves every hint as it found it, so that the duel's
// lengths are those of its replay.
#pragma once

namespace vantor {

// From the first to the last of these on a thread, the lengths found and the keys read there leave each table's hint,
// and its mark of whether the hint is the size of its array, as they were. A table's array does not change while its
// length is found or a key read, so the old hint stays true of it. They nest.
void BeginKeepingLengthHints();
void EndKeepingLengthHints();

}  // namespace vantor
