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

// The room asks while the memory of forty temporary groups waits for use again, their calls having ended, and its value
// function makes its own groups of that memory, clearing the marks that those groups had been handed out, and gives it
// back as it ends. What the duel's scripts still reach is none of it: a kept group, and one that an operation waiting
// for a reply holds, read the same after the questions as in the replay, while a handle and a label that outlived their
// group find no group, even once the duel has used that memory again. The question has made no group beyond that
// memory.
TEST(SteadyRefsOfARoom, GroupsThatTheDuelsScriptsStillReachAreReadIntactAfterAQuestion) {
  const auto shown = InReplayAndRoom([](RoomOrReplay& run) {
    run.Field(0,
              Monster(101, 1900).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function(e) "
                                      "for i = 1, 40 do Duel.GetFieldGroup(0, ZONE_MONSTER, 0) end  return 0 end})"));
    run.Field(0, Monster(102));
    run.Start();
    run.Resolve(R"(
      STALE = Duel.GetFieldGroup(0, ZONE_MONSTER, 0)
      KEPT = Duel.GetFieldGroup(0, ZONE_MONSTER, 0)
      KEPT:KeepAlive()
      LABELLED = e
      e:SetLabelObject(STALE)
      for i = 1, 40 do Duel.GetFieldGroup(0, ZONE_MONSTER, 0) end)");
    run.PassAll();
    run.Ask();
    const size_t groups_after_question = run.duel()->groups.size();
    run.Resolve(R"(
      local g = Duel.GetFieldGroup(0, ZONE_MONSTER, 0)
      WAITING = g
      Duel.SelectYesNo(0, 0)
      READ = g:GetCount() .. ' ' .. tostring(WAITING == g) .. ' ' .. KEPT:GetCount())");
    run.Await(DMSG_PROMPT_YESNO);
    run.Ask();
    run.Yes();
    run.Ask();
    run.Resolve(
        "for i = 1, 45 do Duel.GetFieldGroup(0, ZONE_MONSTER, 0) end  LABEL = LABELLED:GetLabelObject() ~= nil");
    const std::string read = run.Eval("READ, KEPT:GetCount(), LABEL, pcall(function() return STALE:GetCount() end)");
    EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    return std::to_string(groups_after_question) + " " + read;
  });
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_THAT(shown[1], HasSubstr(" 2 true 2 2 false false "));
  EXPECT_THAT(shown[1], HasSubstr("deleted object"));
}

}  // namespace
}  // namespace vantor
