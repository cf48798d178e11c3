// math.random and math.randomseed as a duel's scripts may use them.
#include "core/script/random.h"

#include <lua.hpp>

#include "core/script/budget.h"
#include "core/script/library_bounds.h"

namespace vantor {
namespace {

// A draw changes the duel's generator: it is refused inside a host's query.
int SteadyRandom(lua_State* state) {
  CheckDuelMayChange(state);
  return CallOriginal(state);
}

// Without a seed Lua takes one from the clock and an address, which no replay could take again.
int GivenSeed(lua_State* state) {
  luaL_checkinteger(state, 1);
  return SteadyRandom(state);
}

// Spreads every bit of a word over all of them.
uint64_t Spread(uint64_t word) {
  word += 0x9E3779B97F4A7C15u;
  word = (word ^ (word >> 30)) * 0xBF58476D1CE4E5B9u;
  word = (word ^ (word >> 27)) * 0x94D049BB133111EBu;
  return word ^ (word >> 31);
}

}  // namespace

uint64_t SeedFor(uint32_t seed, uint32_t use) {
  const uint64_t given = uint64_t{use} << 32 | seed;
  // Spread alone could be undone step by step; with what it was given added back, it cannot.
  return Spread(Spread(given)) ^ given;
}

void KeepScriptRandomSteady(lua_State* state) {
  WrapLibraryFunction(state, LUA_MATHLIBNAME, "random", SteadyRandom);
  WrapLibraryFunction(state, LUA_MATHLIBNAME, "randomseed", GivenSeed);
}

}  // namespace vantor
