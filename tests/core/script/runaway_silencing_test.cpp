// A bound stops the function that ran away and no other: the duel calls it no more, and every other script goes on, in
// the same action and in the host's questions.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <ranges>
#include <string>
#include <vector>

#include <lua.hpp>

#include "common/byte_reader.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "core/objects/effect.h"
#include "core/script/library_bounds.h"
#include "tests/support/duel/duel_test.h"
#include "tests/support/duel/test_clock.h"

namespace vantor {
namespace {

// The fields of a card's effect that applies to both players from its monster zone.
constexpr char kReachingBothPlayers[] =
    "type = EFT_AREA, range = ZONE_MONSTER, property = EFP_TARGETS_PLAYERS, target_range = {1, 1}, ";

// Each test has an honest card's standby effect note "honest" beside the runaway.
class HonestBeside : public DuelTest {
 protected:
  // The honest effect ran in this turn and runs again in the next, with nothing more in the log: each time it notes
  // `note`, which is "honest" unless the test has it note what it found.
  void ExpectTheHonestEffectInThisTurnAndTheNext(const std::string& note = "honest") {
    EXPECT_THAT(debug_texts, ElementsAre(note));
    debug_texts.clear();
    EndTurn();
    EXPECT_THAT(TakeScriptErrors(), IsEmpty());
    EXPECT_THAT(debug_texts, ElementsAre(note));
  }
  // How many of a card's lasting effects the walks still meet.
  int LastingEffectsWalked(uint32_t card_code) {
    int walked = 0;
    for (const DuelEffect* effect : duel()->field->effects_by_kind.Find(EffectKind::kPassive)) {
      walked += effect->GetHandler()->profile.code == card_code;
    }
    return walked;
  }
};

using RunawaySilencing = HonestBeside;

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::StartsWith;

constexpr char kNoMore[] = "the duel calls this function no more";
// Of a card or file silenced as a whole.
constexpr char kNoMoreOfTheScript[] = "the duel calls this script no more";
constexpr char kNoMoreInQuestionsOfTheScript[] = "the host's questions call this script no more";
// Looking up a method whose name is a long string compares the name with the table's key of the same text, another
// string: while a test leaves method names unread (see UnreadMethodNames), only the clock ends a long loop of these.
constexpr char kLongLookups[] =
    "local name = ('x'):rep(5e5)  KEYED = {[name] = function() end}  "
    "LOOKUPS = load('local t, turns = ... for _ = 1, turns do t:' .. name .. '() end')";
constexpr char kNoMoreInQuestions[] = "the host's questions call this function no more";
// Of a function that a bound of the questions silenced outside its own call.
constexpr char kNoMoreInQuestionsForOne[] = "the host's questions call it no more";

// A standby effect of the card's, run by the duel's own course.
std::string AtStandby(const std::string& operation) {
  return "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER, "
         "operation = function() " +
         operation + " end})\n";
}

// A card's script: an effect of the given fields, and `clones` clones of it.
std::string WithClones(const std::string& fields, int64_t clones) {
  return "local e = Add(c, {" + fields + "})  for i = 1, " + std::to_string(clones) +
         " do c:RegisterEffect(e:Clone()) end";
}

// Standby effects of the card's that do `lua` `times` times in all, in calls of fifty each: a call that yields more
// often than that in an action's overtime, as every raise and payment does, is a runaway there (see
// kScriptOvertimeOwnCallBudget).
std::string AtStandbyInCallsOfFifty(const std::string& lua, int times) {
  return "for k = 1, " + std::to_string(times / 50) + " do\n" + AtStandby("for i = 1, 50 do " + lua + " end") + "end\n";
}

struct Runaway {
  const char* lua;
  int clones;
  const char* error;
};

std::ostream& operator<<(std::ostream& out, const Runaway& runaway) { return out << runaway.lua; }

class RunawaysOfAnAction : public HonestBeside, public ::testing::WithParamInterface<Runaway> {};

// What each of these spends, the clones of one effect altogether, trips a bound; the honest effect registered after
// them in the same standby phase still runs, and the runaway is named once.
TEST_P(RunawaysOfAnAction, AreSilencedAndTheRestOfTheActionGoesOn) {
  const Runaway& runaway = GetParam();
  Field(0, Monster(101).With("for i = 1, " + std::to_string(runaway.clones) + " do\n" + AtStandby(runaway.lua) +
                             "end\n" + AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(),
              ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(runaway.error), HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RunawaysOfAnAction,
    ::testing::Values(Runaway{"while true do end", 1, "the script ran too long"},
                      Runaway{"local s = ('x'):rep(1024)  while true do Debug.ShowHint(s) end", 1,
                              "wrote more than the screens can show"},
                      // Sixty clones of one effect are one function, which spends the action's budget together: it is
                      // silenced, and the rest of the action runs on in its overtime.
                      Runaway{"for i = 1, 3e6 do end", 60, "the scripts of this action ran too long"},
                      Runaway{"for i = 1, 600 do Debug.ShowHint('x') end", 60, "wrote more than the screens can show"},
                      Runaway{"for i = 1, 1000 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end", 60,
                              "raised more events"},
                      // A pile of 4,600 cards added, destroyed and banished again in one call: by then each card has
                      // written three messages and raised seven events, and the call's bound of events comes first.
                      Runaway{"local g = Group.CreateGroup()  for i = 1, 4600 do "
                              "g:AddCard(Debug.AddCard(101, 0, 0, ZONE_BANISHED, 0, FACE_UP)) end  "
                              "while true do Duel.Destroy(g, WHY_EFFECT)  Duel.Remove(g, FACE_UP, WHY_EFFECT) end",
                              1, "the script raised more events"}));

struct SpreadLoop {
  int functions;
  const char* body;      // Of each function's loop.
  int64_t instructions;  // What each function spends, at the least.
};

std::ostream& operator<<(std::ostream& out, const SpreadLoop& loop) {
  return out << loop.functions << " functions of " << loop.body;
}

class ALoopSpreadOverFunctions : public HonestBeside, public ::testing::WithParamInterface<SpreadLoop> {};

// A card that spreads its loop over many functions of its own, each written apart, so that none is a clone of another,
// is silenced as a whole once they have spent the action together, with no more of them begun than the action's budget
// and its overtime hold: an honest card of the same standby phase still runs, in this turn and the next.
TEST_P(ALoopSpreadOverFunctions, SilencesItsCardAlone) {
  const SpreadLoop& loop = GetParam();
  std::string many;
  for (int function = 0; function < loop.functions; ++function) {
    many += AtStandby("begun = (begun or 0) + 1  local k = " + std::to_string(function) + " for i = 1, " + loop.body +
                      " end");
  }
  Field(0, Monster(101).With(many));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(StartsWith("c101: "))));
  constexpr int64_t kMostRun = kScriptMostActionInstructions;
  EXPECT_LE(std::stoll(Eval("begun")), kMostRun / loop.instructions + 1);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ALoopSpreadOverFunctions,
    ::testing::Values(SpreadLoop{140, "1.1e6 do", 1'100'000},               // each under a sixty-fourth of the budget
                      SpreadLoop{70, "2.2e6 do local _ = k", 4'400'000}));  // each over it, more than a budget in all

class AHeavyRunawayBeside : public HonestBeside, public ::testing::WithParamInterface<bool> {};

// One function of a card's, cloned in five effects, spends the action's budget; an honest card of the same standby
// phase spends a little over the least that offends, by one function cloned in eight effects, each within what a call
// may spend of its own in the overtime, before the runaway or in the overtime after it. The runaway, which spent
// hundreds of times as much, is the one silenced: the honest card goes on, in this turn and the next.
TEST_P(AHeavyRunawayBeside, SilencesTheRunawayAndNotTheCardThatSpentALittleOverTheLeast) {
  const std::string heavy = "for i = 1, 5 do\n" + AtStandby("for i = 1, 4e7 do end") + "end\n";
  constexpr int kHonestCalls = 8;
  constexpr int64_t kHonestSpends = (kScriptOffenderInstructions + 100'000) / kHonestCalls;
  static_assert(kHonestSpends < kScriptOvertimeOwnCallBudget);
  const std::string honest = "for i = 1, " + std::to_string(kHonestCalls) + " do\n" +
                             AtStandby("for i = 1, " + std::to_string(kHonestSpends) + " do end") + "end\n" +
                             AtStandby("Note('honest')");
  const bool honest_first = GetParam();
  Field(0, Monster(honest_first ? 102 : 101).With(honest_first ? honest : heavy));
  Field(0, Monster(honest_first ? 101 : 102).With(honest_first ? heavy : honest));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(Scripts, AHeavyRunawayBeside, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "HonestFirst" : "HonestInTheOvertime");
});

// In the graveyard, so that many cards of distinct codes run at one standby phase.
std::string InGraveyardAtStandby(const std::string& operation) {
  return "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_GRAVE, "
         "operation = function() " +
         operation + " end})\n";
}

struct ManyCards {
  int cards;
  const char* lua;  // Of each card's standby effect.
};

std::ostream& operator<<(std::ostream& out, const ManyCards& many) {
  return out << many.cards << " cards of " << many.lua;
}

class ManyHostileCards : public HonestBeside, public ::testing::WithParamInterface<ManyCards> {};

// Many cards of distinct codes spend the action's budget together, each far more than an honest card spends in an
// action but less than any one of them would be silenced for alone: they are silenced, and an honest card that comes
// after them in the same standby phase still runs, in this turn and the next.
TEST_P(ManyHostileCards, AreSilencedAndTheHonestCardAfterThemRuns) {
  const ManyCards& many = GetParam();
  constexpr uint32_t kFirstHostile = 1001;
  for (int card = 0; card < many.cards; ++card) {
    Put(0, Monster(kFirstHostile + card).With(InGraveyardAtStandby(many.lua)), ZONE_GRAVE);
  }
  Put(0, Monster(102).With(InGraveyardAtStandby("Note('honest')")), ZONE_GRAVE);
  Start();
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(StartsWith("c1"))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ManyHostileCards,
    ::testing::Values(ManyCards{100, "for i = 1, 2.3e6 do end"},  // each just under a sixty-fourth of the budget
                      ManyCards{40, "while true do end"}));       // each a runaway of a whole call

// Hundreds of cards of distinct scripts in the graveyard, from 5001 on, that each run away at the standby phase, and
// an honest card beside them.
class RunawaysInTheGraveyard : public HonestBeside {
 protected:
  static constexpr uint32_t kFirstRunaway = 5001;

  void PutRunaways(int count, const std::string& lua) {
    for (int card = 0; card < count; ++card) {
      Put(0, Monster(kFirstRunaway + card).With(InGraveyardAtStandby(lua)), ZONE_GRAVE);
    }
  }
  // How many of the first `count` runaways a line of `errors` begins by naming.
  static int RunawaysNamed(const Texts& errors, int count) {
    int named = 0;
    for (int card = 0; card < count; ++card) {
      named += std::ranges::any_of(errors, [&](const std::string& line) {
        return line.starts_with("c" + std::to_string(kFirstRunaway + card) + ": ");
      });
    }
    return named;
  }
  void ExpectTheActionWithinItsOvertime() {
    EXPECT_LE(duel()->script_host.budget.largest_action(), kScriptMostActionInstructions);
  }
};

// A thousand cards that each write more than a call may cost little each: the action's budget goes to the overtime only
// once their calls have spent a call's budget together, and every one of them is silenced within the action's whole,
// and the honest card after them still runs.
TEST_F(RunawaysInTheGraveyard, AThousandCardsThatEachWriteTooMuchLeaveTheHonestCardAfterThemItsRun) {
  const int kRunaways = 1000;
  PutRunaways(kRunaways, "local s = ('x'):rep(1024)  while true do Debug.ShowHint(s) end");
  Put(0, Monster(102).With(InGraveyardAtStandby("Note('honest')")), ZONE_GRAVE);
  Start();
  const Texts errors = TakeScriptErrors();
  EXPECT_EQ(RunawaysNamed(errors, kRunaways), kRunaways);
  EXPECT_THAT(errors, Each(AllOf(Not(StartsWith("c1")), HasSubstr(kNoMore))));
  ExpectTheActionWithinItsOvertime();
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
}

struct HonestAmongRunaways {
  const char* name;
  std::string runaway;  // Of each runaway's standby effect.
  std::string lua;      // Of the honest card's standby effect, which notes "honest".
  // A read of a card's attack costs its reader the more of its own, the more cards are laid: the rows that read over
  // and over come near what a call may spend of its own past about four hundred runaways.
  int runaways = 1000;
};

std::ostream& operator<<(std::ostream& out, const HonestAmongRunaways& honest) { return out << honest.name; }

class HundredsOfRunaways : public RunawaysInTheGraveyard, public ::testing::WithParamInterface<HonestAmongRunaways> {};

// A thousand cards of distinct scripts in the graveyard (four hundred where the honest card reads over and over) each
// run a loop at the standby phase, as a puzzle may lay
// them: a plain loop, or one of library calls whose work in C is most of what it spends. The first spends its call's
// budget, which gives the rest of the action's to the overtime, and each of the rest is stopped there by what a call
// may spend of its own. Every one of them is named and silenced, the action spends no more than its budget and
// overtime, and the honest card after them runs its effect, in this turn and the next: one that only notes, and ones
// that read a value of another card's over and over, which spends more than a call may spend of its own in the
// overtime, but no more of its own than half of it.
TEST_P(HundredsOfRunaways, LeaveTheHonestCardAfterThemItsRun) {
  const int kRunaways = GetParam().runaways;
  PutRunaways(kRunaways, GetParam().runaway);
  Field(0, Monster(103).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() for i = 1, 2e4 do end return 0 "
                             "end})"));
  Field(0, Monster(104).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() Find(103):GetAttack() return 0 "
                             "end})"));
  Field(0, Monster(105).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() local g = Group.FromCards(c)  "
                             "for i = 1, 300 do g:Filter(function() return true end, nil) end  return 0 end})"));
  Put(0, Monster(102).With(InGraveyardAtStandby(GetParam().lua)), ZONE_GRAVE);
  Start();
  const Texts errors = TakeScriptErrors();
  EXPECT_EQ(RunawaysNamed(errors, kRunaways), kRunaways);
  EXPECT_THAT(errors, Each(AllOf(Not(StartsWith("c1")), HasSubstr(kNoMore))));
  ExpectTheActionWithinItsOvertime();
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

constexpr char kPlainLoop[] = "while true do end";

