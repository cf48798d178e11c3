// What scripts see of the collector. When it runs depends on everything allocated before, and a room runs more scripts
// than its replay (its refreshes evaluate value functions that a replay never calls), so no answer that a script gets
// may tell how much is allocated or how far a collection has come.
#pragma once

struct lua_State;

namespace vantor {

// Wraps collectgarbage, over the wrapper that charges for its work: "count" answers 0 and "step" answers that no
// cycle ended. Collecting, stopping and restarting do what they did, since their answers do not depend on the heap.
void HideCollectorState(lua_State* state);

}  // namespace vantor
