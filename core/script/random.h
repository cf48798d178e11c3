// What scripts draw from random numbers: math.random, and the core's shuffles and random picks. The interpreter's
// generator starts from the duel's seed, so that a duel and its replay draw alike, but two things would part them: a
// seed taken from the clock and an address, which math.randomseed() takes when it is given none, and a draw inside a
// host's query, which a room makes more often than its replay (see ScriptBudget::HostQuery). The course of the duel,
// the loads of scripts and the setting up of a puzzle included, draws as it likes.
#pragma once

#include <cstdint>

struct lua_State;

namespace vantor {

// Wraps math.random and math.randomseed: a draw is refused inside a host's query, and a new seed must be given.
void KeepScriptRandomSteady(lua_State* state);

// What the duel's seed gives for one of its uses, `use`. A script that sees the outcome of one use (the interpreter's
// generator is linear: a draw or two tell the words it was seeded with) learns neither the seed nor what another use
// was given, but by trying every seed, which no budget allows; so the seed of the hashes by which Lua places strings
// stays unknown to the scripts that could choose keys that all land in one place.
uint64_t SeedFor(uint32_t seed, uint32_t use);

// The uses of the duel's seed.
inline constexpr uint32_t kRandomSeedFirstUse = 1;
inline constexpr uint32_t kRandomSeedSecondUse = 2;
inline constexpr uint32_t kStringHashSeedUse = 3;

}  // namespace vantor
