// The groups that the core makes for events, links, operation infos and operations go when the core lets them go, and
// are used again once no record still points at them: a duel of loops that raise events holds no more of them at its
// eighth turn than at its second, and a record that outlives its group never finds another one in its place.
#include <string>
#include <vector>

#include "core/field/field.h"
#include "core/objects/duel.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

class EventGroups : public DuelTest {
 protected:
  void SetUp() override {
    Field(0, Monster(101));
    Field(0, Monster(102));
    Hand(0, Monster(103).With("Add(c, {code = EFC_EQUIP_LIMIT, value = 1})"));
    Hand(0, Monster(104));
    Hand(0, Monster(106).With(
                "Add(c, {type = EFT_AREA, code = EFC_SPSUMMON_GROUP_PROC, range = ZONE_HAND, value = SUMT_PENDULUM, "
                "operation = function() Note(\"summoned\") end})"));
  }

  // The duel's groups, live or deleted: each is an object that the process holds until the duel ends.
  size_t Groups() const { return duel()->groups.size(); }

  // Resolves `script` in the main phase of each of `turns` turns, both players', and answers the duel's groups after
  // each.
  std::vector<size_t> GroupsAfterTurnsOf(const std::string& script, int turns) {
    std::vector<size_t> groups;
    for (int turn = 0; turn < turns; ++turn) {
      Resolve(script);
      EXPECT_THAT(TakeScriptErrors(), IsEmpty());
      EndTurn();
      groups.push_back(Groups());
    }
    return groups;
  }
};

struct LoopCase {
  const char* name;
  const char* script;
};

class EventGroupsOfLoops : public EventGroups, public ::testing::WithParamInterface<LoopCase> {};

// Each case makes a thousand groups and more in each action. Before, every one of them stayed until the duel ended.
TEST_P(EventGroupsOfLoops, AreNoMoreAfterEightTurnsThanAfterTwo) {
  Start();
  const std::vector<size_t> groups = GroupsAfterTurnsOf(GetParam().script, 8);
  EXPECT_GT(groups[1], size_t{1000});  // The loops did make their groups.
  EXPECT_EQ(groups.back(), groups[1]) << ::testing::PrintToString(groups);
}

// The same loops, five times in one main phase. The groups that no script was given used to stay until the turn ended,
// counted against the cap while they stayed.
TEST_P(EventGroupsOfLoops, AreNoMoreAfterTheFifthActionOfATurnThanAfterTheSecond) {
  Start();
  std::vector<size_t> groups;
  for (int action = 0; action < 5; ++action) {
    Resolve(GetParam().script);
    groups.push_back(Groups());
  }
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_EQ(groups.back(), groups[1]) << ::testing::PrintToString(groups);
}

// The same loops, each in the one link of ten chains that follow each other within one action: the link runs its loop,
// asks a question and raises the event that starts the next chain. The window at a chain's end may still answer each
// event that the chain raised, so their groups stay until it closes; then those that no script was given go. They
// used to stay until the next action was offered, a loop's more at each chain, all counted against the cap.
TEST_P(EventGroupsOfLoops, AreNoMoreAtTheLastOfTenChainsOfAnActionThanAtTheSecond) {
  Field(0, Monster(107).With(std::string(R"(
    local chains = 0
    Add(c, {type = EFT_AREA | EFT_TRIGGER_FORCED, code = EVC_CUSTOM_BASE + 1, range = ZONE_MONSTER,
            operation = function(e, tp)
              )") + GetParam().script +
                             R"(
              Duel.SelectYesNo(tp, 0)
              chains = chains + 1
              if chains < 10 then Duel.RaiseEvent(c, EVC_CUSTOM_BASE + 1, nil, 0, tp, tp, 0) end
            end}))"));
  Start();
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE + 1, nil, 0, tp, tp, 0)");
  std::vector<size_t> groups;
  std::vector<size_t> counted;
  const ScriptBudget& budget = duel()->script_host.budget;
  for (PassAll(); Asked().type != DMSG_PROMPT_MAIN; PassAll()) {
    ASSERT_EQ(Asked().type, DMSG_PROMPT_YESNO);
    groups.push_back(Groups());
    counted.push_back(budget.held_with_core_bytes() - std::min(budget.heap_bytes(), budget.held_with_core_bytes()));
    No();
  }
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  ASSERT_THAT(groups, ::testing::SizeIs(10));
  // The group of the event that starts each chain, which its link was given, stays until the turn ends.
  const size_t given = groups.size() - 2;
  EXPECT_LE(groups.back(), groups[1] + given) << ::testing::PrintToString(groups);
  EXPECT_LE(counted.back(), counted[1] + given * (kEventMemory + kGroupMemory + kGroupMemberMemory))
      << ::testing::PrintToString(counted);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EventGroupsOfLoops,
    ::testing::Values(
        // Groups of events that a script raises, which the windows drop or let expire.
        LoopCase{"RaisedEvents",
                 "for i = 1, 2000 do Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, tp, tp, i) end"},
        // Single events with cards of their own, which were never let go at all.
        LoopCase{"Equips", "for i = 1, 200 do Duel.Equip(0, Find(103), Find(101 + i % 2)) end"},
        // The groups of the moves, and of the events they raise.
        LoopCase{"Moves",
                 "local c = Find(104) for i = 1, 300 do "
                 "Duel.SendtoDeck(c, nil, 0, WHY_EFFECT) Duel.SendtoHand(c, nil, WHY_EFFECT) end"},
        // A link's targets, and its operation info, set and taken back, and set again for the link to let go of.
        LoopCase{"LinkGroups",
                 "Duel.SetTargetCard(Find(102)) for i = 1, 2000 do "
                 "Duel.SetOperationInfo(0, CATEGORY_DESTROY, Find(101), 1, 0, 0) "
                 "Duel.SetOperationInfo(0, CATEGORY_DESTROY, nil, 0, 0, 0) end "
                 "Duel.SetOperationInfo(0, CATEGORY_TOHAND, Find(102), 1, 0, 0)"}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// Three monsters attack in one battle phase, and at each attack a card raises two thousand events. The groups that no
// script was given go between the attacks: they used to stay until the turn ended, two thousand more at each attack.
TEST_F(EventGroups, OfEventsRaisedAtEachAttackAreNoMoreAfterTheThirdThanAfterTheSecond) {
  Field(0, Monster(107).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_ATTACK_DECLARED, range = ZONE_MONSTER, operation = function()
              for i = 1, 2000 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, i) end
            end}))"));
  Start();
  std::vector<size_t> groups;
  for (const uint32_t attacker : {101, 102, 107}) {
    Attack(attacker);
    groups.push_back(Groups());
  }
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_GT(groups[0], size_t{2000});
  // The group of each attack's own event, which the card was given, stays until the turn ends.
  EXPECT_LE(groups.back(), groups[1] + 1) << ::testing::PrintToString(groups);
}

