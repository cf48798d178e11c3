// The references that a host's question takes, which a replay never takes, are freed when the question ends: the duel's
// next references must get the numbers and the registry's room that they get in its replay.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>
#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "core/objects/group.h"
#include "core/objects/script_host.h"
#include "core/script/budget.h"
#include "tests/support/duel/room_and_replay.h"

namespace vantor {
namespace {

// The numbers of the next `count` references, taken and given back in the reverse order.
std::vector<int> NextRefs(ScriptHost& host, int count) {
  const ScriptBudget::CoreAllocation core_allocation(host.budget);
  std::vector<int> refs;
  for (int taken = 0; taken < count; ++taken) {
    lua_pushboolean(host.main_state, 1);
    refs.push_back(luaL_ref(host.main_state, LUA_REGISTRYINDEX));
  }
  for (auto ref = refs.rbegin(); ref != refs.rend(); ++ref) luaL_unref(host.main_state, LUA_REGISTRYINDEX, *ref);
  return refs;
}

TEST(SteadyRefsOfARoom, TheDuelsNextReferencesAreTheSameWhetherTheHostAskedOrNot) {
  const auto shown = InReplayAndRoom([](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function(e) "
                                         "for i = 1, 40 do Group.CreateGroup() end  return 0 end})"));
    run.Start();
    run.Ask();
    const std::vector<int> refs = NextRefs(run.duel()->script_host, 8);
    EXPECT_TRUE(run.RunLua("KEPT = {}  for i = 1, 60 do KEPT[i] = Group.CreateGroup()  KEPT[i]:KeepAlive() end"));
    EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    return std::pair(refs, run.duel()->script_host.budget.held_with_core_bytes());
  });
  EXPECT_EQ(shown[0].first, shown[1].first);
  EXPECT_EQ(shown[0].second, shown[1].second);
}

// The host asks while a summon's event waits for answers, and only its question looks at the event's group: a value
// function that may not write, as a question's may not, takes it. The duel lets go of the group between the actions as
// it does in its replay, where nobody was given it, and the events of two actions after it take the same groups in
// both: had the question's look kept it until the turn ended, the room would hold one more.
TEST(SteadyRefsOfARoom, AnEventGroupThatOnlyAQuestionWasGivenGoesAsInTheReplay) {
  const auto shown = InReplayAndRoom([](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With(R"(
      Add(c, {code = EFC_UPDATE_ATTACK, value = function(e)
                if not pcall(function() WRITES = true end) then Duel.CheckEvent(EVC_SUMMON_SUCCESS, true) end
                return 0
              end})
      Add(c, {type = EFT_QUICK_OPTIONAL, code = EVC_FREE_CHAIN, range = ZONE_MONSTER, operation = function() end}))"));
    run.Hand(0, Monster(111));
    run.Start();
    run.Summon(111);
    run.Await(DMSG_PROMPT_CHAIN);
    run.Ask();
    run.PassAll();
    run.Resolve("for i = 1, 300 do Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, i) end");
    run.Resolve("for i = 1, 300 do Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, i) end");
    run.EndTurn();
    EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    return run.duel()->groups.size();
  });
  EXPECT_EQ(shown[0], shown[1]);
}

}  // namespace
}  // namespace vantor
