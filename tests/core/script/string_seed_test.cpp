// Where Lua places a string key, which decides whether writing it grows a table, by the duel's seed alone.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "core/objects/duel.h"
#include "core/script/budget.h"
#include "tests/support/duel/table_with_a_hole.h"

namespace vantor {
namespace {

// The lengths of 64 tables with a hole, each keyed by texts of its own.
const std::string kLengths = std::string(kLengthOfATableWithAHole) + R"(
  local lengths = {}
  for trial = 1, 64 do lengths[trial] = LengthOfATableWithAHole(trial) end
  return table.concat(lengths, ' '))";

std::string LengthsInInterpreterOf(uint32_t seed) {
  ScriptBudget budget;
  lua_State* state = budget.NewState(seed);
  lua_sethook(state, nullptr, 0, 0);
  luaL_requiref(state, LUA_TABLIBNAME, luaopen_table, 1);
  lua_pop(state, 1);
  std::string lengths = luaL_dostring(state, kLengths.c_str()) == LUA_OK ? lua_tostring(state, -1) : "failed";
  lua_close(state);
  return lengths;
}

TEST(StringSeed, TablesKeyedByStringsGrowAlikeInEveryInterpreterOfOneDuel) {
  const std::string first = LengthsInInterpreterOf(7);
  EXPECT_NE(first.find('3'), std::string::npos) << first;  // Some tables grew at the new keys, and others did not.
  EXPECT_NE(first.find('8'), std::string::npos) << first;
  EXPECT_EQ(LengthsInInterpreterOf(7), first);
}

// The interpreter's generator is linear: from a draw or two a script finds the words it was seeded with, at a cost of a
// few thousand instructions. Were those words the duel's seed, it would know the seed of the hashes as well, and could
// choose string keys that all land in one place of a table, so that each look-up of such a key walks all of them.
TEST(StringSeed, TheWordsThatTheGeneratorWasSeededWithAreNotTheDuelsSeed) {
  constexpr char kSeededAgain[] = R"(
    local drawn = {math.random(0), math.random(0)}
    math.randomseed(...)
    return math.random(0) == drawn[1] or math.random(0) == drawn[2])";
  for (const uint32_t seed : {7u, 0u, 4'000'000'000u}) {
    DuelInstance duel(seed);
    lua_State* state = duel.script_host.main_state;
    ASSERT_EQ(luaL_loadstring(state, kSeededAgain), LUA_OK);
    lua_pushinteger(state, seed);
    ASSERT_EQ(lua_pcall(state, 1, 1, 0), LUA_OK) << lua_tostring(state, -1);
    EXPECT_FALSE(lua_toboolean(state, -1)) << seed;
    lua_pop(state, 1);
  }
}

}  // namespace
}  // namespace vantor
