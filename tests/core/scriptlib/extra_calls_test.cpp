// A host runs conditions and values as often as it likes: a room describes the field to its players after each move,
// and its replay does not. Whatever they could change there would make the replay part from its duel.
#include <algorithm>
#include <ranges>

#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "core/objects/group.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using ExtraCalls = DuelTest;

TEST_F(ExtraCalls, AValueCannotDrawFromTheDuelsRandomNumbers) {
  Field(0, Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() Extra()  return 100 end})"));
  Field(0, Monster(102));
  const char* const kCases[] = {
      "Duel.GetFieldGroup(0, ZONE_MONSTER, 0):RandomSelect(0, 1)",
      "Duel.ShuffleHand(0)",
      "Duel.ShuffleDeck(0)",
      "Duel.ShuffleExtra(0)",
      "Duel.ShuffleSetCard(Duel.GetFieldGroup(0, ZONE_MONSTER, 0))",
  };
  for (const char* lua : kCases) {
    RunLua(std::string("function Extra() ") + lua + " end");
    const std::mt19937 random = duel()->random;
    CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    EXPECT_TRUE(duel()->random == random) << lua;
    EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr("cannot change while the host asks"))) << lua;
  }
}

// Whatever a host's question would change stays as it was, and the script is told why; a group that goes with the
// call is the script's own, and the duel's own course may change all of it.
TEST_F(ExtraCalls, AHostsQuestionChangesNothingOfTheDuel) {
  Field(0, Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() Extra()  return 100 end})"));
  RunLua(R"(kept_group = Group.CreateGroup()
            kept_group:KeepAlive()
            kept_effect = Effect.GlobalEffect()
            loose_group = Group.CreateGroup()
            function Monster() return Duel.GetFieldCard(0, ZONE_MONSTER, 0) end)");
  const char* const kCases[] = {
      "Duel.SetLP(0, 1)",
      "Debug.ShowHint('a hint')",
      "kept_effect:SetLabel(7)",
      "kept_group:AddCard(Monster())",
      "loose_group:AddCard(Monster())",
      "Effect.CreateEffect(Monster())",
      "Monster():RegisterFlagEffect(1, 0, 0, 1)",
      "Monster():AssumeProperty(APROP_LEVEL, 12)",
      "Duel.RaiseEvent(Monster(), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)",
  };
  constexpr char kState[] =
      "Duel.GetLP(0), #kept_group, #loose_group, kept_effect:GetLabel(), Monster():GetFlagEffect(1)";
  const std::string before = Eval(kState);
  for (const char* lua : kCases) {
    RunLua(std::string("function Extra() ") + lua + " end");
    const size_t effects = duel()->effects.size();
    CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    EXPECT_EQ(Eval(kState), before) << lua;
    EXPECT_EQ(duel()->effects.size(), effects) << lua;
    EXPECT_THAT(duel()->message_buffer, testing::IsEmpty()) << lua;
    EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr("cannot change while the host asks"))) << lua;
  }

  RunLua("function Extra() Duel.GetFieldGroup(0, ZONE_MONSTER, 0):RemoveCard(Monster()) end");
  CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
  EXPECT_THAT(TakeScriptErrors(), testing::IsEmpty());
  Resolve("Duel.SetLP(0, 1) kept_effect:SetLabel(7) kept_group:AddCard(Monster())");
  EXPECT_EQ(Eval("Duel.GetLP(0), #kept_group, kept_effect:GetLabel()"), "1 1 7");
}

// pairs visits groups in the order they were made. Groups are made anew from those that calls gave up, and a host's
// extra calls change which those are.
TEST_F(ExtraCalls, GroupsComeInTheOrderTheyWereMadeWhateverAHostDescribed) {
  Field(0, Monster(101).With(
               "Add(c, {code = EFC_UPDATE_ATTACK, value = function() for i = 1, 4 do Group.CreateGroup() end  return 1 "
               "end})"));
  constexpr char kMakeTwo[] = R"(local first, second = Group.CreateGroup(), Group.CreateGroup()
                                 local seen = {}
                                 for _, name in pairs({[second] = 'second', [first] = 'first'}) do seen[#seen + 1] = name end
                                 Note(table.concat(seen, ' ')))";
  // The replay of the room never describes.
  for (const bool described : {false, true, false, false, true, true, false}) {
    if (described) CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    Resolve(kMakeTwo);
  }
  EXPECT_THAT(debug_texts, testing::Each("first second"));
}

// A group's text and a walk over its members go on in the duel's course as if the host had never asked.
TEST_F(ExtraCalls, AHostsQuestionLeavesTheNumbersOfGroupsAndTheirWalksAsTheyWere) {
  Field(0, Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() Extra() return 1 end})"));
  Field(0, Monster(102));
  RunLua(R"(walked = Duel.GetFieldGroup(0, ZONE_MONSTER, 0)
            walked:KeepAlive()
            function Extra() Group.CreateGroup() walked:GetFirst() walked:GetNext() walked:GetNext() end)");
  constexpr char kStart[] = "last = tonumber(tostring(Group.CreateGroup()):match('%d+')) walked:GetFirst()";
  constexpr char kGoOn[] = R"(local made = tonumber(tostring(Group.CreateGroup()):match('%d+'))
                              Note(made - last, walked:GetNext() ~= nil))";
  for (const bool described : {false, true}) {
    Resolve(kStart);
    if (described) CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    Resolve(kGoOn);
  }
  EXPECT_THAT(TakeScriptErrors(), testing::IsEmpty());
  ASSERT_EQ(debug_texts.size(), 2U);
  EXPECT_THAT(debug_texts[0], testing::EndsWith(" true"));
  EXPECT_EQ(debug_texts[1], debug_texts[0]) << "the host asked in the second round";
}

// While an operation waits for its player, its groups are the duel's; the query's own go when it ends. A question can
// hand its group to nothing that the duel keeps, so the core's own list tells whether it went.
TEST_F(ExtraCalls, AHostsQuestionWhileAnOperationWaitsLeavesTheOperationsGroupsAlone) {
  Field(0, Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() Extra() return 1 end})"));
  Field(0, Monster(102));
  RunLua(R"(function Extra()
              local made = Group.CreateGroup()
              waiting:GetFirst()
              waiting:GetNext()
              waiting:GetNext()
              waiting:Clear()
            end)");
  Resolve(R"(waiting = Duel.GetFieldGroup(0, ZONE_MONSTER, 0)
             waiting:GetFirst()
             Duel.SelectYesNo(0, 0)
             Note(#waiting, waiting:GetNext() ~= nil))");
  CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr("cannot change while the host asks")));
  const auto questions = [](const auto& group) { return group->made_in_host_query; };
  EXPECT_TRUE(std::ranges::any_of(duel()->groups, questions));
  EXPECT_TRUE(std::ranges::all_of(duel()->groups | std::views::filter(questions),
                                  [](const auto& group) { return group->IsDeleted(); }));
  Yes();
  EXPECT_THAT(debug_texts, ElementsAre("2 true"));
}

}  // namespace
}  // namespace vantor
