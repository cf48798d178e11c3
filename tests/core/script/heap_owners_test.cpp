// What each card or file holds of the heap decides who is silenced when it is full: it must be the same in a room and
// in its replay, whose collectors free the dead at other moments.
#include <lua.hpp>

#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

class HeapHoldings : public DuelTest {
 protected:
  static constexpr int kSpareRecordsFreed = 8;

  // What the stage card, whose operation Resolve runs, holds once the dead are freed.
  size_t HeldByTheStage() {
    lua_gc(duel()->script_host.main_state, LUA_GCCOLLECT);
    return duel()->script_host.budget.held_by({.code = kStageCode});
  }

  // What keeping texts that another script made first, and left as garbage, adds to the stage card's holding: with the
  // garbage freed first, or still in the heap.
  size_t KeepingTextsMadeBefore(const std::string& prefix, bool collect_between) {
    const size_t before = HeldByTheStage();
    lua_State* state = duel()->script_host.main_state;
    lua_gc(state, collect_between ? LUA_GCRESTART : LUA_GCSTOP);
    RunLua("for i = 1, 5000 do local _ = '" + prefix + "' .. i end");
    if (collect_between) lua_gc(state, LUA_GCCOLLECT);
    Resolve("KEPT_" + prefix + " = {}  for i = 1, 5000 do KEPT_" + prefix + "[i] = '" + prefix + "' .. i end");
    lua_gc(state, LUA_GCRESTART);
    return HeldByTheStage() - before;
  }
};

// A short string is shared by all who make its text: whether keeping one allocates depends on whether the collector
// freed its twin, but whose it is does not.
TEST_F(HeapHoldings, AKeptTextIsCountedAlikeWhateverTheCollectorFreed) {
  // The globals table has room for both lists before either is kept: its growth would be the stage card's.
  RunLua("KEPT_x, KEPT_y = false, false");
  Resolve("");
  EXPECT_EQ(KeepingTextsMadeBefore("x", /*collect_between=*/true), KeepingTextsMadeBefore("y", false));
}

// What the cap counts, once the dead are freed, is what the duel holds: the host's questions, which a replay never
// asks, leave nothing behind that it counts, not even the room that their texts took in Lua's table of strings.
TEST_F(HeapHoldings, TheHostsQuestionsLeaveNothingThatTheCapCounts) {
  Field(0, Monster(101).With(R"(
    Add(c, {code = EFC_UPDATE_ATTACK, value = function(e, c)
              if not asked then return 0 end
              local t = {}  for i = 1, 5000 do t[i] = 'q' .. i .. '.' .. c:GetCode() end  return 0
            end}))"));
  Start();
  RunLua("asked = true");
  // Each collection frees half of the call records to spare, which follow the collector too.
  const auto counted = [this](int collections) {
    for (int collection = 0; collection < collections; ++collection) {
      lua_gc(duel()->script_host.main_state, LUA_GCCOLLECT);
    }
    return duel()->script_host.budget.heap_bytes();
  };
  const size_t before = counted(kSpareRecordsFreed);
  CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  EXPECT_EQ(counted(1), before);
}

}  // namespace
}  // namespace vantor
