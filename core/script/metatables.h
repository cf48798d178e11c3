// What a script's metatable may hold. The collector would run a finalizer in the middle of whatever the core is doing,
// and could pull the field from under it; a weak mode would let entries vanish whenever the collector happens to run,
// which depends on all that was allocated before: a room, which runs more scripts than its replay, would see other
// tables. So no metatable that a script sets keeps __gc or __mode, then or later.
#pragma once

#include <span>
#include <string_view>

struct lua_State;

namespace vantor {

// Whether the value at `index` is a string that is one of `names`.
bool IsNameAmong(lua_State* state, int index, std::span<const std::string_view> names);

// Removes __gc and __mode from the table at `metatable`, for a metatable that the core sets itself.
void DropCollectorFields(lua_State* state, int metatable);

// Wraps setmetatable, getmetatable and rawset. A table given as a metatable loses __gc and __mode, and a write of
// either into it later is dropped: its own metatable, which scripts never see, takes the writes of new fields, or, when
// the script gave it a metatable, a copy of that metatable does, made as it becomes a metatable's, whose __newindex
// sends the other writes where the script's would. getmetatable answers the script's table. The core's own weak
// tables are made without setmetatable. A host's question lends its own tables a metatable of the duel's unguarded.
void KeepMetatablesStrong(lua_State* state);

}  // namespace vantor
