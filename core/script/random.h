// What scripts draw from math.random. The interpreter's generator starts from the duel's seed, so that a duel and its
// replay draw alike, but two things would part them: a seed taken from the clock and an address, which
// math.randomseed() takes when it is given none, and a draw inside a condition or a value, which a room runs more often
// than its replay.
#pragma once

struct lua_State;

namespace vantor {

// Wraps math.random and math.randomseed: a draw is refused inside a plain call, and a new seed must be given.
void KeepScriptRandomSteady(lua_State* state);

}  // namespace vantor