// A procedure that summons a group, here of no monster, once a turn: its group and the group that its operation
// fills each stayed until the duel ended.
TEST_F(EventGroups, AProcedureThatSummonsAGroupLeavesNoGroupsBehind) {
  Start();
  const std::vector<size_t> groups = GroupsAfterTurnsOf("Duel.SpecialSummonRule(0, Find(106))", 8);
  EXPECT_EQ(groups.back(), groups[1]) << ::testing::PrintToString(groups);
  EXPECT_THAT(debug_texts, ::testing::Each("summoned"));
  EXPECT_THAT(debug_texts, ::testing::SizeIs(8));
}

// A record that the core let the group of go before it: a copy of an event, whose group a script was given so that it
// stays until the turn ends, kept past two turns while loops made and let go of thousands of groups, finds its group
// deleted, never a group made since with its memory.
TEST_F(EventGroups, ARecordThatOutlivesItsGroupFindsItDeleted) {
  Field(0, Monster(105).With("Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + 1, "
                             "range = ZONE_MONSTER, operation = function() end})"));
  Start();
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE + 1, nil, 0, tp, tp, 0)");
  std::vector<RaisedEvent> kept;
  for (const EventList* events : {&duel()->field->flow.expired_events, &duel()->field->flow.new_events}) {
    for (const RaisedEvent& event : *events) {
      if (event.code == EVC_CUSTOM_BASE + 1) kept.push_back(event);
    }
  }
  ASSERT_THAT(kept, ::testing::SizeIs(1));
  const uint64_t serial = kept.front().cards->serial;
  GroupsAfterTurnsOf("for i = 1, 1000 do Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE, nil, 0, tp, tp, i) end", 3);
  EXPECT_TRUE(kept.front().cards->IsDeleted());
  EXPECT_EQ(kept.front().cards->serial, serial);
  EXPECT_TRUE(kept.front().cards->cards.empty());
}

// The same for a script's handle: the group of an event that a script kept in a global, read again after turns of
// loops that make and let go of thousands of groups, is dead, never a group made since with its memory.
TEST_F(EventGroups, AnEventGroupThatAScriptKeptIsDeadOnceLetGoOf) {
  Field(0, Monster(105).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + 1, range = ZONE_MONSTER,
            operation = function(e, tp, eg) Kept = eg Note(eg:GetCount(), eg:IsContains(Find(101))) end}))"));
  Start();
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE + 1, nil, 0, tp, tp, 0)");
  const std::string read =
      "local ok, count = pcall(function() return Kept:GetCount() end) "
      "Note(ok and count .. ' ' .. tostring(Kept:IsContains(Find(101))) .. ' ' .. tostring(Kept:IsContains(Find(102))) "
      "or 'dead')";
  Resolve(read);
  GroupsAfterTurnsOf("for i = 1, 1000 do Duel.RaiseEvent(Find(102), EVC_CUSTOM_BASE, nil, 0, tp, tp, i) end", 3);
  Resolve(read);
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre("1 true", "1 true false", "dead"));
}

// A battle that a script starts waits for the chain's end to destroy its losers. Another that a summon at that end
// starts takes over and destroys them at once, while the copy that resumes the first still points at their group:
// before, that copy came to a group made since with its memory, and took the second battle's monster off the field.
class BattleLosers : public DuelTest {};

TEST_F(BattleLosers, AreDestroyedOnceWhenAnotherBattleTakesOver) {
  Field(0, Monster(201, 2000));
  Field(1, Monster(301));
  Field(0, Monster(202, 500));
  Field(1, Monster(302, 0, 1000), FACE_UP_DEFENSE);
  Hand(0, Monster(106).With(
              "Add(c, {type = EFT_AREA, code = EFC_SPSUMMON_GROUP_PROC, range = ZONE_HAND, value = SUMT_PENDULUM, "
              "operation = function() Duel.CalculateDamage(Find(202), Find(302), true) end})"));
  Start();
  Resolve("Duel.SpecialSummonRule(0, Find(106)) Duel.CalculateDamage(Find(201), Find(301))");
  PassAll();
  EXPECT_THAT(Graveyard(1), ElementsAre(301));
  EXPECT_THAT(Monsters(1), ElementsAre(302));
}

}  // namespace
}  // namespace vantor
