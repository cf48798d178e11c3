// What scripts see of the collector. When it runs depends on everything allocated before, and a room runs more scripts
// than its replay (its refreshes evaluate value functions that a replay never calls), so no answer that a script gets
// may tell how much is allocated or how far a collection has come.
#pragma once

struct lua_State;

namespace vantor {

// Wraps collectgarbage, over the wrapper that charges for its work, so that no option reaches the collector: "count"
// answers 0, "step" that no cycle ended, "isrunning" true, and the rest as if nothing had changed.
void HideCollectorState(lua_State* state);

}  // namespace vantor
