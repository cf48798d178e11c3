// What scripts draw from random numbers: math.random, and the core's shuffles and random picks. The interpreter's
// generator starts from the duel's seed, so that a duel and its replay draw alike, but two things would part them: a
// seed taken from the clock and an address, which math.randomseed() takes when it is given none, and a draw inside a
// host's query, which a room makes more often than its replay (see ScriptBudget::HostQuery). The course of the duel,
// the loads of scripts and the setting up of a puzzle included, draws as it likes.
#pragma once

struct lua_State;

namespace vantor {

// Wraps math.random and math.randomseed: a draw is refused inside a host's query, and a new seed must be given.
void KeepScriptRandomSteady(lua_State* state);

}  // namespace vantor
