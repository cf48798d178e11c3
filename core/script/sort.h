// table.sort for scripts. Lua's own sort picks its pivot from the clock when a partition comes out lopsided, and it is
// not stable, so elements that compare equal could come out in another order in a replay than in its room.
#pragma once

struct lua_State;

namespace vantor {

// Replaces table.sort with a stable merge sort written in Lua, whose order depends on nothing but the elements and the
// comparison; the hook counts its work like any script's.
void SortStably(lua_State* state);

}  // namespace vantor