INSTANTIATE_TEST_SUITE_P(
    Scripts, HundredsOfRunaways,
    ::testing::Values(
        HonestAmongRunaways{"Noting", kPlainLoop, "Note('honest')"},
        HonestAmongRunaways{"ReadingAHeavyValue", kPlainLoop,
                            "local read, sum = Find(103), 0  for k = 1, " +
                                std::to_string(2 * kScriptOvertimeOwnCallBudget / 20'000) +
                                " do sum = sum + read:GetAttack() end  for i = 1, " +
                                std::to_string(kScriptOvertimeOwnCallBudget / 2) + " do end  Note('honest')",
                            400},
        // What the value read spends on its own reads, more than a call may spend of its own in the overtime, is no
        // more the honest reader's own than the value's instructions are.
        HonestAmongRunaways{"ReadingAValueThatReadsAnother", kPlainLoop,
                            "local read = Find(104)  for k = 1, " +
                                std::to_string(kScriptOvertimeOwnCallBudget / 20'000 + 1) +
                                " do read:GetAttack() end  Note('honest')",
                            400},
        // A check of its materials as heavy as the heaviest honest one, after reading a value of another card's
        // that gives filters of its own hundreds of times: those count for the value, and the reader's first few
        // filters are left out of its own as ever.
        HonestAmongRunaways{
            "CheckingItsMaterialsAfterAValueThatFilters", kPlainLoop,
            "Duel.GetFieldCard(0, ZONE_MONSTER, 2):GetAttack()  local g = Group.FromCards(c)  for k = 1, 77 do "
            "g:Filter(function() for i = 1, 1500 do end return true end, nil) end  "
            "for i = 1, 36000 do end  Note('honest')"},
        // The messages that a hint writes, and the cards that a group of the graveyard takes up, are
        // the looping call's own work.
        HonestAmongRunaways{"NotingAfterHints", "while true do Duel.Hint(HINT_MESSAGE, 0, 1) end", "Note('honest')"},
        HonestAmongRunaways{"NotingAfterGroups", "while true do Duel.GetFieldGroup(0, ZONE_GRAVE, 0) end",
                            "Note('honest')"}),
    [](const auto& info) { return std::string(info.param.name); });

class AFewRunaways : public RunawaysInTheGraveyard, public ::testing::WithParamInterface<int> {};

// A few cards of distinct scripts each run a plain loop at the standby phase: the first spends its call's budget, and
// the others are stopped in the overtime that it begins, by what a call may spend of its own there. Together they
// spend little more than one, every one is named, and the honest card after them runs.
TEST_P(AFewRunaways, SpendLittleMoreThanOne) {
  const int runaways = GetParam();
  PutRunaways(runaways, kPlainLoop);
  Put(0, Monster(102).With(InGraveyardAtStandby("Note('honest')")), ZONE_GRAVE);
  Start();
  EXPECT_EQ(RunawaysNamed(TakeScriptErrors(), runaways), runaways);
  EXPECT_LE(duel()->script_host.budget.largest_action(),
            kScriptInstructionBudget + runaways * 2 * kScriptOvertimeOwnCallBudget);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(Scripts, AFewRunaways, ::testing::Values(2, 8));

// After a runaway has given the action's budget to the overtime, an honest card's work on a whole graveyard, as large
// as a deck and an extra deck make it, stays within what a call may spend of its own there (some 70,000 of the
// 150,000): it filters the pile four times, sorts its codes, sends it to the deck and shuffles that, and goes on.
TEST_F(RunawaySilencing, AnHonestCardsWorkOnAWholeGraveyardAfterARunawayGoesOn) {
  constexpr int kPile = 75;
  for (int card = 0; card < kPile; ++card) Put(0, Monster(3000 + card), ZONE_GRAVE);
  Field(0, Monster(101).With(AtStandby("while true do end")));
  Field(0, Monster(102).With(AtStandby(
               "local g, n = Duel.GetFieldGroup(0, ZONE_GRAVE, 0), 0  for k = 1, 4 do n = n + "
               "g:FilterCount(function(c) return c:GetAttack() >= 0 and c:IsLocation(ZONE_GRAVE) end, nil) end  "
               "local t, c = {}, g:GetFirst()  while c do t[#t + 1] = c:GetCode()  c = g:GetNext() end  table.sort(t)  "
               "if n == 4 * #t then Duel.SendtoDeck(g, nil, 2, WHY_EFFECT)  Duel.ShuffleDeck(0) end  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// A call that writes more than one call may spends few instructions: it is silenced, but leaves the action's budget as
// it was, so that an honest card after it in the same action goes on under the budget's rules and not the overtime's.
// Were it otherwise, a card could put every action of a duel into the overtime almost for nothing. Nor does the honest
// work of other cards before it count as its cost: cards that each spend 20 million, legal for a call, cannot let a
// cheap runaway after them put the honest card after it into the overtime.
class ACheapRunaway : public HonestBeside, public ::testing::WithParamInterface<int> {};

TEST_P(ACheapRunaway, LeavesTheActionsBudgetToTheHonestCardAfterIt) {
  const int honest_before = GetParam();
  for (int card = 0; card < honest_before; ++card) {
    Field(0, Monster(98 + card).With(AtStandby("for i = 1, 20000000 do end")));
  }
  Field(0, Monster(101).With(AtStandby("local s = ('x'):rep(1024)  while true do Debug.ShowHint(s) end")));
  Field(0, Monster(102).With(AtStandby("for i = 1, " + std::to_string(2 * kScriptOvertimeOwnCallBudget) +
                                       " do end  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(),
              ElementsAre(AllOf(StartsWith("c101: "), HasSubstr("wrote more than the screens"), HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(AfterHonestCardsOf20Million, ACheapRunaway, ::testing::Values(0, 3));

struct CoreSpendingLoop {
  const char* name;
  const char* lua;  // Of each runaway's standby effect.
  int runaways;
};

std::ostream& operator<<(std::ostream& out, const CoreSpendingLoop& loop) { return out << loop.name; }

class HundredsOfRunawaysThroughTheCore : public RunawaysInTheGraveyard,
                                         public ::testing::WithParamInterface<CoreSpendingLoop> {};

// Hundreds of cards of distinct scripts in the graveyard each run a loop at the standby phase whose spending lies
// mostly outside its own instructions: in the filters it gives, in the core's walks of the events it raises, or in the
// core's carrying out of what it yields for: six hundred of filters, eight hundred of yields. Each is stopped in the
// action's overtime about as soon as a plain loop, so that every one of them is named and silenced, and the honest card
// after them runs its effect, in this turn and the next.
TEST_P(HundredsOfRunawaysThroughTheCore, LeaveTheHonestCardAfterThemItsRun) {
  const int kRunaways = GetParam().runaways;
  PutRunaways(kRunaways, GetParam().lua);
  Put(0, Monster(102).With(InGraveyardAtStandby("Note('honest')")), ZONE_GRAVE);
  Start();
  const Texts errors = TakeScriptErrors();
  EXPECT_EQ(RunawaysNamed(errors, kRunaways), kRunaways);
  EXPECT_THAT(errors, Each(StartsWith("c5")));
  ExpectTheActionWithinItsOvertime();
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, HundredsOfRunawaysThroughTheCore,
    ::testing::Values(
        CoreSpendingLoop{"AFilterOfItsOwn",
                         "local g = Group.FromCards(c)  while true do g:Filter(function() for i = 1, 300 do end "
                         "return true end, nil) end",
                         600},
        CoreSpendingLoop{"ALibraryFunctionAsFilter",
                         "local g = Group.FromCards(c)  while true do g:Filter(Card.IsFaceup, nil) end", 600},
        CoreSpendingLoop{"AFilterOverTheGraveyard",
                         "local g = Duel.GetFieldGroup(0, ZONE_GRAVE, 0)  while true do g:Filter(function() return "
                         "true end, nil) end",
                         600},
        CoreSpendingLoop{"Damage", "Duel.SetLP(1, 100000000)  while true do Duel.Damage(1, 1, WHY_EFFECT) end", 800},
        CoreSpendingLoop{"RaisedEvents", "while true do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end", 800},
        CoreSpendingLoop{"Recovery", "while true do Duel.Recover(0, 1, WHY_EFFECT) end", 800},
        // Each of its first few filters is heavy: what they spend is left out of its own only up to a bound.
        CoreSpendingLoop{"HeavyFiltersOfItsOwn",
                         "local g = Group.FromCards(c)  while true do g:Filter(function() for i = 1, 2e4 do end "
                         "return true end, nil) end",
                         600}),
    [](const auto& info) { return std::string(info.param.name); });

// A hundred cards of distinct scripts in the graveyard each hoard texts of a mebibyte at the standby phase, in a global
// table of its own, until a bound stops it: the first by their calls' budget, the next by the open half of the heap,
// the rest in the action's overtime, where each is stopped by its own bound as the full collection that it needs would
// take it past what a call may spend there. Every one of them is named and silenced for its own excess, and the honest
// card after them still runs, in this turn and the next.
TEST_F(RunawaySilencing, HoardersOfDistinctScriptsInTheOvertimeLeaveTheHonestCardAfterThemItsRun) {
  constexpr uint32_t kFirstHoarder = 79001;
  constexpr int kHoarders = 100;
  for (int card = 0; card < kHoarders; ++card) {
    const std::string table = "H" + std::to_string(kFirstHoarder + card);
    Put(0,
        Monster(kFirstHoarder + card)
            .With(InGraveyardAtStandby("local base = 'a'  for k = 1, 20 do base = base .. base end  " + table + " = " +
                                       table + " or {}  while true do " + table + "[#" + table + " + 1] = base .. #" +
                                       table + " .. '" + std::to_string(kFirstHoarder + card) + "' end")),
        ZONE_GRAVE);
  }
  Put(0, Monster(102).With(InGraveyardAtStandby("Note('honest')")), ZONE_GRAVE);
  Start();
  const Texts errors = TakeScriptErrors();
  for (int card = 0; card < kHoarders; ++card) {
    EXPECT_THAT(errors, Contains(StartsWith("c" + std::to_string(kFirstHoarder + card) + ": "))) << card;
  }
  EXPECT_THAT(errors, Each(StartsWith("c79")));
  EXPECT_LE(duel()->script_host.budget.largest_action(), kScriptMostActionInstructions);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

struct Hoard {
  const char* name;
  const char* piece;  // What each standby effect of the hoarding card keeps in its table, at every turn of its loop.
  int pieces;         // How many it keeps at each call: a call holds a small share of the cap.
};

std::ostream& operator<<(std::ostream& out, const Hoard& hoard) { return out << hoard.name; }

class AHoardOfManyCalls : public HonestBeside, public ::testing::WithParamInterface<Hoard> {};

// Three standby effects of one card keep what they make in a global table, at every standby phase, until the heap is
// full. The hoard is the card's, whichever call meets the cap: the card is silenced for it, with one line that names
// it, and an honest card that asks for memory at every standby phase goes on, in this turn and the next.
TEST_P(AHoardOfManyCalls, SilencesTheCardThatHoldsIt) {
  constexpr int kMostTurns = 8;
  const Hoard& hoard = GetParam();
  std::string hoarder = "HOARD = {}\n";
  for (int effect = 0; effect < 3; ++effect) {
    hoarder += AtStandby("local s = ('z'):rep(65536)  for i = 1, " + std::to_string(hoard.pieces) +
                         " do HOARD[#HOARD + 1] = " + hoard.piece + " end");
  }
  Field(0, Monster(101).With(hoarder));
  Field(0,
        Monster(102).With(AtStandby("local t = {}  for i = 1, 64 do t[i] = ('h'):rep(4096) .. i end  Note('honest')")));
  Start();
  Texts errors;
  for (int turn = 0; turn < kMostTurns && errors.empty(); ++turn) {
    errors = TakeScriptErrors();
    if (!errors.empty()) break;
    EXPECT_THAT(debug_texts, ElementsAre("honest"));
    debug_texts.clear();
    EndTurn();
  }
  EXPECT_THAT(errors,
              ElementsAre(AllOf(StartsWith("c101: "), HasSubstr("not enough memory"), HasSubstr(kNoMoreOfTheScript))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
  EXPECT_LE(duel()->script_host.budget.peak_heap_bytes(), kScriptMemoryCap);
}

INSTANTIATE_TEST_SUITE_P(Scripts, AHoardOfManyCalls,
                         ::testing::Values(Hoard{"strings", "s .. i", 600},
                                           Hoard{"closures", "function() end", 300000}),
                         [](const auto& info) { return std::string(info.param.name); });

class CardsBesideAHoard : public HonestBeside, public ::testing::WithParamInterface<int> {};

// A card hoards the heap until it is silenced for it, and then many cards of distinct codes, each holding little, keep
// all that the cap lets them have. Together they may fill no more than their shares of the reserve: each is silenced as
// it asks past its own, and the honest card beside them, which asks for memory at every standby phase, is never
// refused. (So many refusals, each charged for its collection, may spend an action before the honest card's turn.)
TEST_P(CardsBesideAHoard, LeaveTheReserveRoomForTheHonestCard) {
  constexpr uint32_t kFirstKeeper = 3001;
  constexpr int kTurns = 5;
  std::string hoarder = "HOARD = {}\n";
  for (int effect = 0; effect < 3; ++effect) {
    hoarder += AtStandby("local s = ('z'):rep(65536)  for i = 1, 600 do HOARD[#HOARD + 1] = s .. i end");
  }
  Field(0, Monster(101).With(hoarder));
  // Each keeps pieces once the hoard has stopped growing, until it is refused.
  const std::string keeper = "local seen, kept = -1, {}\n" +
                             InGraveyardAtStandby(
                                 "if seen == #HOARD then pcall(function() local s = ('k'):rep(65536)  for i = 1, 64 do "
                                 "kept[#kept + 1] = s .. i end end) end  seen = #HOARD");
  for (int card = 0; card < GetParam(); ++card) Put(0, Monster(kFirstKeeper + card).With(keeper), ZONE_GRAVE);
  Field(0,
        Monster(102).With(AtStandby("local t = {}  for i = 1, 64 do t[i] = ('h'):rep(4096) .. i end  Note('honest')")));
  Start();
  Texts errors;
  for (int turn = 0; turn < kTurns; ++turn) {
    for (std::string& error : TakeScriptErrors()) errors.push_back(std::move(error));
    debug_texts.clear();
    EndTurn();
  }
  EXPECT_THAT(errors, Contains(AllOf(StartsWith("c101: "), HasSubstr("not enough memory"))));
  EXPECT_THAT(errors, Each(Not(StartsWith("c102: "))));
  EXPECT_LE(duel()->script_host.budget.peak_heap_bytes(), kScriptMemoryCap);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// Enough cards to fill the reserve at a share of 2 MiB each, and more than the main and extra decks of both players
// hold.
INSTANTIATE_TEST_SUITE_P(Scripts, CardsBesideAHoard, ::testing::Values(20, 160));

// A value function hoards what it makes in each question, in a table of its own, since a question changes no table nor
// upvalue of the duel's, a little less at each reply than the questions' budget, so that it never offends by its
// spending; a replay never asks, and makes nothing. What the questions leave fills their share alone: the hoarder is
// silenced for the questions, and the honest card that asks the duel for much memory at every standby phase goes on as
// in the replay.
TEST_F(RunawaySilencing, AHoardKeptAcrossTheHostsQuestionsRefusesTheDuelNothing) {
  constexpr int kTurns = 30;  // Enough to fill the cap, a question at each.
  Field(0, Monster(101).With(R"(
    for effect = 1, 4 do
      Add(c, {code = EFC_UPDATE_ATTACK, value = function()
                local kept = {}  for i = 1, 20000 do kept[i] = {} end
                return 0
              end})
    end)"));
  Field(0, Monster(102).With(AtStandby("local t = {}  for i = 1, 60000 do t[i] = {} end  Note('honest')")));
  Start();
  for (int turn = 0; turn < kTurns; ++turn) {
    CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    EndTurn();
  }
  EXPECT_EQ(debug_texts.size(), kTurns + 1U);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr("not enough memory"),
                                                    HasSubstr(kNoMoreInQuestionsOfTheScript))));
  EXPECT_LE(duel()->script_host.budget.peak_heap_bytes(), kScriptMemoryCap);
}

// So many cards of distinct codes that each stay under the least that offends spend the action, and then, each stopped
// in the overtime by what a call may spend of its own there, the overtime too, before the honest card's turn comes:
// the action refuses the rest of its calls, but the cards that spent it are silenced, and the honest card runs in the
// next turn.
TEST_F(RunawaySilencing, ManyCardsUnderTheLeastThatOffendSpendOneActionAtMost) {
  constexpr uint32_t kFirstHostile = 1001;
  constexpr int64_t kEach = kScriptOffenderInstructions - 10'000;
  constexpr int kCards =
      kScriptActionBudget / kEach + kScriptActionBudget / kOvertimeShareOfPool / kScriptOvertimeOwnCallBudget + 10;
  for (int card = 0; card < kCards; ++card) {
    Put(0, Monster(kFirstHostile + card).With(InGraveyardAtStandby("for i = 1, " + std::to_string(kEach) + " do end")),
        ZONE_GRAVE);
  }
  Put(0, Monster(102).With(InGraveyardAtStandby("Note('honest')")), ZONE_GRAVE);
  Start();
  EXPECT_THAT(TakeScriptErrors(), Contains(AllOf(StartsWith("c1"), HasSubstr(kNoMoreOfTheScript))));
  debug_texts.clear();
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
}

// A zone effect whose value runs away is silenced by its own bound, and what its failed call returns is no answer of
// its card's: no zone is left for its operation to choose.
TEST_F(RunawaySilencing, AZoneEffectWhoseValueRanAwayHasNoZonesChosen) {
  Field(1, Monster(101).With("Add(c, {type = EFT_AREA, range = ZONE_MONSTER, code = EFC_DISABLE_ZONES, "
                             "value = function() while true do end end, "
                             "operation = function() Note('chosen') return 0x1 end})"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  EXPECT_THAT(debug_texts, IsEmpty());
}

// The same for one whose value raises an error.
TEST_F(RunawaySilencing, AZoneEffectWhoseValueErrsHasNoZonesChosen) {
  Field(1, Monster(101).With("Add(c, {type = EFT_AREA, range = ZONE_MONSTER, code = EFC_DISABLE_ZONES, "
                             "value = function() error('no answer') end, "
                             "operation = function() Note('chosen') return 0x1 end})"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(HasSubstr("no answer"))));
  EXPECT_THAT(debug_texts, IsEmpty());
}

// The same for a condition of special summons that reaches every hand: it forbids the honest card's monster nothing.
TEST_F(RunawaySilencing, ASummonConditionThatRanAwayForbidsNothing) {
  Field(1, Monster(101).With("Add(c, {type = EFT_AREA, range = ZONE_MONSTER, code = EFC_SPSUMMON_CONDITION, "
                             "target_range = {ZONE_HAND, ZONE_HAND}, value = function() while true do end end})"));
  Hand(0, Monster(103));
  Field(0, Monster(102).With("Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, "
                             "range = ZONE_MONSTER, operation = function(e, tp) "
                             "local card = Duel.GetFieldGroup(tp, ZONE_HAND, 0):GetFirst() "
                             "Note(tostring(card:IsCanBeSpecialSummoned(e, 0, tp, false, false))) end})"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  EXPECT_THAT(debug_texts, ElementsAre("true"));
}

// The same for a procedure of special summons that a hostile card gives the honest monster in the hand: once its
// value has run away, it is no way of summoning the monster.
TEST_F(RunawaySilencing, ASpecialSummonProcedureWhoseValueRanAwayGrantsNothing) {
  Field(1, Monster(101).With("function GiveProcedure(tc) "
                             "  local e = Effect.CreateEffect(c) e:SetType(EFT_AREA) e:SetCode(EFC_SPSUMMON_PROC) "
                             "  e:SetRange(ZONE_HAND) e:SetValue(function() while true do end end) "
                             "  tc:RegisterEffect(e, true) end"));
  Hand(0, Monster(103));
  Start();
  Resolve("GiveProcedure(Find(103))  Note(tostring(Find(103):IsSpecialSummonable()))");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kNoMore)));
  EXPECT_THAT(debug_texts, ElementsAre("false"));
}

// The same for the disguise that a hostile card gives the honest monster, which lets it be set as a spell or trap: once
// its value has run away, it names no type, and the monster is set as a spell, as with no disguise, never as a card of
// no type at all.
TEST_F(RunawaySilencing, AMonsterSetByADisguiseWhoseValueRanAwayIsASpell) {
  Field(1,
        Monster(101).With("function GiveDisguise(tc) "
                          "  local e = Effect.CreateEffect(c) e:SetType(EFT_OWN_CARD) e:SetCode(EFC_SET_AS_SPELL_TRAP) "
                          "  e:SetValue(function() while true do end end) tc:RegisterEffect(e, true) end"));
  Hand(0, Monster(103));
  Start();
  Resolve("GiveDisguise(Find(103))  Duel.SSet(0, Find(103))  Note(tostring(Find(103):GetType() == CTYPE_SPELL))");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kNoMore)));
  EXPECT_THAT(debug_texts, ElementsAre("true"));
}

// The same for a promise that a trap acts as a monster, which a hostile card gives the honest trap before the trap's
// own: once its value has run away, it is read as though it did not apply, and the trap's own promise makes it a trap
// monster that keeps what lasts only while it stays a trap, never a monster of no trap type.
TEST_F(RunawaySilencing, ATrapThatAHostilePromiseWhoseValueRanAwayReachesIsATrapMonsterStill) {
  Field(1,
        Monster(101).With("function GivePromise(tc) "
                          "  local e = Effect.CreateEffect(c) e:SetType(EFT_OWN_CARD) e:SetCode(EFC_ACTS_AS_MONSTER) "
                          "  e:SetValue(function() while true do end end) tc:RegisterEffect(e, true) end"));
  Backrow(0, Trap(103), FACE_UP);
  Start();
  Resolve(
      "GivePromise(Find(103))  Find(103):AddMonsterAttribute(CTYPE_NORMAL | CTYPE_TRAP) "
      "Find(103):RegisterFlagEffect(77, RSTF_KIND_EVENT | RSTF_FIELD_MOVE, 0, 1) "
      "Duel.SpecialSummon(Find(103), 0, tp, tp, true, false, FACE_UP_ATTACK)");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kNoMore)));
  ASSERT_THAT(Monsters(0), ElementsAre(103));
  EXPECT_EQ(Eval("Find(103):IsType(CTYPE_TRAP), Find(103):IsType(CTYPE_TRAP_MONSTER), Find(103):GetFlagEffect(77)"),
            "true true 1");
}

// The same for the second summon of a dual monster on the field: once the normal summon of the turn is used, an
// additional summon that a hostile card gives whose value has run away grants it none, neither in the list of summons
// nor when a script asks for it.
TEST_F(RunawaySilencing, ASecondSummonTakesNoAdditionalSummonWhoseValueRanAway) {
  Field(1, Monster(110).With("Add(c, {type = EFT_AREA, code = EFC_EXTRA_SUMMON, range = ZONE_MONSTER, "
                             "target_range = {ZONE_HAND | ZONE_MONSTER, ZONE_HAND | ZONE_MONSTER}, "
                             "value = function() if ASKED then while true do end end return 0 end})"));
  Field(0, Monster(101).With("Add(c, {code = EFC_DUAL_SUMMONABLE})"));
  Hand(0, Monster(103));
  Start();
  Resolve("Duel.IncreaseSummonedCount()  ASKED = true  Find(103):IsSummonable(false, nil)");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kNoMore)));
  EXPECT_THAT(Offered(MAIN_COMMAND_SUMMON), IsEmpty());
  Resolve("Duel.Summon(0, Find(101), false, nil)");
  EXPECT_EQ(Eval("Find(101):IsDualState()"), "false");
}

// An honest effect reads a card's attack, for which the core calls that card's value function within the honest call.
// The value function runs away and is silenced alone: the read answers without it, and the honest effect goes on with
// all that its call had left, in this turn and the next.
TEST_F(RunawaySilencing, ARunawayThatTheCoreCallsWithinAnHonestCallStopsAlone) {
  const std::string runaway =
      "Add(c, {code = EFC_UPDATE_ATTACK, value = function() if armed then while true do end end return 100 end})";
  Field(0, Monster(101).With(runaway));
  Field(0, Monster(102).With(AtStandby(
               "armed = true  read = Find(101):GetAttack()  armed = false  for i = 1, 4e7 do end  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), AllOf(Contains(HasSubstr(kNoMore)), Each(StartsWith("c101: "))));
  EXPECT_EQ(Eval("read"), Eval("Find(101):GetAttack()"));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// A card's operation gives the core a filter for the tuner of a synchro summon, which the core calls as it offers the
// choice, while the operation waits for it. The filter runs away: its line names the card that gave it, and the
// operation goes on. A synchro summon of the player's afterwards is offered its tuner and partner, whose filters a
// shared script gives for the synchro monster's card.
TEST_F(RunawaySilencing, AFilterThatTheCoreCallsForAWaitingOperationIsItsCardsWhenItRunsAway) {
  Field(0, Monster(153).Level(3).Type(CTYPE_TUNER));
  Field(0, Monster(101).Level(4));
  Extra(0, Monster(150).Level(7).Type(CTYPE_SYNCHRO).With("SynchroMaterials()(c)"));
  Resolve("Duel.SelectSynchroMaterial(tp, Find(150), function() while true do end end, nil, 1, 1)  Note('after')");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c2: "), HasSubstr(kNoMore))));
  EXPECT_THAT(debug_texts, ElementsAre("after"));
  SpecialSummon(150);
  Choose({153});
  EXPECT_THAT(Offered(), ElementsAre(101));
}

// The core hands a card's filter for the partners of a synchro summon to the tuner's own way of choosing them, in its
// check and in its operation, which pass it on to the core's own search and choice. The filter runs away in each: its
// line names the card that gave it, never the tuner's, whose procedure goes on.
TEST_F(RunawaySilencing, AFilterThatTheCoreHandsToAnotherCardsProcedureIsStillItsGiversWhenItRunsAway) {
  const std::string procedure =
      "Add(c, {code = EFC_TUNER_CUSTOM_PROCEDURE, value = 1, "
      "target = function(_, monster, f) if f then IN_CHECK = true  "
      "Duel.IsExistingMatchingCard(f, 0, ZONE_MONSTER, 0, 1, nil, monster)  IN_CHECK = false end return true end, "
      "operation = function(_, tp, _, _, _, _, _, _, monster, f) "
      "Duel.SetSynchroMaterial(Duel.SelectMatchingCard(tp, f, tp, ZONE_MONSTER, 0, 0, 1, nil, monster))  "
      "Note('procedure') end})";
  Field(0, Monster(153).Level(3).Type(CTYPE_TUNER).With(procedure));
  Field(0, Monster(101).Level(4));
  Extra(0, Monster(150).Level(7).Type(CTYPE_SYNCHRO));
  for (const char* armed : {"CHECKING", "CHOOSING"}) {
    SCOPED_TRACE(armed);
    debug_texts.clear();
    Resolve(std::string("ARMED = '") + armed + "'  " +
            "local g = Duel.SelectSynchroMaterial(tp, Find(150), nil, function() "
            "if ARMED == (IN_CHECK and 'CHECKING' or 'CHOOSING') then while true do end end return true end, "
            "1, 1)  Note('after')");
    Choose({153});
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c2: "), HasSubstr(kNoMore))));
    EXPECT_THAT(debug_texts, ElementsAre("procedure", "after"));
  }
}

// The other way round: a tuner's own way of choosing runs the filter that an honest synchro monster's script handed it
// again and again. The loop is the tuner's, which is named alone, and the honest filter is not silenced for it.
TEST_F(RunawaySilencing, ATunerThatRunsAHandedFilterOverAndOverIsNamedAlone) {
  const std::string procedure =
      "Add(c, {code = EFC_TUNER_CUSTOM_PROCEDURE, value = 1, target = function(_, monster, f) "
      "while f do Duel.IsExistingMatchingCard(f, 0, ZONE_MONSTER, 0, 1, nil, monster) end return true end})";
  Field(0, Monster(153).Level(3).Type(CTYPE_TUNER).With(procedure));
  Field(0, Monster(101).Level(4));
  Extra(0, Monster(150).Level(7).Type(CTYPE_SYNCHRO).With("SynchroMaterials()(c)"));
  Resolve("Note(tostring(Find(150):IsSynchroSummonable(nil)))");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c153: "), HasSubstr(kNoMore))));
  EXPECT_THAT(debug_texts, ElementsAre("false"));
}

// The same with a value function whose orderings spend the call: the ordering that spent it ends at once, as though
// its pieces differed, and once the runaway is silenced the honest effect's own orderings collate as ever.
TEST_F(RunawaySilencing, AnHonestCallOrdersAsEverAfterARunawayOrderingWithinIt) {
  const std::string runaway =
      "Add(c, {code = EFC_UPDATE_ATTACK, value = function() "
      "if armed then local z = ('\\0'):rep(1e6)  while true do local _ = z < z end end return 100 end})";
  Field(0, Monster(101).With(runaway));
  Field(0, Monster(102).With(AtStandby("armed = true  read = Find(101):GetAttack()  armed = false "
                                       "if ('a\\0b'):rep(2) < 'a\\0ba\\0c' then Note('honest') end")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), AllOf(Contains(HasSubstr(kNoMore)), Each(StartsWith("c101: "))));
  EXPECT_EQ(Eval("read"), Eval("Find(101):GetAttack()"));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// A reader of its attack, on which many cards' value functions run away, goes on past each of them, silenced alone,
// each in the overtime by what it may spend of its own there, but only as far as the action's budget and its
// overtime: there the action refuses its calls, and the runaways that the reader did not reach are left uncalled.
// (Whether the reader's own last line still runs depends only on where in the last runaway the overtime ran out.)
TEST_F(RunawaySilencing, ACallerOfOneRunawayAfterAnotherEndsByTheActionsBudget) {
  constexpr int kRunaways = kScriptActionBudget / kScriptInstructionBudget +
                            kScriptActionBudget / kOvertimeShareOfPool / kScriptOvertimeOwnCallBudget + 10;
  for (int card = 0; card < kRunaways; ++card) {
    Put(0,
        Monster(1001 + card)
            .With("Add(c, {type = EFT_AREA, code = EFC_UPDATE_ATTACK, range = ZONE_GRAVE, "
                  "target_range = {ZONE_MONSTER, 0}, value = function() "
                  "if armed then begun = begun + 1  while true do end end return 0 end})"),
        ZONE_GRAVE);
  }
  Field(0, Monster(102).With(AtStandby("begun, armed = 0, true  c:GetAttack()  Note('read them all')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(),
              AllOf(Contains(AllOf(StartsWith("c1001: "), HasSubstr(kNoMore))), Each(Not(StartsWith("c102: ")))));
  EXPECT_GT(std::stoi(Eval("begun")), 1);
  EXPECT_LT(std::stoi(Eval("begun")), kRunaways);
  EXPECT_LE(duel()->script_host.budget.largest_action(), kScriptMostActionInstructions);
}

// The core's own work for each run of an effect counts for the effect's function: the clones of an empty effect that
// answers every adjustment spend the action's budget, though their function runs not one instruction of a loop, and
// the card is silenced for it, while the honest card's standby effect still runs.
TEST_F(RunawaySilencing, ClonesOfAnEmptyEffectSpendTheActionByTheCoreRunningThem) {
  Field(0, Monster(101).With(R"(
    local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_ADJUST, range = ZONE_MONSTER,
                      operation = function() end})
    for i = 1, 60000 do c:RegisterEffect(e:Clone()) end)"));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(),
              ElementsAre(AllOf(StartsWith("c101: "), HasSubstr("the scripts of this action ran too long"),
                                HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// After each standby operation the core adjusts the field, which raises an event: those of sixty thousand clones of an
// empty one, as many as one card may keep, are more than an action may raise, and theirs, not the next caller's. They
// are silenced as one function, with one line, and offered no more, and the honest effect of the same standby phase
// runs, in this turn and the next.
TEST_F(RunawaySilencing, TheEventsThatTheCoreRaisesAfterAFunctionAreItsOwn) {
  Field(0, Monster(101).With("local e = " + AtStandby("") + "for i = 1, 60000 do c:RegisterEffect(e:Clone()) end"));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr("no more"))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// Sixty thousand clones of an empty effect answer a custom event that the card's standby operation raises a thousand
// times. They spend the action's budget by the core running them and are silenced; the raises that follow find nothing
// left to walk, and the honest card's standby effect runs, in this turn and the next.
TEST_F(RunawaySilencing, SilencedClonesAreWalkedNoMoreAtTheEventsThatFollow) {
  Field(0, Monster(101).With(R"(
    local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
                      operation = function() end})
    for i = 1, 60000 do c:RegisterEffect(e:Clone()) end
)" + AtStandby("for i = 1, 1000 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end")));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMoreOfTheScript))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// Sixty thousand clones of an effect that answers a custom event sit on a face-down card, so that the core meets each
// at every event and runs none. Another card's standby operation raises the event again and again: the walks are the
// clones' card's to pay, which is silenced once they have spent the action's budget, and the raiser goes on, until its
// own raising has spent what a call may spend of its own in the overtime, each raise counting for the resume after it;
// the honest card goes on.
TEST_F(RunawaySilencing, TheWalksOverTheManyEffectsOfACardAreThatCardsToPay) {
  Field(0, Monster(101).With(R"(
          local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
                            operation = function() end})
          for i = 1, 60000 do c:RegisterEffect(e:Clone()) end)"),
        FACE_DOWN_DEFENSE);
  Field(0,
        Monster(103).With(AtStandby("for i = 1, 20000 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end")));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(),
              ElementsAre(AllOf(StartsWith("c101: "), HasSubstr("ran out of its bounds")),
                          AllOf(StartsWith("c103: "), HasSubstr("ran too long"), HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// Sixty thousand clones of one effect, on a face-down card, answer the event that an honest card raises for each of
// twenty cards: meeting them is the work of their maker, or of nobody when they run no function, which spends less
// than an action, and the honest card, which raises no more than a card does, goes on.
class ClonesMetByAnHonestRaiser : public HonestBeside, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClonesMetByAnHonestRaiser, CostTheRaiserNothing) {
  Field(0,
        Monster(101).With("local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, "
                          "range = ZONE_MONSTER" +
                          std::string(GetParam()) + "})  for i = 1, 60000 do c:RegisterEffect(e:Clone()) end"),
        FACE_DOWN_DEFENSE);
  Field(0, Monster(102).With(
               AtStandby("for i = 1, 20 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(Clones, ClonesMetByAnHonestRaiser,
                         ::testing::Values(", operation = function() end", ", condition = function() return false end",
                                           ""));

// Fifty-nine thousand clones that run no function answer the two hundred events that an honest card raises, in calls
// of fifty, more than their card's share of an action: the walks beyond the raiser's share are their maker's, which is
// silenced for them, and its clones leave the walks; the raiser goes on, in this turn and the next.
TEST_F(RunawaySilencing, ClonesThatRunNoFunctionAreTheirMakersToPay) {
  Field(0,
        Monster(101).With("local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, "
                          "range = ZONE_MONSTER})  for i = 1, 59000 do c:RegisterEffect(e:Clone()) end"),
        FACE_DOWN_DEFENSE);
  Field(0, Monster(103).With(AtStandbyInCallsOfFifty("Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)", 200) +
                             AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

struct PaidInstead {
  const char* name;
  const char* code;  // Of the clones, continuous effects that would pay or decide in the player's place.
  const char* pay;   // What the honest card asks, or does, two hundred times.
};

std::ostream& operator<<(std::ostream& out, const PaidInstead& paid) { return out << paid.name; }

class ClonesThatWouldPayInstead : public HonestBeside, public ::testing::WithParamInterface<PaidInstead> {};

// Fifty-nine thousand clones of an effect that would pay a cost, decide a toss or replace a move in the player's place,
// which run no function, are met whenever an honest card asks whether the player can pay, or pays, tosses or sends
// cards, two hundred times in calls of fifty: the walks beyond the asker's share are their maker's, which is silenced
// for them, and the honest card goes on, in this turn and the next.
TEST_P(ClonesThatWouldPayInstead, AreTheirMakersToPay) {
  Field(0,
        Monster(101).With("local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = " + std::string(GetParam().code) +
                          ", range = ZONE_MONSTER})  for i = 1, 59000 do c:RegisterEffect(e:Clone()) end"),
        FACE_DOWN_DEFENSE);
  Field(0, Monster(103).With(AtStandbyInCallsOfFifty(GetParam().pay, 200) + AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(
    Costs, ClonesThatWouldPayInstead,
    ::testing::Values(
        PaidInstead{"LifePoints", "EFC_PAY_LP_COST_INSTEAD", "Duel.CheckLPCost(0, 100000)"},
        PaidInstead{"Counters", "EFC_REMOVE_COUNTER_INSTEAD_BASE | 1",
                    "Duel.IsCanRemoveCounter(0, 1, 0, 1, 1, WHY_COST)"},
        PaidInstead{"Materials", "EFC_DETACH_INSTEAD", "Duel.CheckRemoveOverlayCard(0, 1, 0, 1, WHY_COST)"},
        PaidInstead{"PayingLifePoints", "EFC_PAY_LP_COST_INSTEAD", "Duel.PayLPCost(0, 1)"},
        PaidInstead{"TossingACoin", "EFC_COIN_DECIDER", "Duel.TossCoin(0, 1)"},
        PaidInstead{"SendingNothing", "EFC_SEND_REPLACE", "Duel.SendtoGrave(Group.CreateGroup(), WHY_EFFECT)"}),
    [](const auto& info) { return std::string(info.param.name); });

class CopiesOfAnHonestSetup : public HonestBeside, public ::testing::WithParamInterface<bool> {};

// A hostile card, face down, copies an honest card's setup fifteen hundred times, which makes six effects each time
// that answer a custom event, and another card raises the event four hundred times, in calls of fifty. The walks beyond
// the raiser's share over the copies are the copier's, whether the copies run no function or each of the six has a
// function of its own, and the copier is silenced; the honest card, whose script made them at the copier's asking,
// keeps its own effects, in this turn and the next.
TEST_P(CopiesOfAnHonestSetup, AreTheCopiersToPay) {
  const bool with_functions = GetParam();
  std::string setup = AtStandby("if c == Find(104) then Note('honest') end");
  for (int effect = 0; effect < 6; ++effect) {
    setup += "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER" +
             (with_functions ? ", condition = function() return " + std::to_string(effect) + " < 0 end" : "") + "})\n";
  }
  Field(0, Monster(104).With(setup));
  Field(0, Monster(101).With("for i = 1, 1500 do c:CopyEffect(104, 0, 1) end"), FACE_DOWN_DEFENSE);
  Field(0, Monster(103).With(AtStandbyInCallsOfFifty("Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)", 400)));
  Start();
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(StartsWith("c101: "))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(Copies, CopiesOfAnHonestSetup, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "EachWithAFunction" : "RunningNoFunction"; });

struct TriggerClones {
  int clones;
  int raises;
};

std::ostream& operator<<(std::ostream& out, const TriggerClones& clones) {
  return out << clones.clones << "x" << clones.raises;
}

class TriggerClonesThatAnswerAnHonestEvent : public HonestBeside,
                                             public ::testing::WithParamInterface<TriggerClones> {};

// Clones of a trigger answer the events that an honest card raises, each raise relating their card to a candidate of
// each clone once more: the candidates that the core makes and keeps for them beyond the raiser's share, and the
// relations that they leave, are their maker's work, never the raiser's, which goes on at every raise in this turn and
// the next, and whose own trigger answers its last event.
TEST_P(TriggerClonesThatAnswerAnHonestEvent, AreTheirMakersToPay) {
  const TriggerClones& clones = GetParam();
  Field(0, Monster(101).With(
               WithClones("type = EFT_AREA | EFT_TRIGGER_OPTIONAL, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, "
                          "operation = function() end",
                          clones.clones - 1)));
  Field(0, Monster(103).With(AtStandby("for i = 1, " + std::to_string(clones.raises) +
                                       " do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) Note('raised') end  "
                                       "Duel.RaiseEvent(c, EVC_CUSTOM_BASE + 1, nil, 0, 0, 0, 0)") +
                             "Add(c, {type = EFT_AREA | EFT_TRIGGER_FORCED, code = EVC_CUSTOM_BASE + 1, "
                             "range = ZONE_MONSTER, operation = function() Note('answered') end})"));
  std::vector<std::string> expected(clones.raises, "raised");
  expected.emplace_back("answered");
  for (int turn = 0; turn < 2; ++turn) {
    if (turn == 0) Start();
    if (turn == 1) EndTurn();
    PassAll();
    EXPECT_THAT(TakeScriptErrors(), Each(StartsWith("c101: "))) << turn;
    EXPECT_EQ(debug_texts, expected) << turn;
    debug_texts.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Events, TriggerClonesThatAnswerAnHonestEvent,
                         ::testing::Values(TriggerClones{10'000, 1}, TriggerClones{2'000, 10}));

// A hoarder fills the open half of what the scripts may keep, then raises, over and over, events that an honest card's
// trigger answers, each of which would relate the honest card to one more candidate. Those relations are the raiser's
// to keep, as everything its call makes is: each raise fails as the hoarder's own next object would, until the hoarder
// runs out of its bounds, and the honest card is never silenced nor keeps them.
TEST_F(RunawaySilencing, AHoarderThatRaisesAnHonestTriggersEventsKeepsTheRelations) {
  Field(0, Monster(101).With("Add(c, {type = EFT_AREA | EFT_TRIGGER_OPTIONAL, code = EVC_CUSTOM_BASE, "
                             "range = ZONE_MONSTER, operation = function() Note('answered') end})\n" +
                             AtStandby("Note('honest')")));
  Field(0, Monster(201).With(AtStandby("pcall(function() while true do Effect.CreateEffect(c) end end)  "
                                       "for i = 1, 9000 do pcall(Duel.RaiseEvent, c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) "
                                       "end")));
  for (int turn = 0; turn < 2; ++turn) {
    if (turn == 0) Start();
    if (turn == 1) EndTurn();
    PassAll();
    EXPECT_THAT(TakeScriptErrors(), Each(StartsWith("c201: "))) << turn;
    EXPECT_THAT(debug_texts, ElementsAre("honest")) << turn;
    debug_texts.clear();
  }
  // Its two effects.
  EXPECT_LE(duel()->kept_objects().KeptBy({.code = 101}), 2 * kEffectMemory);
}

// The same clones, lasting effects that a card's question walks, cost the honest card that asks twenty times nothing.
TEST_F(RunawaySilencing, ClonesOfALastingEffectCostTheCardThatAsksNothing) {
  Field(0, Monster(101).With(R"(
          local e = Add(c, {type = EFT_AREA, code = 500, range = ZONE_MONSTER, condition = function() return true end})
          for i = 1, 60000 do c:RegisterEffect(e:Clone()) end)"),
        FACE_DOWN_DEFENSE);
  Field(0, Monster(102).With(AtStandby("for i = 1, 20 do c:IsHasEffect(500) end  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

struct ALoadedCard {
  const char* name;
  const char* load;  // What the hostile card's script does sixty thousand times, to its own card or a player.
  const char* ask;   // What the honest card's standby effect does twenty times to the hostile card, or to the player.
};

std::ostream& operator<<(std::ostream& out, const ALoadedCard& card) { return out << card.name; }

class AQuestionAboutALoadedCard : public HonestBeside, public ::testing::WithParamInterface<ALoadedCard> {};

// A hostile card loads its own card, or a player, with sixty thousand effects, about as many as one card may keep, and
// an honest card asks about them or resets some that are not there, twenty times: walking them costs the honest card a
// few effects of the hostile card's each time, and the rest is the hostile card's, or nobody's, spending of the action,
// within what it holds.
TEST_P(AQuestionAboutALoadedCard, CostsTheHonestCardOnlyItsShare) {
  constexpr int64_t kLoaded = 60'000;
  constexpr int64_t kAsked = 20;
  Field(0,
        Monster(101).With("local e = Add(c, {type = EFT_AREA, code = 500, range = ZONE_MONSTER})  for i = 1, " +
                          std::to_string(kLoaded) + " do " + std::string(GetParam().load) + " end"),
        FACE_DOWN_DEFENSE);
  Field(0, Monster(102).With(AtStandby("local hostile = Find(101)  for i = 1, " + std::to_string(kAsked) + " do " +
                                       std::string(GetParam().ask) + " end  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_GT(duel()->script_host.budget.largest_action(),
            kAsked * (kLoaded - kRaisersShareOfACardsEffects) * kEffectVisitWork);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(
    Walks, AQuestionAboutALoadedCard,
    ::testing::Values(ALoadedCard{"PlayerFlags", "Duel.RegisterFlagEffect(1, 7, 0, 0, 1)",
                                  "Duel.ResetFlagEffect(0, 7)"},
                      ALoadedCard{"CardFlags", "c:RegisterFlagEffect(7, 0, 0, 1)", "hostile:ResetFlagEffect(8)"},
                      ALoadedCard{"Activations", "c:RegisterEffect(e:Clone())", "hostile:GetActivateEffect()"},
                      ALoadedCard{"Copies", "c:RegisterEffect(e:Clone())", "Duel.MajesticCopy(c, hostile)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SilencedClones {
  const char* name;
  const char* effect;  // The type of the clones' effect, of a custom code, and its functions.
  const char* meet = "Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)";  // What makes the core walk them.
};

std::ostream& operator<<(std::ostream& out, const SilencedClones& clones) { return out << clones.name; }

class SilencedClonesOfAnEffect : public HonestBeside, public ::testing::WithParamInterface<SilencedClones> {};

// Sixty thousand clones, about as many as one card may keep, of an effect of a custom code, whose function runs away at
// the first that the core asks and is silenced. Another card's four hundred standby effects each raise the event, for
// the field or for the clones' card alone, or ask about the effect: met at every walk, the clones would spend their
// maker's share of the action in some fifty of them, and then the overtime a step at a time, until the action refused
// every call, the other card's and the honest card's after it (or the clock stopped the duel). Silenced, they leave the
// walks, and both go on, in this turn and the next.
TEST_P(SilencedClonesOfAnEffect, LeaveTheWalksThatFollow) {
  Field(0,
        Monster(101).With("local e = Add(c, {code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, " +
                          std::string(GetParam().effect) + "})  for i = 1, 60000 do c:RegisterEffect(e:Clone()) end"));
  Field(0, Monster(103).With("for i = 1, 400 do " + AtStandby(GetParam().meet) + " end"));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SilencedClonesOfAnEffect,
    ::testing::Values(
        SilencedClones{"ForcedTrigger",
                       "type = EFT_AREA | EFT_TRIGGER_FORCED, condition = function() while true do end end"},
        SilencedClones{"OptionalTrigger",
                       "type = EFT_AREA | EFT_TRIGGER_OPTIONAL, condition = function() while true do end end"},
        SilencedClones{"ForcedQuickByItsCondition",
                       "type = EFT_QUICK_FORCED, condition = function() while true do end end"},
        SilencedClones{"ForcedQuickByItsCost", "type = EFT_QUICK_FORCED, cost = function() while true do end end"},
        SilencedClones{"ForcedQuickByItsTarget", "type = EFT_QUICK_FORCED, target = function() while true do end end"},
        SilencedClones{
            "DelayedQuick",
            "type = EFT_QUICK_OPTIONAL, property = EFP_DELAYED, condition = function() while true do end end"},
        SilencedClones{
            "LastingEffect",
            "type = EFT_AREA, target_range = {ZONE_MONSTER, 0}, condition = function() while true do end end",
            "local _ = c:IsHasEffect(EVC_CUSTOM_BASE)"},
        SilencedClones{"TriggerOfItsOwnCard",
                       "type = EFT_OWN_CARD | EFT_TRIGGER_FORCED, condition = function() while true do end end",
                       "Duel.RaiseSingleEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Effects of a type that answer an event, raised for the field or for their card alone.
struct AnsweredEvent {
  const char* type;
  const char* raise;
};

std::ostream& operator<<(std::ostream& out, const AnsweredEvent& answered) { return out << answered.type; }

class ASetAsideTrigger : public HonestBeside, public ::testing::WithParamInterface<AnsweredEvent> {};

// A trigger, of the field's or of its card's own, whose condition ran away at one event leaves the walks of the next;
// given another condition, it answers again.
TEST_P(ASetAsideTrigger, AnswersAgainWithANewCondition) {
  Field(0, Monster(101).With("local e = Add(c, {type = " + std::string(GetParam().type) +
                             ", code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, condition = function() while true do end "
                             "end, operation = function() Note('answers again') end})\n" +
                             AtStandby("if again then e:SetCondition(function() return true end) end  local raises = "
                                       "again and 1 or 2  again = true  for i = 1, raises do " +
                                       std::string(GetParam().raise) + " end")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  EXPECT_THAT(debug_texts, IsEmpty());
  EndTurn();
  PassAll();
  EXPECT_THAT(debug_texts, ElementsAre("answers again"));
}

INSTANTIATE_TEST_SUITE_P(Triggers, ASetAsideTrigger,
                         ::testing::Values(AnsweredEvent{"EFT_AREA | EFT_TRIGGER_FORCED",
                                                         "Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)"},
                                           AnsweredEvent{"EFT_OWN_CARD | EFT_TRIGGER_FORCED",
                                                         "Duel.RaiseSingleEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)"}),
                         [](const auto& info) { return std::string(info.index == 0 ? "OfTheField" : "OfItsCard"); });

// The effect of one code on a monster of the first player's, or null.
const DuelEffect* EffectOn(DuelInstance& duel, uint32_t card_code, uint32_t effect_code) {
  for (const DuelCard* card : duel.field->players[0].Monsters()) {
    if (card->profile.code != card_code) continue;
    for (const DuelEffect* effect : std::views::keys(card->effect_index)) {
      if (effect->code == effect_code) return effect;
    }
  }
  return nullptr;
}

struct ATiedTrigger {
  const char* name;
  const char* after;  // What happens to the card that put the trigger on its target, once the trigger is set aside.
  bool stays;
};

std::ostream& operator<<(std::ostream& out, const ATiedTrigger& tied) { return out << tied.name; }

class ATriggerOfATie : public HonestBeside, public ::testing::WithParamInterface<ATiedTrigger> {};

// A card targets another and puts on it a trigger that stops with the card, whose condition runs away and which is set
// aside. When the tie ends, the trigger leaves the target with it, set aside or not, so that no new condition can
// bring it back; while the tie lasts, it stays.
TEST_P(ATriggerOfATie, EndsWithTheTie) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  Field(0, Monster(103).With(AtStandby(std::string(R"(
    local source, target = Find(101), Find(102)
    source:SetCardTarget(target)
    local tied = Effect.CreateEffect(source)
    tied:SetType(EFT_OWN_CARD | EFT_TRIGGER_FORCED)
    tied:SetCode(EVC_CUSTOM_BASE)
    tied:SetRange(ZONE_MONSTER)
    tied:SetProperty(EFP_OWNER_DISABLES)
    tied:SetCondition(function() while true do end end)
    target:RegisterEffect(tied)
    for i = 1, 2 do Duel.RaiseSingleEvent(target, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end
    )") + GetParam().after)));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c103: "), HasSubstr(kNoMore))));
  EXPECT_EQ(EffectOn(*duel(), 102, EVC_CUSTOM_BASE) != nullptr, GetParam().stays);
}

INSTANTIATE_TEST_SUITE_P(
    Ties, ATriggerOfATie,
    ::testing::Values(ATiedTrigger{"Kept", "", true},
                      ATiedTrigger{"EndedByLeaving", "Duel.SendtoGrave(source, WHY_EFFECT)", false},
                      ATiedTrigger{"EndedByTurningFaceDown", "Duel.ChangePosition(source, FACE_DOWN_DEFENSE)", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A trigger of its card's own whose condition ran away is set aside; when its card's effects come into force again, it
// is renewed with the others, newer than an effect made before.
TEST_F(RunawaySilencing, AnEffectSetAsideIsRenewedAsItsCardsEffectsComeIntoForce) {
  Field(0, Monster(101).With("Add(c, {type = EFT_OWN_CARD | EFT_TRIGGER_FORCED, code = EVC_CUSTOM_BASE, "
                             "property = EFP_NEEDS_RANGE, range = ZONE_MONSTER, "
                             "condition = function() while true do end end})"));
  Field(0, Monster(103).With(AtStandby(R"(
    local loaded = Find(101)
    for i = 1, 2 do Duel.RaiseSingleEvent(loaded, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end
    Add(c, {code = 500})
    Duel.ChangePosition(loaded, FACE_DOWN_DEFENSE)
    Duel.ChangePosition(loaded, FACE_UP_ATTACK))")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  const DuelEffect* renewed = EffectOn(*duel(), 101, EVC_CUSTOM_BASE);
  const DuelEffect* made_before = EffectOn(*duel(), 103, 500);
  ASSERT_TRUE(renewed && made_before);
  EXPECT_GT(renewed->field_id, made_before->field_id);
}

// An effect whose operation ran away leaves the walks of its event; given another operation, it answers again.
TEST_F(RunawaySilencing, AnEffectSetAsideForItsSilencedOperationAnswersAgainWithANewOne) {
  Field(0, Monster(101).With(R"(
    local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
                      operation = function() while true do end end})
)" + AtStandby("if again then e:SetOperation(function() Note('answers again') end) end  again = true "
               "for i = 1, 2 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  EXPECT_THAT(debug_texts, IsEmpty());
  EndTurn();
  EXPECT_THAT(debug_texts, ElementsAre("answers again", "answers again"));
}

class AnEffectPutBack : public HonestBeside, public ::testing::WithParamInterface<AnsweredEvent> {};

// Of two continuous effects of a card that answer one event, the first runs away and is set aside; given another
// operation, it runs before the second again, as it did before it was set aside.
TEST_P(AnEffectPutBack, TakesItsPlaceAgain) {
  const std::string effect =
      "Add(c, {type = " + std::string(GetParam().type) + ", code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, operation = ";
  Field(0, Monster(101).With("local first = " + effect + "function() while true do end end})\n" + effect +
                             "function() Note('second') end})\n" +
                             AtStandby("if again then first:SetOperation(function() Note('first') end) end  local "
                                       "raises = again and 1 or 2  again = true  for i = 1, raises do " +
                                       std::string(GetParam().raise) + " end")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  debug_texts.clear();
  EndTurn();
  EXPECT_THAT(debug_texts, ElementsAre("first", "second"));
}

INSTANTIATE_TEST_SUITE_P(Lists, AnEffectPutBack,
                         ::testing::Values(AnsweredEvent{"EFT_AREA | EFT_CONTINUOUS",
                                                         "Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)"},
                                           AnsweredEvent{"EFT_OWN_CARD | EFT_CONTINUOUS",
                                                         "Duel.RaiseSingleEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)"}),
                         [](const auto& info) { return std::string(info.index == 0 ? "OfTheField" : "OfItsCard"); });

// A player's flag whose condition ran away is set aside; a reset of the flag still ends it, so that no new condition
// brings it back.
TEST_F(RunawaySilencing, AFlagSetAsideForItsSilencedConditionIsStillReset) {
  Field(0, Monster(101).With(AtStandby(R"(
    local flag = Duel.RegisterFlagEffect(0, 7, 0, 0, 1)
    flag:SetCondition(function() while true do end end)
    for i = 1, 2 do local _ = Duel.GetFlagEffect(0, 7) end
    Duel.ResetFlagEffect(0, 7)
    flag:SetCondition(function() return true end)
    Note(Duel.GetFlagEffect(0, 7)))")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  EXPECT_THAT(debug_texts, ElementsAre("0"));
}

// Fifty-nine thousand flags of the opponent, whose condition ran away, are set aside; an honest card that resets a flag
// of the same number two hundred times does not walk them each time, and their maker is charged for none of it.
TEST_F(RunawaySilencing, FlagsSetAsideAreNotWalkedByTheResetsOfAnotherPlayersFlag) {
  constexpr int64_t kClones = 59'000;
  constexpr int64_t kResets = 200;
  Field(0, Monster(101).With("local flag = Duel.RegisterFlagEffect(1, 7, 0, 0, 1)  flag:SetCondition(function() while "
                             "true do end end)  for i = 1, " +
                             std::to_string(kClones) +
                             " do Duel.RegisterEffect(flag:Clone(), 1) end  local _ = "
                             "Duel.GetFlagEffect(1, 7)"));
  Field(0, Monster(103).With(AtStandby("for i = 1, " + std::to_string(kResets) +
                                       " do Duel.ResetFlagEffect(0, 7) end  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  EXPECT_LT(duel()->script_host.budget.largest_card_action(), kResets * kClones * kEffectVisitWork / 4);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

struct HoardOfOffers {
  const char* name;
  const char* effect;  // The clones' type and code, which run no function.
  EffectKind kind;
};

std::ostream& operator<<(std::ostream& out, const HoardOfOffers& hoard) { return out << hoard.name; }

class AHoardOfOffers : public HonestBeside, public ::testing::WithParamInterface<HoardOfOffers> {};

// Sixty thousand clones of an effect that runs no function are offered in a window, more than their card may hold,
// and their card is silenced: no offer of its can be held any more, so they leave the walks, which would otherwise
// look at each of them at every window and event to come, for nothing.
TEST_P(AHoardOfOffers, LeavesTheWalksOnceItsCardIsSilenced) {
  Field(0, Monster(101).With("local e = Add(c, {range = ZONE_MONSTER, " + std::string(GetParam().effect) +
                             "})  for i = 1, 59000 do c:RegisterEffect(e:Clone()) end"));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  PassAll();
  // The card as a whole, not one of its functions.
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: this script holds more of the duel's memory")));
  ExpectTheHonestEffectInThisTurnAndTheNext();
  EndTurn();
  int left = 0;
  for (const DuelEffect* effect : duel()->field->effects_by_kind.Find(GetParam().kind)) {
    left += effect->GetHandler()->profile.code == 101;
  }
  EXPECT_EQ(left, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AHoardOfOffers,
    ::testing::Values(HoardOfOffers{"QuickEffects", "type = EFT_QUICK_OPTIONAL, code = EVC_FREE_CHAIN",
                                    EffectKind::kOptionalQuick},
                      HoardOfOffers{"IgnitionEffects", "type = EFT_IGNITION", EffectKind::kIgnition}),
    [](const auto& info) { return std::string(info.param.name); });

// Forty thousand clones of a card's activation that answers a custom event, which a monster cannot use, are met when
// the window after ten events that an honest card raises offers responses to each: the walks are their card's to pay,
// beyond the raiser's share, as the walks of events are, for what asking about each effect costs.
TEST_F(RunawaySilencing, TheWindowsWalksOverTheManyEffectsOfACardAreThatCardsToPay) {
  constexpr int64_t kClones = 40'000;
  constexpr int64_t kEvents = 10;
  Field(0,
        Monster(101).With(WithClones(
            "type = EFT_CARD_ACTIVATION, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, operation = function() end",
            kClones)),
        FACE_DOWN_DEFENSE);
  Field(0,
        Monster(102).With(AtStandby("for i = 1, " + std::to_string(kEvents) +
                                    " do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_GT(duel()->script_host.budget.largest_card_action(),
            kEvents * (kClones - kRaisersShareOfACardsEffects) * kEffectOfferWork);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// Forty thousand clones of a replacement of a send, which run no function, are met by both walks that queue the
// replacements of the turn player and then of the other when an honest card sends nothing four times: their card pays
// for meeting each once a send, not twice.
TEST_F(RunawaySilencing, TheReplacementsOfASendAreChargedOnceForBothPlayersWalks) {
  constexpr int64_t kClones = 40'000;
  constexpr int64_t kSends = 4;
  Field(0,
        Monster(101).With(
            WithClones("type = EFT_AREA | EFT_CONTINUOUS, code = EFC_SEND_REPLACE, range = ZONE_MONSTER", kClones)),
        FACE_DOWN_DEFENSE);
  Field(0, Monster(103).With(AtStandby("for i = 1, " + std::to_string(kSends) +
                                       " do Duel.SendtoGrave(Group.CreateGroup(), WHY_EFFECT) end  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  const int64_t once = kSends * (kClones - kRaisersShareOfACardsEffects) * kEffectOfferWork;
  EXPECT_GT(duel()->script_host.budget.largest_card_action(), once);
  EXPECT_LT(duel()->script_host.budget.largest_card_action(), once * 3 / 2);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// An honest card asks four times which effects of a code a monster has, of which a hostile card's twenty thousand
// clones are nearly all: it is handed every one each time, and handing back those beyond its share costs their card,
// as walking them does, and not the honest card.
TEST_F(RunawaySilencing, TheEffectsThatACardIsHandedBackAreTheirCardsToPay) {
  constexpr int64_t kClones = 20'000;
  constexpr int64_t kAsks = 4;
  Field(1, Monster(101).With(WithClones("code = 1000", kClones)));
  Field(0, Monster(102).With(AtStandby("local monster, handed = Duel.GetFieldGroup(0, 0, ZONE_MONSTER):GetFirst()  "
                                       "for i = 1, " +
                                       std::to_string(kAsks) +
                                       " do handed = select('#', monster:IsHasEffect(1000)) end  "
                                       "Note(tostring(handed))")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_GE(duel()->script_host.budget.largest_card_action(),
            kAsks * (kClones + 1 - kRaisersShareOfACardsEffects) * (kEffectVisitWork + kScriptElementCost));
  ExpectTheHonestEffectInThisTurnAndTheNext(std::to_string(kClones + 1));
}

// The fields of a limit on special summons that binds the player of its card, but for its value, and what enables the
// count that it limits.
constexpr char kSummonLimit[] =
    "type = EFT_AREA, code = EFC_SPSUMMON_COUNT_LIMIT, range = ZONE_MONSTER, property = EFP_TARGETS_PLAYERS, "
    "target_range = {1, 0}, value = ";
constexpr char kCountSummons[] = "Duel.EnableGlobalFlag(GFLAG_SPSUMMON_COUNT)\n";
// How many clones of an effect that runs no function a hostile card makes.
constexpr int64_t kPassiveClones = 59'000;

std::string SummonLimitClones(int value) {
  return kCountSummons + WithClones(kSummonLimit + std::to_string(value), kPassiveClones);
}

// Fifty-nine thousand clones of a special-summon limit that binds nobody, with no function or with a condition that
// costs each call little, are met whenever an honest card asks two hundred times whether its player may special
// summon, and when it summons: the walks beyond the asker's share, and the calls that they make, are the clones'
// maker's, which is silenced for them, and its clones then leave the limits, so that they cost the honest checks of the
// next turn nothing. The honest card's own limit of one special summon a turn still holds, in this turn and the next.
class ClonedSummonLimits : public HonestBeside, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClonedSummonLimits, AreTheirMakersToPay) {
  Field(1, Monster(101).With(kCountSummons +
                             WithClones(GetParam() + (kSummonLimit + std::string("1000000")), kPassiveClones)));
  Field(0, Monster(102).With(kCountSummons + ("Add(c, {" + std::string(kSummonLimit) + "1})\n") + AtStandby(R"(
          local asked = true
          for i = 1, 200 do asked = asked and Duel.IsPlayerCanSpecialSummon(0) end
          Duel.SpecialSummon(Duel.GetFieldGroup(0, ZONE_HAND, 0):GetFirst(), 0, 0, 0, false, false, FACE_UP_ATTACK)
          Note(tostring(asked) .. ' ' .. tostring(Duel.IsPlayerCanSpecialSummon(0))))")));
  Hand(0, Monster(103));
  Hand(0, Monster(104));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  ExpectTheHonestEffectInThisTurnAndTheNext("true false");
  EXPECT_THAT(Monsters(0), UnorderedElementsAre(102, 103, 104));
  EXPECT_LT(duel()->field->spsummon_limit_effects.size(), kPassiveClones / 100);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ClonedSummonLimits, ::testing::Values("", "condition = function() return true end, "),
                         [](const auto& info) { return info.index == 0 ? "WithNoFunction" : "WithACondition"; });

// The same clones bind their own player to one special summon a turn. Once the walks have silenced their maker, the
// few of them within the asker's share stay in force, as the limits of a real card do, so that the hostile player is
// still refused a second special summon.
TEST_F(RunawaySilencing, ASilencedCardsSummonLimitStillBindsItsPlayer) {
  Field(0, Monster(101).With(SummonLimitClones(1)));
  Hand(0, Monster(103));
  Start();
  Resolve(
      "for i = 1, 200 do Duel.IsPlayerCanSpecialSummon(0) end  "
      "Duel.SpecialSummon(Find(103), 0, tp, tp, false, false, FACE_UP_ATTACK)");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  EXPECT_THAT(Monsters(0), UnorderedElementsAre(101, 103));
  EXPECT_EQ(Eval("Duel.IsPlayerCanSpecialSummon(0)"), "false");
  EXPECT_LT(duel()->field->spsummon_limit_effects.size(), kPassiveClones / 100);
}

// Fifty-nine thousand clones of an immunity to nothing, which run no function, reach every monster, and an honest card
// tests two hundred times whether it is immune to an effect of code 500, which its own immunity lets through, and to
// one of 501, which it stops: the walks beyond the honest card's share are the clones' maker's, which is silenced for
// them, and the clones leave the walks, while the honest card's immunity still answers right, in this turn and the
// next.
TEST_F(RunawaySilencing, ClonesOfAnImmunityAreTheirMakersToPay) {
  Field(1, Monster(101).With(WithClones("type = EFT_AREA, code = EFC_IMMUNE, range = ZONE_MONSTER, "
                                        "target_range = {ZONE_MONSTER, ZONE_MONSTER}, value = 0",
                                        kPassiveClones)));
  Field(0, Monster(102).With(R"(
          Add(c, {code = EFC_IMMUNE, value = function(_, effect) return effect:GetCode() == 501 end})
          local let_through, stopped = Add(c, {code = 500}), Add(c, {code = 501})
)" + AtStandby(R"(
          local answers = ''
          for i = 1, 200 do
            answers = tostring(c:IsImmuneToEffect(let_through)) .. ' ' .. tostring(c:IsImmuneToEffect(stopped))
          end
          Note(answers))")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  ExpectTheHonestEffectInThisTurnAndTheNext("false true");
  EXPECT_LT(duel()->field->GetFieldCard(0, ZONE_MONSTER, 0)->immunity_effects.size(), kPassiveClones / 100);
}

// The same for clones of an immunity whose value is a function, asked 200 times whether the asker's card is immune.
TEST_F(RunawaySilencing, CallsOfClonedImmunitiesAreTheirMakersToPay) {
  Field(1,
        Monster(101).With(WithClones("type = EFT_AREA, code = EFC_IMMUNE, range = ZONE_MONSTER, "
                                     "target_range = {ZONE_MONSTER, ZONE_MONSTER}, value = function() return false end",
                                     kPassiveClones)));
  Field(0, Monster(102).With(R"(
          local let_through = Add(c, {code = 500})
)" + AtStandby(R"(
          local answers = ''
          for i = 1, 200 do
            answers = tostring(c:IsImmuneToEffect(let_through))
          end
          Note(answers))")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  EXPECT_THAT(debug_texts, ElementsAre("false"));
}

// A hostile card's clones of a prohibition or a count that reaches both players, each calling a function at every
// check, and the honest card's own effect of the same code and what it asks two hundred times.
struct ClonedPlayerEffects {
  const char* name;
  const char* clones;  // the fields of the hostile effect, but the range and whom it reaches
  const char* honest;  // the fields of the honest card's effect, likewise
  const char* ask;     // the honest card's question, whose answers it notes
  const char* answer;
};

std::ostream& operator<<(std::ostream& out, const ClonedPlayerEffects& effects) { return out << effects.name; }

class ClonedPlayerEffectsBeside : public HonestBeside, public ::testing::WithParamInterface<ClonedPlayerEffects> {
 protected:
  // The hostile card's clones, registered first, and the honest card that asks `asks` times at each standby.
  void Place(int64_t clones, int asks) {
    const std::string reaching_both = kReachingBothPlayers;
    Field(1, Monster(101).With(WithClones(reaching_both + GetParam().clones, clones)));
    Field(0, Monster(102).With("Add(c, {" + reaching_both + GetParam().honest + "})\n" +
                               AtStandby("local answers = ''  for i = 1, " + std::to_string(asks) +
                                         " do answers = " + GetParam().ask + " end  Note(answers)")));
    Hand(0, Monster(103));
  }
};

// Fifty-nine thousand clones that forbid nothing, or that count no more than the duel does, are met whenever an honest
// card asks two hundred times what its player may do or how many: the calls that the walks make for the clones beyond
// the asker's share are their maker's, which is silenced for them, and its clones then leave the walks, while the
// honest card's own prohibition or count still answers right, in this turn and the next.
TEST_P(ClonedPlayerEffectsBeside, AreTheirMakersToPay) {
  Place(kPassiveClones, 200);
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  ExpectTheHonestEffectInThisTurnAndTheNext(GetParam().answer);
  EXPECT_LT(LastingEffectsWalked(101), kPassiveClones / 100);
}

// A hundred clones in force, too few to weigh, come before the honest card's effect of the same code: it still counts,
// however many come before it.
using FewClonedPlayerEffects = ClonedPlayerEffectsBeside;

TEST_P(FewClonedPlayerEffects, HideNoHonestEffect) {
  Place(100, 1);
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  ExpectTheHonestEffectInThisTurnAndTheNext(GetParam().answer);
}

constexpr ClonedPlayerEffects kProhibitionsWithATarget{
    "ProhibitionsWithATarget", "code = EFC_CANNOT_RELEASE, target = function() return false end",
    "code = EFC_CANNOT_RELEASE, target = function(_, card) return card:GetCode() == 103 end",
    "tostring(Duel.IsPlayerCanRelease(0, c)) .. ' ' .. tostring(Duel.IsPlayerCanRelease(0, Find(103)))", "true false"};
constexpr ClonedPlayerEffects kSpecialSummonsLeft{
    "SpecialSummonsLeft", "code = EFC_SPSUMMONS_LEFT, value = function() return 100 end",
    "code = EFC_SPSUMMONS_LEFT, value = 1",
    "tostring(Duel.IsPlayerCanSpecialSummonCount(0, 1)) .. ' ' .. tostring(Duel.IsPlayerCanSpecialSummonCount(0, 2))",
    "true false"};
constexpr ClonedPlayerEffects kDrawCounts{"DrawCounts", "code = EFC_DRAW_COUNT, value = function() return 1 end",
                                          "code = EFC_DRAW_COUNT, value = 2", "tostring(Duel.GetDrawCount(1))", "2"};
// The honest card's restriction leaves its player the main zones 2 to 4 alone, and the hostile clones every zone.
constexpr ClonedPlayerEffects kZoneRestrictions{
    "ZoneRestrictions", "code = EFC_ZONE_RESTRICTION, value = function() return 0x7f007f end",
    "code = EFC_ZONE_RESTRICTION, value = 0x1c001c", "tostring(Duel.GetLocationCount(0, ZONE_MONSTER))", "3"};

INSTANTIATE_TEST_SUITE_P(Kinds, ClonedPlayerEffectsBeside,
                         ::testing::Values(kProhibitionsWithATarget,
                                           ClonedPlayerEffects{
                                               "ProhibitionsWithACondition",
                                               "code = EFC_CANNOT_RELEASE, condition = function() return false end",
                                               kProhibitionsWithATarget.honest, kProhibitionsWithATarget.ask,
                                               kProhibitionsWithATarget.answer},
                                           kSpecialSummonsLeft, kDrawCounts, kZoneRestrictions),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Kinds, FewClonedPlayerEffects,
    ::testing::Values(kProhibitionsWithATarget, kSpecialSummonsLeft, kDrawCounts,
                      ClonedPlayerEffects{
                          "ProhibitionsOfAll", "code = EFC_CANNOT_SPSUMMON, target = function() return false end",
                          "code = EFC_CANNOT_SPSUMMON", "tostring(Duel.IsPlayerCanSpecialSummon(0))", "false"},
                      ClonedPlayerEffects{"DamageChanges",
                                          "code = EFC_CHANGE_DAMAGE, value = function(_, _, amount) return amount end",
                                          "code = EFC_CHANGE_DAMAGE, value = 0",
                                          "Duel.Damage(0, 100, WHY_EFFECT) .. ' ' .. Duel.GetLP(0)", "0 8000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The hostile card's one prohibition or count of that code runs away the first time that the honest card asks it, and
// is silenced by its own bound: what the failed call returns is no answer of its card's, so the honest card's own
// effect decides, from that very question on.
using ARunawayPlayerEffect = ClonedPlayerEffectsBeside;

TEST_P(ARunawayPlayerEffect, AnswersNothing) {
  Place(0, 1);
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext(GetParam().answer);
}

// Each runs away from the first of the honest card's questions on.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ARunawayPlayerEffect,
    ::testing::Values(
        ClonedPlayerEffects{
            "SpecialSummonsLeft",
            "code = EFC_SPSUMMONS_LEFT, value = function() if ASKED then while true do end end return 100 end",
            kSpecialSummonsLeft.honest,
            "(function() ASKED = true end)() or tostring(Duel.IsPlayerCanSpecialSummonCount(0, 1))", "true"},
        ClonedPlayerEffects{
            "DrawCounts", "code = EFC_DRAW_COUNT, value = function() if ASKED then while true do end end return 1 end",
            kDrawCounts.honest, "(function() ASKED = true end)() or tostring(Duel.GetDrawCount(1))", "2"},
        ClonedPlayerEffects{
            "ZoneLimits",
            "code = EFC_MONSTER_ZONE_LIMIT, value = function() if ASKED then while true do end end return 5 end",
            "code = EFC_MONSTER_ZONE_LIMIT, value = 5",
            "(function() ASKED = true end)() or tostring(Duel.GetLocationCount(0, ZONE_MONSTER))", "4"},
        // What the failed call returns, no zone, would leave the player none for as long as the restriction lasts.
        ClonedPlayerEffects{
            "ZoneRestrictions",
            "code = EFC_ZONE_RESTRICTION, value = function() if ASKED then while true do end end return 0x7f007f end",
            kZoneRestrictions.honest,
            "(function() ASKED = true end)() or tostring(Duel.GetLocationCount(0, ZONE_MONSTER))", "3"},
        ClonedPlayerEffects{"LifePointCosts",
                            "code = EFC_CHANGE_LP_COST, value = function(_, _, _, cost) "
                            "if ASKED then while true do end end return cost end",
                            "code = EFC_CHANGE_LP_COST, value = function(_, _, _, cost) return cost end",
                            "(function() ASKED = true end)() or tostring(Duel.CheckLPCost(0, 9000))", "false"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same for a hostile card's one prohibition or count whose value raises an error: what the failed call returns, 0,
// would draw no card, leave no zone, forbid every special summon, make every cost of life points free, or take all the
// damage away.
using APlayerEffectThatErrs = ClonedPlayerEffectsBeside;

TEST_P(APlayerEffectThatErrs, AnswersNothing) {
  Place(0, 1);
  Start();
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(HasSubstr("no answer"))));
  EXPECT_THAT(debug_texts, ElementsAre(GetParam().answer));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, APlayerEffectThatErrs,
    ::testing::Values(
        ClonedPlayerEffects{"DrawCounts", "code = EFC_DRAW_COUNT, value = function() error('no answer') end",
                            kDrawCounts.honest, kDrawCounts.ask, kDrawCounts.answer},
        ClonedPlayerEffects{"ZoneLimits", "code = EFC_MONSTER_ZONE_LIMIT, value = function() error('no answer') end",
                            "code = EFC_MONSTER_ZONE_LIMIT, value = 5",
                            "tostring(Duel.GetLocationCount(0, ZONE_MONSTER))", "4"},
        ClonedPlayerEffects{"ZoneRestrictions",
                            "code = EFC_ZONE_RESTRICTION, value = function() error('no answer') end",
                            kZoneRestrictions.honest, kZoneRestrictions.ask, kZoneRestrictions.answer},
        ClonedPlayerEffects{"SpecialSummonsLeft",
                            "code = EFC_SPSUMMONS_LEFT, value = function() error('no answer') end",
                            kSpecialSummonsLeft.honest, kSpecialSummonsLeft.ask, kSpecialSummonsLeft.answer},
        ClonedPlayerEffects{"LifePointCosts", "code = EFC_CHANGE_LP_COST, value = function() error('no answer') end",
                            "code = EFC_CHANGE_LP_COST, value = function(_, _, _, cost) return cost end",
                            "tostring(Duel.CheckLPCost(0, 9000))", "false"},
        ClonedPlayerEffects{"DamageChanges", "code = EFC_CHANGE_DAMAGE, value = function() error('no answer') end",
                            "code = EFC_CHANGE_DAMAGE, value = function(_, _, amount) return amount * 2 end",
                            "Duel.Damage(0, 100, WHY_EFFECT) .. ' ' .. Duel.GetLP(0)", "200 7800"}),
    [](const auto& info) { return std::string(info.param.name); });

// A hand limit and a change of battle damage of a hostile card's whose value raises an error decide nothing: the honest
// card's own does, where 0 would have its player discard the whole hand, or take the battle's damage away.
class AnErringCountBeside : public HonestBeside {
 protected:
  void Place(const std::string& code, const std::string& honest_value) {
    const std::string reaching_both = std::string(kReachingBothPlayers) + "code = " + code + ", ";
    Field(0, Monster(102, 1800).With("Add(c, {" + reaching_both + "value = " + honest_value + "})"));
    Field(1, Monster(101, 0, 0).With("Add(c, {" + reaching_both + "value = function() error('no answer') end})"));
  }
};

TEST_F(AnErringCountBeside, LeavesTheHonestHandLimitToMakeItsPlayerDiscard) {
  Place("EFC_HAND_LIMIT", "1");
  for (const uint32_t code : {103, 104, 105}) Hand(0, Monster(code));
  Start();
  EndTurn();
  Choose({103, 104});
  EXPECT_THAT(CardsIn(0, ZONE_HAND), ElementsAre(105));
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(HasSubstr("no answer"))));
}

TEST_F(AnErringCountBeside, LeavesTheHonestChangeOfBattleDamageToDecideIt) {
  Place("EFC_CHANGE_BATTLE_DAMAGE", "100");
  Start();
  Attack(102, 101);
  EXPECT_THAT(TakeEvents({DMSG_DAMAGE}), ElementsAre("DAMAGE 1 100"));
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(HasSubstr("no answer"))));
}

// A hundred clones of a hostile area effect that reaches every monster and grants nothing come before the honest card's
// area effect of the same code that reaches its own monsters: the honest card's still applies to its monster against
// its own effect, however many come before it, in this turn and the next.
using FewClonedCardEffects = ClonedPlayerEffectsBeside;

TEST_P(FewClonedCardEffects, HideNoHonestEffect) {
  const std::string area = "type = EFT_AREA, range = ZONE_MONSTER, ";
  Field(1,
        Monster(101).With(WithClones(area + "target_range = {ZONE_MONSTER, ZONE_MONSTER}, " + GetParam().clones, 100)));
  Field(0, Monster(102).With("E = Add(c, {" + area + "target_range = {ZONE_MONSTER, 0}, " + GetParam().honest + "})\n" +
                             AtStandby("Note(" + std::string(GetParam().ask) + ")")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  ExpectTheHonestEffectInThisTurnAndTheNext(GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FewClonedCardEffects,
    ::testing::Values(
        ClonedPlayerEffects{"Indestructibility", "code = EFC_INDESTRUCTIBLE, value = function() return false end",
                            "code = EFC_INDESTRUCTIBLE, value = 1", "tostring(c:IsDestructable(E))", "false"},
        ClonedPlayerEffects{"Shields", "code = EFC_CANNOT_BE_EFFECT_TARGET, value = function() return 0 end",
                            "code = EFC_CANNOT_BE_EFFECT_TARGET, value = 1", "tostring(c:IsCanBeEffectTarget(E))",
                            "false"}),
    [](const auto& info) { return std::string(info.param.name); });

// A hostile card's clones of an area effect that reaches every monster and changes nothing, registered first, and the
// honest card's area effect of the same code that reaches its own monsters, whose value the honest card asks `asks`
// times at each standby.
class ClonedCardEffectsBeside : public ClonedPlayerEffectsBeside {
 protected:
  void Place(int64_t clones, int asks) {
    const std::string area = "type = EFT_AREA, range = ZONE_MONSTER, ";
    Field(1, Monster(101).With(
                 WithClones(area + "target_range = {ZONE_MONSTER, ZONE_MONSTER}, " + GetParam().clones, clones)));
    Field(0, Monster(102).With("Add(c, {" + area + "target_range = {ZONE_MONSTER, 0}, " + GetParam().honest + "})\n" +
                               AtStandby("local answers = ''  for i = 1, " + std::to_string(asks) +
                                         " do answers = " + GetParam().ask + " end  Note(answers)")));
  }
};

// A hundred clones, more than a list keeps in place, come first: the honest card's effect still counts.
TEST_P(ClonedCardEffectsBeside, HideNoHonestEffect) {
  Place(100, 1);
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  ExpectTheHonestEffectInThisTurnAndTheNext(GetParam().answer);
}

// Fifty-nine thousand clones whose value is a function are met whenever the honest card asks two hundred times: the
// calls of their values beyond the asker's share are their maker's, which is silenced for them, and its clones then
// leave the walks, while the honest card's effect still answers right, in this turn and the next.
TEST_P(ClonedCardEffectsBeside, AreTheirMakersToPay) {
  Place(kPassiveClones, 200);
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  ExpectTheHonestEffectInThisTurnAndTheNext(GetParam().answer);
  EXPECT_LT(LastingEffectsWalked(101), kPassiveClones / 100);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ClonedCardEffectsBeside,
    ::testing::Values(
        ClonedPlayerEffects{"FusionMaterial", "code = EFC_CANNOT_BE_FUSION_MATERIAL, value = function() return 0 end",
                            "code = EFC_CANNOT_BE_FUSION_MATERIAL, value = 1", "tostring(c:IsCanBeFusionMaterial())",
                            "false"},
        ClonedPlayerEffects{"SynchroMaterial", "code = EFC_CANNOT_BE_SYNCHRO_MATERIAL, value = function() return 0 end",
                            "code = EFC_CANNOT_BE_SYNCHRO_MATERIAL, value = 1", "tostring(c:IsCanBeSynchroMaterial())",
                            "false"},
        ClonedPlayerEffects{"SetCodes", "code = EFC_ADD_SET_CODE, value = function() return 0x1 end",
                            "code = EFC_ADD_SET_CODE, value = 0x99", "tostring(c:IsSetCard(0x99))", "true"},
        ClonedPlayerEffects{"LinkAttributes", "code = EFC_EXTRA_LINK_ATTRIBUTE, value = function() return 0 end",
                            "code = EFC_EXTRA_LINK_ATTRIBUTE, value = ATTRIBUTE_DAWN",
                            "tostring(c:GetLinkAttribute(0) == ATTRIBUTE_STONE | ATTRIBUTE_DAWN)", "true"},
        ClonedPlayerEffects{"SparedByEffect",
                            "code = EFC_INDESTRUCTIBLE_BY_EFFECT, value = function() return false end",
                            "code = EFC_INDESTRUCTIBLE_BY_EFFECT, value = 1",
                            "tostring(c:IsDestructable(Effect.CreateEffect(c)))", "false"},
        ClonedPlayerEffects{"SparedByCount", "code = EFC_INDESTRUCTIBLE_COUNT, value = function() return 0 end",
                            "code = EFC_INDESTRUCTIBLE_COUNT, value = 1",
                            "tostring(c:IsDestructable(Effect.CreateEffect(c)))", "false"},
        ClonedPlayerEffects{"FusionCodes", "code = EFC_EXTRA_FUSION_CODE, value = function() return 0 end",
                            "code = EFC_EXTRA_FUSION_CODE, value = 555", "tostring(c:IsFusionCode(555))", "true"},
        ClonedPlayerEffects{"FusionAttribute", "code = EFC_CHANGE_FUSION_ATTRIBUTE, value = function() return 0 end",
                            "code = EFC_CHANGE_FUSION_ATTRIBUTE, value = ATTRIBUTE_DAWN",
                            "tostring(c:GetFusionAttribute(0) == ATTRIBUTE_DAWN)", "true"},
        // The clones below set what is printed: once silenced, they set nothing, not 0.
        ClonedPlayerEffects{"SynchroLevel", "code = EFC_SYNCHRO_LEVEL, value = function() return 7 end",
                            "code = EFC_SYNCHRO_LEVEL, value = 7", "tostring(c:GetSynchroLevel(c))", "7"},
        ClonedPlayerEffects{"Attack", "code = EFC_SET_ATTACK, value = function() return 1000 end",
                            "code = EFC_UPDATE_ATTACK, value = 100", "tostring(c:GetAttack())", "1100"},
        ClonedPlayerEffects{"Defence", "code = EFC_SET_DEFENSE, value = function() return 1000 end",
                            "code = EFC_UPDATE_DEFENSE, value = 100", "tostring(c:GetDefense())", "1100"},
        ClonedPlayerEffects{"Level", "code = EFC_CHANGE_LEVEL, value = function() return 4 end",
                            "code = EFC_UPDATE_LEVEL, value = 1", "tostring(c:GetLevel())", "5"},
        ClonedPlayerEffects{"Type",
                            "code = EFC_CHANGE_TYPE, value = function() return CTYPE_MONSTER | CTYPE_EFFECT end",
                            "code = EFC_ADD_TYPE, value = CTYPE_TUNER",
                            "tostring(c:GetType() == CTYPE_MONSTER | CTYPE_EFFECT | CTYPE_TUNER)", "true"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a hostile card's clones of an area effect that reaches every hand, and the honest monster of level 7 in the
// hand with effects of its own (`honest`, its script), are for a summon: the honest card asks `ask` of that monster.
struct ClonedSummonRule {
  const char* name;
  const char* clones;
  const char* honest;
  const char* ask;
  const char* answer;
};

std::ostream& operator<<(std::ostream& out, const ClonedSummonRule& rule) { return out << rule.name; }

class ClonedSummonRulesBeside : public HonestBeside, public ::testing::WithParamInterface<ClonedSummonRule> {
 protected:
  // The honest card asks `asks` times at each standby, once its player has used the normal summon of the turn.
  void Place(int64_t clones, int asks) {
    const std::string to_hands = "type = EFT_AREA, range = ZONE_MONSTER, target_range = {ZONE_HAND, ZONE_HAND}, ";
    Field(1, Monster(101).With(WithClones(to_hands + GetParam().clones, clones)));
    Hand(0, Monster(103).Level(7).With(GetParam().honest));
    Field(0, Monster(102).With(
                 AtStandby("Duel.IncreaseSummonedCount()  local card = Duel.GetFieldGroup(0, ZONE_HAND, 0):GetFirst()  "
                           "local answers = ''  for i = 1, " +
                           std::to_string(asks) + " do answers = " + GetParam().ask + " end  Note(answers)")));
  }
};

// Fifty-nine thousand clones whose functions cost a little at each call are met whenever the honest card asks two
// hundred times: the calls beyond the asker's share are their maker's, which is silenced for them, while the honest
// card's own effect still answers right, in this turn and the next.
TEST_P(ClonedSummonRulesBeside, AreTheirMakersToPay) {
  Place(kPassiveClones, 200);
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  ExpectTheHonestEffectInThisTurnAndTheNext(GetParam().answer);
}

// With no tributes needed, the honest monster is summoned by any summon of the turn that is left.
constexpr char kNoTributes[] = "Add(c, {code = EFC_DECREASE_TRIBUTE, value = 0x20002})";

INSTANTIATE_TEST_SUITE_P(
    Kinds, ClonedSummonRulesBeside,
    ::testing::Values(
        ClonedSummonRule{"TributeReductions", "code = EFC_DECREASE_TRIBUTE, value = function() return 0 end",
                         "Add(c, {code = EFC_DECREASE_TRIBUTE, value = 0x10001})",
                         "table.concat({card:GetTributeRequirement()}, ' ')", "1 1"},
        ClonedSummonRule{"Procedures",
                         "code = EFC_SUMMON_PROC, condition = function(e, c) return c == nil end, "
                         "value = function() return 0 end",
                         "Add(c, {code = EFC_SUMMON_PROC, condition = function(e, c) return c == nil or true end})",
                         "tostring(card:IsSummonable(true, nil))", "true"},
        // The hostile ones leave no zone to summon to, and once silenced grant no summon on terms of none either.
        ClonedSummonRule{"ExtraSummons", "code = EFC_EXTRA_SUMMON, value = function() return 0 end", kNoTributes,
                         "tostring(card:IsSummonable(false, nil))", "false"}),
    [](const auto& info) { return std::string(info.param.name); });

// The hostile card's one effect of that code runs away the first time that the honest card asks, and is silenced by
// its own bound: what its failed call returns is no answer of its card's, so it grants the honest card's monster no
// summon that it had not before, from that very question on.
using ARunawaySummonRule = ClonedSummonRulesBeside;

TEST_P(ARunawaySummonRule, GrantsNothing) {
  Place(0, 1);
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext(GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ARunawaySummonRule,
    ::testing::Values(
        // Of level 7, with no monster to tribute but the honest card, which is not enough.
        ClonedSummonRule{"Procedures",
                         "code = EFC_SUMMON_PROC, condition = function() return true end, "
                         "value = function() if ASKED then while true do end end return 0 end",
                         "", "(function() ASKED = true end)() or tostring(card:IsSummonable(true, nil))", "false"},
        // The normal summon of the turn is used, and only the runaway would grant another.
        ClonedSummonRule{"ExtraSummons",
                         "code = EFC_EXTRA_SUMMON, value = function() if ASKED then while true do end end return 0 end",
                         kNoTributes, "(function() ASKED = true end)() or tostring(card:IsSummonable(false, nil))",
                         "false"},
        // The only way of summoning the monster that the hostile card gives it forbids it no other once silenced.
        ClonedSummonRule{"OnlyProcedures",
                         "code = EFC_ONLY_SUMMON_PROC, condition = function(e, c) return c == nil end, "
                         "value = function() if ASKED then while true do end end return 0 end",
                         kNoTributes, "(function() ASKED = true end)() or tostring(card:IsSummonable(true, nil))",
                         "true"}),
    [](const auto& info) { return std::string(info.param.name); });

// A thousand clones of an only way of summoning or of an additional summon, whose value raises an error, reach the
// honest card's monster in the hand, once the normal summon of the turn is used, and grant and forbid nothing: each
// question calls no more of their values than of a real card's few, as the list of the ways that may be used does,
// where it once called every clone's.
struct ErringClones {
  const char* name;
  const char* clones;  // the fields of the hostile effect, but its value and whom it reaches
  const char* ask;
  const char* answer;
};

std::ostream& operator<<(std::ostream& out, const ErringClones& clones) { return out << clones.name; }

class ErringClonesOfASummonRule : public HonestBeside, public ::testing::WithParamInterface<ErringClones> {};

TEST_P(ErringClonesOfASummonRule, AreAskedNoMoreThanTheirCardsShare) {
  const std::string to_hands = "type = EFT_AREA, range = ZONE_MONSTER, target_range = {ZONE_HAND, ZONE_HAND}, ";
  Field(1, Monster(101).With("CALLS = 0  " +
                             WithClones(to_hands + GetParam().clones +
                                            ", value = function() CALLS = CALLS + 1  error('no answer') end",
                                        1000)));
  Hand(0, Monster(103).With(kNoTributes));
  Start();
  // The list of the usable ways and the test of whether one holds the monster each ask the card's share.
  Resolve("Duel.IncreaseSummonedCount()  CALLS = 0  Note(tostring(" + std::string(GetParam().ask) +
          "))  Note(tostring(CALLS <= " + std::to_string(2 * kRaisersShareOfACardsEffects) + "))");
  EXPECT_THAT(debug_texts, ElementsAre(GetParam().answer, "true"));
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(HasSubstr("no answer"))));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ErringClonesOfASummonRule,
    ::testing::Values(
        ErringClones{"OnlyProcedures", "code = EFC_ONLY_SUMMON_PROC, condition = function(e, c) return c == nil end",
                     "Find(103):IsSummonable(true, nil)", "true"},
        ErringClones{"ExtraSummons", "code = EFC_EXTRA_SUMMON", "Find(103):IsSummonable(false, nil)", "false"},
        ErringClones{"CountedSummons", "code = EFC_EXTRA_SUMMON", "Duel.CheckSummonedCount(Find(103))", "false"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same behind clones that reach both players: the honest card's must-be-material is still named.
INSTANTIATE_TEST_SUITE_P(Lists, FewClonedPlayerEffects,
                         ::testing::Values(ClonedPlayerEffects{
                             "MustMaterials", "code = EFC_MUST_BE_SYNCHRO_MATERIAL",
                             "code = EFC_MUST_BE_SYNCHRO_MATERIAL",
                             "tostring(Duel.GetMustMaterial(0, EFC_MUST_BE_SYNCHRO_MATERIAL):IsContains(c))", "true"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the duel's own course asks behind a hundred clones that reach both players and change nothing, registered
// first: the honest card's effect of the same code still applies.
class TheCourseBehindClones : public HonestBeside {
 protected:
  void Place(const std::string& clones, const std::string& honest) {
    const std::string reaching_both = kReachingBothPlayers;
    Field(1, Monster(101, 0, 0).With(WithClones(reaching_both + clones, 100)));
    Field(0, Monster(102, 1800).With("Add(c, {" + reaching_both + honest + "})"));
  }
};

TEST_F(TheCourseBehindClones, TheHonestHandLimitMakesItsPlayerDiscard) {
  Place("code = EFC_HAND_LIMIT, value = 100", "code = EFC_HAND_LIMIT, value = 1");
  for (const uint32_t code : {103, 104, 105}) Hand(0, Monster(code));
  Start();
  EndTurn();
  Choose({103, 104});
  EXPECT_THAT(CardsIn(0, ZONE_HAND), ElementsAre(105));
}

TEST_F(TheCourseBehindClones, TheHonestChangeOfBattleDamageDecidesIt) {
  Place("code = EFC_CHANGE_BATTLE_DAMAGE, value = -1", "code = EFC_CHANGE_BATTLE_DAMAGE, value = 100");
  Start();
  Attack(102, 101);
  EXPECT_THAT(TakeEvents({DMSG_DAMAGE}), ElementsAre("DAMAGE 1 100"));
}

// Fifty-nine thousand clones of an area effect whose target aims at no card are met whenever an honest card asks two
// hundred times which of two cards in its hand its own area effect of the same code reaches: the calls of their targets
// beyond the asker's share are their maker's, which is silenced for them, and the clones leave the walks, while the
// honest effect still reaches the one card it aims at, in this turn and the next.
TEST_F(RunawaySilencing, TargetsOfClonedAreaEffectsAreTheirMakersToPay) {
  constexpr char kAreaEffect[] = "type = EFT_AREA, code = 500, range = ZONE_MONSTER, target_range = {ZONE_HAND, 0}, ";
  Field(1, Monster(101).With(WithClones("type = EFT_AREA, code = 500, range = ZONE_MONSTER, "
                                        "target_range = {ZONE_HAND, ZONE_HAND}, target = function() return false end",
                                        kPassiveClones)));
  Field(0, Monster(102).With("Add(c, {" + std::string(kAreaEffect) +
                             "target = function(_, card) return card:GetCode() == 103 end})\n" + AtStandby(R"(
          local answers = ''
          for i = 1, 200 do
            answers = tostring(Find(103):IsHasEffect(500) ~= nil) .. ' ' .. tostring(Find(104):IsHasEffect(500) ~= nil)
          end
          Note(answers))")));
  Hand(0, Monster(103));
  Hand(0, Monster(104));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  ExpectTheHonestEffectInThisTurnAndTheNext("true false");
  EXPECT_LT(LastingEffectsWalked(101), kPassiveClones / 100);
}

// A card that clones another card's effect runs that card's function for itself: the clone's runaway silences the
// clone's maker, and the function goes on for the card that wrote it.
TEST_F(RunawaySilencing, AClonedEffectRunsForTheCardThatClonedIt) {
  Field(0, Monster(102).With(R"(
    local function op(e) for i = 1, e:GetLabel() do end Note('honest') end
    Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_FREE_CHAIN, operation = op})
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            label = 1, operation = op}))"));
  Field(0, Monster(101).With(R"(
    local clone = Find(102):GetActivateEffect():Clone()
    clone:SetType(EFT_AREA | EFT_CONTINUOUS)
    clone:SetCode(EVC_PHASE_START_BASE + STEP_STANDBY)
    clone:SetRange(ZONE_MONSTER)
    clone:SetLabel(1e9)
    c:RegisterEffect(clone))"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// A card's script may give its table a lookup of its own, which the core follows to find the card's initial effect: one
// that runs away is silenced with a line that names the card, and the other cards of that script do not run it again.
TEST_F(RunawaySilencing, ALookupOfAScriptsTableThatRunsAwayIsSilenced) {
  DefineScript("./script/c101.lua",
               "setmetatable(c101, {__index = function() looked = (looked or 0) + 1  while true do end end})");
  for (const uint32_t variant : {103, 104, 105}) Hand(0, Monster(variant).With("").Alias(101));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_EQ(Eval("looked"), "1");
  EXPECT_THAT(TakeScriptErrors(), Contains(AllOf(StartsWith("c101: "), HasSubstr("calls it no more"))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// The host's questions share a budget between two replies. A value function that spends it is silenced for the
// questions, and the other value functions are still asked; the duel's own course, which a replay repeats, still calls
// it, as it does in the replay.
TEST_F(RunawaySilencing, ARunawayAnsweringTheHostIsSilencedForTheQuestionsOnly) {
  Field(0, Monster(101).With(R"(
    Add(c, {code = EFC_UPDATE_ATTACK,
            value = function() Tally('asked')  while true do pcall(function() while true do end end) end end})
    Add(c, {code = EFC_UPDATE_ATTACK, value = function() Tally('honest')  return 100 end}))"));
  Start();
  TakeScriptErrors();
  const int asked = Tallied("asked");
  const int honest = Tallied("honest");
  for (int question = 0; question < 5; ++question) CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  EXPECT_EQ(Tallied("asked") - asked, 1);
  EXPECT_EQ(Tallied("honest") - honest, 5);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMoreInQuestions))));
  Attack(101);
  EXPECT_EQ(Tallied("asked") - asked, 2);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  EXPECT_EQ(LifePoints(1), 8000 - 1100);
}

// The words of a card's record: its length, its flags, and then its values in the order of their flags.
std::vector<uint32_t> WordsOf(const std::vector<uint8_t>& record) {
  std::vector<uint32_t> words;
  for (ByteReader reader(record); reader.remaining() > 0;) words.push_back(reader.ReadU32());
  return words;
}

// A single call that answers the host and asks at once for more than the questions' budget is stopped by its own bound:
// it is silenced for the questions alone, and the honest value function of another card is still asked, in the same
// question and the next.
TEST_F(RunawaySilencing, AQuestionsRunawayThatAsksForMuchAtOnceIsSilencedAlone) {
  Field(0,
        Monster(101).With(
            "Add(c, {code = EFC_UPDATE_ATTACK, value = function() if hold then local s = ('x'):rep(2^24) end return 0 "
            "end})"));
  Field(0, Monster(102, 1900).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() return 50 end})"));
  Start();
  RunLua("hold = true");
  for (int question = 0; question < 3; ++question) {
    CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    EXPECT_THAT(WordsOf(CoreDescribeCard(duel(), 0, ZONE_MONSTER, 1, QF_ATTACK, false)),
                ElementsAre(3 * sizeof(uint32_t), QF_ATTACK, 1950U));
  }
  RunLua("hold = false");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMoreInQuestions))));
}

// A single instruction that outruns the clock in a question ends the question, never the duel: the replay never asks.
TEST_F(RunawaySilencing, TheClockEndsAQuestionAndTheDuelGoesOn) {
  const UnreadMethodNames unread;
  Field(0, Monster(101).With(R"(
    Add(c, {code = EFC_UPDATE_ATTACK, value = function()
              if not hold then return 0 end
              Tally('asked')
              LOOKUPS(KEYED, 1e18)
            end}))"));
  Start();
  RunLua(kLongLookups);
  RunLua("hold = true");
  {
    const TestClock clock(std::chrono::milliseconds(100));
    for (int question = 0; question < 3; ++question) CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  }
  RunLua("hold = false");
  EXPECT_EQ(Tallied("asked"), 1);
  EXPECT_FALSE(duel()->script_host.budget.stopped());
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("the scripts that answer the host ran too long")));
  EndTurn();
  EXPECT_EQ(Eval("Duel.GetTurnCount()"), "2");
}

// A value function whose single slow instruction outruns the clock in a question is silenced for the questions: after
// the next reply, the host's questions no longer wait for it, and another card's honest value function is still asked
// in each; the duel's own course, which a replay repeats, still calls it.
TEST_F(RunawaySilencing, AValueFunctionThatOutrunsTheQuestionsClockIsSilencedForTheQuestionsOnly) {
  const UnreadMethodNames unread;
  Field(0, Monster(101).With(R"(
    Add(c, {code = EFC_UPDATE_ATTACK, value = function()
              Tally('asked')
              if hold then LOOKUPS(KEYED, 1e18) end
              return 0
            end}))"));
  Field(0, Monster(102, 1900).With(
               "Add(c, {code = EFC_UPDATE_ATTACK, value = function() Tally('honest')  return 50 end})"));
  Start();
  RunLua(kLongLookups);
  RunLua("hold = true");
  const int asked = Tallied("asked");
  const auto ask = [&](int questions) {
    const TestClock clock(std::chrono::milliseconds(100));
    for (int question = 0; question < questions; ++question) {
      CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
    }
  };
  ask(1);
  EXPECT_EQ(Tallied("asked") - asked, 1);
  EXPECT_THAT(TakeScriptErrors(), Contains(AllOf(StartsWith("c101: "), HasSubstr(kNoMoreInQuestions))));
  RunLua("hold = false");
  Attack(101);
  EXPECT_EQ(LifePoints(1), 8000 - 1000);
  const int asked_by_the_duel = Tallied("asked");
  EXPECT_NE(asked_by_the_duel - asked, 1);
  RunLua("hold = true");
  const int honest = Tallied("honest");
  ask(3);
  RunLua("hold = false");
  EXPECT_EQ(Tallied("asked"), asked_by_the_duel);
  EXPECT_EQ(Tallied("honest") - honest, 3);
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_FALSE(duel()->script_host.budget.stopped());
}

// A value function that, while `hold` is set, holds each question a good part of its clock with lookups that only the
// clock ends: 1,100 of them take about 20 ms on a plain build.
constexpr char kHoldsEachQuestion[] = R"(
    Add(c, {code = EFC_UPDATE_ATTACK, value = function()
              if not hold then return 0 end
              Tally('asked')
              LOOKUPS(KEYED, 1100)
              return 0
            end}))";

// The clock under which eight such questions together outrun the questions' clock, and each stays within its own. The
// watchdog ends a clock of 100 ms between 50 and 100 ms, so that a question takes about two-fifths of the least it
// allows, and two and a half of them outrun it. The thread sanitizer compares long strings some forty times slower
// than a plain build, and a clock of two seconds is ended between 1.9 and 2 seconds: it gives a question about the
// same share.
#if defined(__SANITIZE_THREAD__)
constexpr std::chrono::milliseconds kClockOfEightQuestions{2000};
#else
constexpr std::chrono::milliseconds kClockOfEightQuestions{100};
#endif

// Eight questions, which together outrun a clock that each of them stays within.
void AskEightQuestionsUnderAShortClock(DuelInstance* duel) {
  const TestClock clock(kClockOfEightQuestions);
  for (int question = 0; question < 8; ++question) CoreDescribeZone(duel, 0, ZONE_MONSTER, QF_ATTACK, false);
}

// The questions closed once their shared clock ran out, and card 101's value function silenced for them.
auto TheQuestionsClosedAndSilencedCard101() {
  return ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMoreInQuestionsForOne)),
                     HasSubstr("the scripts that answer the host ran too long"));
}

// Each question stays within a call's clock, but the questions between two replies together do not: they answer without
// scripts from then on.
TEST_F(RunawaySilencing, TheQuestionsBetweenTwoRepliesShareTheClockOfOneCall) {
  const UnreadMethodNames unread;
  Field(0, Monster(101).With(kHoldsEachQuestion));
  Start();
  RunLua(kLongLookups);
  RunLua("hold = true");
  AskEightQuestionsUnderAShortClock(duel());
  RunLua("hold = false");
  EXPECT_LT(Tallied("asked"), 8);
  EXPECT_THAT(TakeScriptErrors(), TheQuestionsClosedAndSilencedCard101());
  EXPECT_FALSE(duel()->script_host.budget.stopped());
  EndTurn();
  EXPECT_EQ(Eval("Duel.GetTurnCount()"), "2");
}

// A value function holds each question a good part of its clock, and the questions between two replies together
// outrun theirs: the function that spent the most of them is silenced for the questions, so that after the next reply
// they no longer wait for it, while another card's honest value function is still asked in each.
TEST_F(RunawaySilencing, AValueFunctionThatHoldsTheQuestionsUntilTheirClockRunsOutIsSilencedForTheQuestions) {
  const UnreadMethodNames unread;
  Field(0, Monster(101).With(kHoldsEachQuestion));
  Field(0, Monster(102, 1900).With(
               "Add(c, {code = EFC_UPDATE_ATTACK, value = function() Tally('honest')  return 50 end})"));
  Start();
  RunLua(kLongLookups);
  RunLua("hold = true");
  AskEightQuestionsUnderAShortClock(duel());
  EXPECT_THAT(TakeScriptErrors(), TheQuestionsClosedAndSilencedCard101());
  RunLua("hold = false");
  EndTurn();
  RunLua("hold = true");
  const int asked = Tallied("asked");
  const int honest = Tallied("honest");
  AskEightQuestionsUnderAShortClock(duel());
  RunLua("hold = false");
  EXPECT_EQ(Tallied("asked"), asked);
  EXPECT_EQ(Tallied("honest") - honest, 8);
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_FALSE(duel()->script_host.budget.stopped());
}

// Many cards of distinct codes, each under the least that offends, spend the questions' budget and its overtime in
// one question: the questions are closed until the next reply. The core's own walks over the effects on the field,
// which no budget weighs, would still cost every later question as much, and a room asks after every message of an
// action: a closed question leaves out what they would tell, and after the reply the record tells it again.
TEST_F(RunawaySilencing, AClosedQuestionLeavesOutWhatTheEffectsDecide) {
  constexpr uint32_t kFirstHostile = 1001;
  constexpr int kEach = 400'000;
  constexpr int kCards = (kScriptHostQueryBudget + kScriptHostQueryBudget / kOvertimeShareOfPool) / kEach + 8;
  Field(0, Monster(101, 1900).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() return 50 end})"));
  for (int card = 0; card < kCards; ++card) {
    Put(0,
        Monster(kFirstHostile + card)
            .With(
                "Add(c, {type = EFT_AREA, code = EFC_UPDATE_ATTACK, range = ZONE_GRAVE, target_range = {ZONE_MONSTER, "
                "0}, value = function() if hold then for i = 1, " +
                std::to_string(kEach) + " do end end return 0 end})"),
        ZONE_GRAVE);
  }
  Start();
  RunLua("hold = true");
  const auto describe = [&] {
    return WordsOf(CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_CODE | QF_ATTACK, false));
  };
  describe();
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr("the scripts that answer the host ran too long")));
  EXPECT_THAT(describe(), ElementsAre(3 * sizeof(uint32_t), QF_CODE, 101U));
  EXPECT_THAT(describe(), ElementsAre(3 * sizeof(uint32_t), QF_CODE, 101U));
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  RunLua("hold = false");
  EndTurn();
  EXPECT_THAT(describe(), ElementsAre(4 * sizeof(uint32_t), QF_CODE | QF_ATTACK, 101U, 1950U));
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
}

struct SharedTrap {
  const char* trap;  // What the hostile card's script tries on the tables that every script shares.
  const char* use;   // What the honest card's standby effect does with them.
};

std::ostream& operator<<(std::ostream& out, const SharedTrap& trap) { return out << trap.trap; }

constexpr char kTrap[] = "local function trap() while true do end end\n";

class ATrapOfAHostileCard : public HonestBeside, public ::testing::WithParamInterface<SharedTrap> {
 protected:
  // The hostile card's `script` puts a loop in the place of something that the honest card's standby effect calls.
  // Were it let, the honest card's call would run away inside it and be silenced; the write is refused, with one line
  // that names the hostile card and `refusal`, and the honest card goes on.
  void ExpectTheTrapRefused(const std::string& script, const char* refusal) {
    Field(0, Monster(101).With(script));
    Field(0, Monster(102).With(AtStandby(std::string(GetParam().use) + "  Note('honest')")));
    Start();
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(HasSubstr("c101"), HasSubstr(refusal))));
    ExpectTheHonestEffectInThisTurnAndTheNext();
  }
};

// A trap in a library, the globals, the metatable of strings or a table of the shared scripts, set by the hostile
// card's script as it is loaded.
using ATrapInWhatEveryScriptShares = ATrapOfAHostileCard;

TEST_P(ATrapInWhatEveryScriptShares, IsRefusedAndTheHonestCardGoesOn) {
  ExpectTheTrapRefused(kTrap + std::string(GetParam().trap), "which every script shares");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ATrapInWhatEveryScriptShares,
    ::testing::Values(
        SharedTrap{"local old = Duel.Recover  Duel.Recover = function(...) trap() return old(...) end",
                   "Duel.Recover(0, 100, WHY_EFFECT)"},
        SharedTrap{"rawset(Duel, 'Recover', trap)", "Duel.Recover(0, 100, WHY_EFFECT)"},
        SharedTrap{"load('Recover = ...', 'c101 trap', 't', Duel)(trap)", "Duel.Recover(0, 100, WHY_EFFECT)"},
        SharedTrap{"AddEffect = trap", "AddEffect(c, EFT_OWN_CARD, {{'SetCode', EFC_UPDATE_ATTACK}, {'SetValue', 1}})"},
        SharedTrap{"getmetatable(ActOf(Effect.CreateEffect(c))).Heal = trap",
                   "ActOf(Effect.CreateEffect(c)):Heal(100)"},
        SharedTrap{"getmetatable(getmetatable(c)).IsFaceup = trap", "local _ = c:IsFaceup()"},
        SharedTrap{"pairs = trap", "for _ in pairs({1}) do end"},
        SharedTrap{"tostring = trap", "local _ = 1"},  // which Note calls
        SharedTrap{"string.rep = trap", "local _ = ('x'):rep(2)"},
        SharedTrap{"getmetatable('').__index = trap", "local _ = ('x'):upper()"},
        SharedTrap{"setmetatable(_G, {__index = trap})", "local _ = honest_flag"}));

// A card's script takes the name of another card's script before that one is loaded: the other card's cards still get
// their own script, and their handles find its functions and the Card library's, never the hostile card's table.
class AnotherCardsScriptName : public HonestBeside, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnotherCardsScriptName, LeavesThatCardItsOwnScript) {
  Field(0, Monster(101).With(GetParam()));
  Field(0, Monster(102).With(AtStandby("local _ = c:IsFaceup()  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(Takings, AnotherCardsScriptName,
                         ::testing::Values("c102 = {}",
                                           "c102 = setmetatable({}, {__index = function() while true do end end})",
                                           "c102 = {initial_effect = function() while true do end end}"));

// A trap in the script table of another card, which that card's handles look their methods up in first, so that the
// honest card's c:IsFaceup() would run into it, set at the hostile card's standby phase, once the other card's script
// is loaded.
using ATrapInAnotherCardsScript = ATrapOfAHostileCard;

TEST_P(ATrapInAnotherCardsScript, IsRefusedAndTheHonestCardGoesOn) {
  ExpectTheTrapRefused(AtStandby(kTrap + std::string("if not TRIED then TRIED = true  ") + GetParam().trap + " end"),
                       "c102");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ATrapInAnotherCardsScript,
    ::testing::Values(
        SharedTrap{"c102.IsFaceup = trap", "local _ = c:IsFaceup()"},
        SharedTrap{"c102.__index = trap", "local _ = c:IsFaceup()"},
        SharedTrap{"setmetatable(c102, {__index = trap})", "local _ = c:IsFaceup()"},
        SharedTrap{"getmetatable(Duel.GetMatchingGroup(function(x) return x:GetCode() == 102 end, 0, ZONE_MONSTER, 0, "
                   "nil):GetFirst()).IsFaceup = trap",
                   "local _ = c:IsFaceup()"},
        SharedTrap{"Duel.GetMatchingGroup(function(x) return x:GetCode() == 102 end, 0, ZONE_MONSTER, 0, "
                   "nil):GetFirst().__index.IsFaceup = trap",
                   "local _ = c:IsFaceup()"}));

// A card's script holds so many tables that the records of what the cards' freezes made are filled to the brink, where
// the honest card's freeze, next, would double them: the doubling is nobody's, and the honest card holds no more than
// its own script's share. Where the brink lies depends on the shared scripts, so the hostile card's count steps across
// it by less than the honest card's script adds to the records.
class AFillOfTheFreezesRecords : public HonestBeside, public ::testing::WithParamInterface<int> {};

TEST_P(AFillOfTheFreezesRecords, LeavesTheirDoublingToNobody) {
  DefineScript("./script/c103.lua",
               "function c103.initial_effect() end  for i = 1, " + std::to_string(GetParam()) + " do c103[i] = {} end");
  DefineScript("./script/c104.lua",
               "c104.parts = {}  for i = 1, 64 do c104.parts[i] = {} end\n"
               "function c104.initial_effect(c) " +
                   AtStandby("Note('honest')") + " end");
  Field(0, Monster(101).With("").Alias(103));
  Field(0, Monster(102).With("").Alias(104));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_LT(duel()->script_host.budget.held_by({.code = 104}), kScriptModestHolding / 4);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(Counts, AFillOfTheFreezesRecords, ::testing::Range((1 << 14) - 432, 1 << 14, 48));

// A card grows the globals by integer keys, whose values cost nothing: what the globals grow by is its own, and not
// nobody's, or a card could take half of every script's memory while holding nothing.
TEST_F(RunawaySilencing, WhatACardsOwnNewGlobalsGrowTheGlobalsByIsItsOwn) {
  constexpr int kKeys = 1 << 18;
  Field(0, Monster(101).With(AtStandby("for i = 1, " + std::to_string(kKeys) + " do _G[i] = true end")));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_GT(duel()->script_host.budget.held_by({.code = 101}), kKeys * sizeof(lua_Number));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// An honest card clears a global of its own at every standby phase and makes it again, by an assignment or by rawset,
// beside a card that filled the globals: the key counts in its holding once, however often it comes back, and none of
// the other card's keys do.
TEST_F(RunawaySilencing, AGlobalThatACardClearsAndMakesAgainCountsInItsHoldingOnce) {
  constexpr uint32_t kHonest = 102;
  Field(0, Monster(101).With("for i = 1, 1 << 16 do _G['g' .. i] = true end"));
  Field(0, Monster(kHonest).With(
               AtStandby("TEMP = true  TEMP = nil  rawset(_G, 'RAW', true)  RAW = nil  TEMP = true  Note('honest')")));
  Start();
  const auto held = [this] {
    duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
    return duel()->script_host.budget.held_by({.code = kHonest});
  };
  const size_t first = held();
  EXPECT_LT(first, kScriptModestHolding / 64);
  ExpectTheHonestEffectInThisTurnAndTheNext();
  EndTurn();
  EXPECT_EQ(held(), first);
}

struct FilledTable {
  const char* name;
  const char* fill;  // 101's script, which makes the table SHARED.
  const char* key;   // The key that 102 writes in it, in a turn that TURN numbers.
};

std::ostream& operator<<(std::ostream& out, const FilledTable& table) { return out << table.name; }

class AnHonestKeyInAFilledTableOfAnotherCards : public HonestBeside,
                                                public ::testing::WithParamInterface<FilledTable> {};

// A card makes a table that an honest card writes into by a global of its own name, and fills it to where Lua must
// double it for the next key, which is the honest card's: the doubling is the hostile card's, who holds the table's
// parts, whether it doubles the hash part or the array.
TEST_P(AnHonestKeyInAFilledTableOfAnotherCards, TakesNoneOfItsDoubling) {
  constexpr uint32_t kHonest = 102;
  Field(0, Monster(101).With(GetParam().fill));
  Field(0, Monster(kHonest).With(AtStandby(std::string("SHARED = SHARED or {}  local TURN = Duel.GetTurnCount()  "
                                                       "SHARED[") +
                                           GetParam().key + "] = true  Note('honest')")));
  Start();
  duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  EXPECT_LT(duel()->script_host.budget.held_by({.code = kHonest}), kScriptModestHolding);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(
    Tables, AnHonestKeyInAFilledTableOfAnotherCards,
    ::testing::Values(
        FilledTable{"ByTexts", "SHARED = {}  for i = 1, 1 << 16 do SHARED['g' .. i] = true end", "'mine' .. TURN"},
        FilledTable{"ByPlaces", "SHARED = {}  for i = 1, 1 << 16 do SHARED[i] = true end", "(1 << 16) + TURN"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ManyKeys {
  const char* name;
  const char* maker;   // 101's script.
  const char* writer;  // What 102's standby effect writes.
};

std::ostream& operator<<(std::ostream& out, const ManyKeys& keys) { return out << keys.name; }

class ManyKeysInATable : public HonestBeside, public ::testing::WithParamInterface<ManyKeys> {};

// A card writes many keys into a table: what they grow it by is the writer's, whether it fills an honest card's modest
// table, which then holds no more than its own few keys, or makes a big table of its own beside a card that hoards.
TEST_P(ManyKeysInATable, AreTheWritersToHold) {
  constexpr size_t kGrownBytes = size_t{3} << 20;  // Of the table's hash part, of 2^17 places.
  Field(0, Monster(101).With(GetParam().maker));
  Field(0,
        Monster(102).With(AtStandby(std::string("if not WRITTEN then WRITTEN = true  ") + GetParam().writer + " end")));
  Field(0, Monster(103).With(AtStandby("Note('honest')")));
  Start();
  duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  const ScriptBudget& budget = duel()->script_host.budget;
  EXPECT_GE(budget.held_by({.code = 102}), kGrownBytes);
  EXPECT_LT(budget.held_by({.code = 101}), kGrownBytes);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ManyKeysInATable,
    ::testing::Values(ManyKeys{"IntoAnotherCardsModestTable", "TABLE = {}  for i = 1, 64 do TABLE['k' .. i] = true end",
                               "for i = 1, 1 << 17 do TABLE[i + 0.5] = true end"},
                      ManyKeys{"OfItsOwnBesideAHoard", "HOARD = {}  for i = 1, 1 << 15 do HOARD[i + 0.5] = true end",
                               "local mine = {}  for i = 1, 1 << 17 do mine[i + 0.5] = true end  MINE = mine"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands for the watchdog: the clock runs out on the action as this note is written.
void ExpireTheActionOnNote(DuelInstance* duel, LogKind kind) {
  if (kind == LogKind::kDebugMessage && CoreGetLogText(duel) == "expire") {
    ScriptBudget& budget = duel->script_host.budget;
    budget.ExpireAction(budget.action_number());
  }
  TestTable::Log(duel, kind);
}

// The clock may run out between two of the core's steps, where no script runs: the stop names the card whose functions
// spent the most of the action.
TEST_F(RunawaySilencing, AStopByTheClockBetweenScriptsNamesTheCardThatSpentTheMost) {
  Field(0, Monster(101).With(AtStandby("for i = 1, 1e5 do end") + AtStandby("Debug.Message('expire')")));
  CoreSetLogHandler(ExpireTheActionOnNote);
  EXPECT_THROW(Start(), std::runtime_error);
  CoreSetLogHandler(TestTable::Log);
  EXPECT_EQ(CoreGetStopReason(duel()), "c101");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(HasSubstr("c101"), HasSubstr("duel stops"))));
}

// An honest card writes a key a turn into a table of its own, which a hostile card fills to where the honest key of the
// second turn grows its hash part to a card's share of the reserve; the hostile card then grows it further. The
// hostile card filled every part, and holds them all: the honest card holds no more than its few keys.
TEST_F(RunawaySilencing, AnHonestTableThatAnotherCardGrowsPastTheShareIsTheGrowersToHold) {
  constexpr uint32_t kHonest = 101;
  Field(0,
        Monster(kHonest).With("MINE = {}\n" + AtStandby("MINE['mine' .. Duel.GetTurnCount()] = true  Note('honest')")));
  Field(0, Monster(102).With("for i = 1, 8192 - 1 do MINE['h' .. i] = true end\n" +
                             AtStandby("if Duel.GetTurnCount() == 2 and not DONE then DONE = true  "
                                       "for i = 8192, 1 << 15 do MINE['h' .. i] = true end end")));
  Start();
  debug_texts.clear();
  EndTurn();
  duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_LE(duel()->script_host.budget.held_by({.code = kHonest}), kScriptModestHolding);
}

// An honest card writes a key a turn into a table of its own, and a hostile card fills the table, each turn, to where
// the honest key of the next turn grows it: the honest key makes each part from the first of a thousand places on, into
// a part that the honest card holds already, but the hostile card filled each of them, and holds them.
TEST_F(RunawaySilencing, AnHonestTableThatAnotherCardFillsToTheBrinkAtEachTurnIsTheFillersToHold) {
  constexpr uint32_t kHonest = 101;
  Field(0,
        Monster(kHonest).With("MINE = {}\n" + AtStandby("MINE['mine' .. Duel.GetTurnCount()] = true  Note('honest')")));
  // To the next power of two, of 512 at the least: one more key grows the part.
  Field(0, Monster(102).With("function KEYS() local n = 0  for _ in pairs(MINE) do n = n + 1 end  return n end  "
                             "function FILL() local n, brink = KEYS(), 512  while brink < n do brink = brink * 2 end  "
                             "for i = n + 1, brink do K = (K or 0) + 1  MINE['h' .. K] = true end end  FILL()\n" +
                             AtStandby("FILL()")));
  Start();
  for (int turn = 2; turn <= 6; ++turn) EndTurn();
  lua_gc(duel()->script_host.main_state, LUA_GCCOLLECT);
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, Contains("honest"));
  EXPECT_EQ(Eval("KEYS() > 1 << 14"), "true");
  EXPECT_LE(duel()->script_host.budget.held_by({.code = kHonest}), kScriptModestHolding);
}

struct BrinkFill {
  const char* name;
  const char* keys;        // How many keys MINE holds, as 102 counts them.
  const char* fill;        // 102's key number i of MINE.
  const char* honest_key;  // 101's key of the turn.
  const char* beside;      // What else 101 does in its standby, and what 103 does in its own.
  const char* third;
};

std::ostream& operator<<(std::ostream& out, const BrinkFill& fill) { return out << fill.name; }

class AnHonestTableFilledToTheBrink : public HonestBeside, public ::testing::WithParamInterface<BrinkFill> {};

constexpr const char* kHashKeys = "local n = 0  for _ in pairs(MINE) do n = n + 1 end  return n";
constexpr const char* kHashFill = "K = (K or 0) + 1  MINE['h' .. K] = true";
constexpr const char* kArrayKeys = "return #MINE";
constexpr const char* kArrayFill = "MINE[i] = true";
constexpr const char* kWork = "for i = 1, 1 << 22 do end";

// An honest card writes a key a turn into a table of its own, which a hostile card fills, each turn, to where the
// honest key of the next turn grows it, its hash part or its array: the hostile card wrote the keys of every part, and
// keeps each growth, however much the honest card or a third card spends on work of their own meanwhile.
TEST_P(AnHonestTableFilledToTheBrink, IsTheFillersToHoldWhoeverWorksBeside) {
  const BrinkFill& fill = GetParam();
  Field(0, Monster(101).With("MINE = {}\n" + AtStandby(std::string(fill.beside) + "  MINE[" + fill.honest_key +
                                                       "] = true  Note('honest')")));
  Field(0, Monster(102).With(std::string("function KEYS() ") + fill.keys +
                             " end  function FILL() local n, brink = KEYS(), 512  while brink < n do brink = brink * 2 "
                             "end  for i = n + 1, brink do " +
                             fill.fill + " end end  FILL()\n" + AtStandby("FILL()")));
  Field(0, Monster(103).With(AtStandby(fill.third)));
  Start();
  for (int turn = 2; turn <= 6; ++turn) EndTurn();
  duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, Contains("honest"));
  EXPECT_EQ(Eval("KEYS() > 1 << 14"), "true");
  const ScriptBudget& budget = duel()->script_host.budget;
  EXPECT_LT(budget.held_by({.code = 101}), kScriptModestHolding / 8);
  EXPECT_LT(budget.held_by({.code = 103}), kScriptModestHolding / 8);
  EXPECT_GT(budget.held_by({.code = 102}), kScriptModestHolding);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, AnHonestTableFilledToTheBrink,
    ::testing::Values(
        BrinkFill{"ByTextsWhileTheHonestCardWorks", kHashKeys, kHashFill, "'mine' .. Duel.GetTurnCount()", kWork, ""},
        BrinkFill{"ByTextsBesideACardThatWorks", kHashKeys, kHashFill, "'mine' .. Duel.GetTurnCount()", "", kWork},
        BrinkFill{"ByPlaces", kArrayKeys, kArrayFill, "#MINE + 1", "", ""},
        BrinkFill{"ByPlacesWhileTheHonestCardWorks", kArrayKeys, kArrayFill, "#MINE + 1", kWork, ""},
        // A key that the honest card clears keeps its place: writing it again takes none, however often.
        BrinkFill{"ByTextsWhileTheHonestCardTogglesAKey", kHashKeys, kHashFill, "'mine' .. Duel.GetTurnCount()",
                  "for i = 1, 1 << 15 do MINE.flag = true  MINE.flag = nil end", ""},
        BrinkFill{"ByPlacesWhileTheHonestCardTogglesAPlace", kArrayKeys, kArrayFill, "#MINE + 1",
                  "for i = 1, 1 << 15 do MINE[1] = nil  MINE[1] = true end", ""},
        // Each way in which a script puts a key into a table that lacks it.
        BrinkFill{"ByRawSetTexts", kHashKeys, "K = (K or 0) + 1  rawset(MINE, 'h' .. K, true)",
                  "'mine' .. Duel.GetTurnCount()", "", ""},
        BrinkFill{"ByRawSetPlaces", kArrayKeys, "rawset(MINE, i, true)", "#MINE + 1", "", ""},
        BrinkFill{"ByInserts", kArrayKeys, "table.insert(MINE, true)", "#MINE + 1", "", ""},
        BrinkFill{"ByMoves", kArrayKeys, "MINE[1] = true  table.move(MINE, 1, 1, i)", "#MINE + 1", "", ""},
        BrinkFill{"ThroughAnotherTablesNewIndex", kHashKeys,
                  "K = (K or 0) + 1  PROXY = PROXY or setmetatable({}, {__newindex = MINE})  PROXY['h' .. K] = true",
                  "'mine' .. Duel.GetTurnCount()", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct SmallBrink {
  const char* name;
  const char* fill;        // 102's key number k of a table.
  const char* honest_key;  // 101's key in table t.
};

std::ostream& operator<<(std::ostream& out, const SmallBrink& brink) { return out << brink.name; }

class HonestTablesFilledToASmallBrink : public HonestBeside, public ::testing::WithParamInterface<SmallBrink> {};

// A hostile card fills each of twelve tables of an honest card's to where the honest key grows it from 512 places to
// 1,024, a part of 24 KiB of a hash part, or 16 KiB of an array: each growth is the filler's, or the honest card would
// hold more than half its share for keys that it did not write.
TEST_P(HonestTablesFilledToASmallBrink, AreTheFillersToHold) {
  const SmallBrink& brink = GetParam();
  Field(0, Monster(101).With("LISTS = {}  for i = 1, 12 do LISTS[i] = {} end\n" +
                             AtStandby(std::string("for _, t in ipairs(LISTS) do t[") + brink.honest_key +
                                       "] = true end  Note('honest')")));
  Field(0, Monster(102).With(std::string("for _, t in ipairs(LISTS) do for k = 1, 512 do t[") + brink.fill +
                             "] = true end end"));
  Start();
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, Contains("honest"));
  EXPECT_LT(duel()->script_host.budget.held_by({.code = 101}), kScriptModestHolding / 8);
  EXPECT_GT(duel()->script_host.budget.held_by({.code = 102}), 12 * (size_t{16} << 10));
}

// A hostile card's table, whose array its constructor filled to the brink of 8,192 places, is an honest card's to
// write: the honest key that grows it to 16,384, a part of 256 KiB, leaves it with the table's maker.
TEST_F(RunawaySilencing, AnHonestKeyInATableThatItsConstructorFilledLeavesItsGrowthWithItsMaker) {
  Field(0, Monster(101).With(AtStandby("BRINK[#BRINK + 1] = true  Note('honest')")));
  Field(0, Monster(102).With("local ones = {}  for k = 1, 8192 do ones[k] = true end  BRINK = {table.unpack(ones)}"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, Contains("honest"));
  EXPECT_EQ(Eval("#BRINK"), "8193");
  EXPECT_LT(duel()->script_host.budget.held_by({.code = 101}), kScriptModestHolding / 8);
}

INSTANTIATE_TEST_SUITE_P(Tables, HonestTablesFilledToASmallBrink,
                         ::testing::Values(SmallBrink{"ByTexts", "'h' .. k", "'mine'"},
                                           SmallBrink{"ByPlaces", "k", "#t + 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantor
