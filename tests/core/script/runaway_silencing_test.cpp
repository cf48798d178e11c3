// A bound stops the function that ran away and no other: the duel calls it no more, and every other script goes on, in
// the same action and in the host's questions.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "core/script/watchdog.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

// Each test has an honest card's standby effect note "honest" beside the runaway.
class HonestBeside : public DuelTest {
 protected:
  // The honest effect ran in this turn and runs again in the next, with nothing more in the log.
  void ExpectTheHonestEffectInThisTurnAndTheNext() {
    EXPECT_THAT(debug_texts, ElementsAre("honest"));
    debug_texts.clear();
    EndTurn();
    EXPECT_THAT(TakeScriptErrors(), IsEmpty());
    EXPECT_THAT(debug_texts, ElementsAre("honest"));
  }
};

using RunawaySilencing = HonestBeside;

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::StartsWith;

constexpr char kNoMore[] = "the duel calls this function no more";
constexpr char kNoMoreInQuestions[] = "the host's questions call this function no more";

// A standby effect of the card's, run by the duel's own course.
std::string AtStandby(const std::string& operation) {
  return "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER, "
         "operation = function() " +
         operation + " end})\n";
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
                              "raised more events"}));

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
  constexpr int64_t kMostRun = kScriptActionBudget + kScriptActionBudget / kOvertimeShareOfPool;
  EXPECT_LE(std::stoll(Eval("begun")), kMostRun / loop.instructions + 1);
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ALoopSpreadOverFunctions,
    ::testing::Values(SpreadLoop{140, "1.1e6 do", 1'100'000},               // each under a sixty-fourth of the budget
                      SpreadLoop{70, "2.2e6 do local _ = k", 4'400'000}));  // each over it, more than a budget in all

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
  EXPECT_THAT(errors, ElementsAre(AllOf(StartsWith("c101: "), HasSubstr("not enough memory"), HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
  EXPECT_LE(duel()->script_host.budget.peak_heap_bytes(), kScriptMemoryCap);
}

INSTANTIATE_TEST_SUITE_P(Scripts, AHoardOfManyCalls,
                         ::testing::Values(Hoard{"strings", "s .. i", 600},
                                           Hoard{"closures", "function() end", 300000}),
                         [](const auto& info) { return std::string(info.param.name); });

// So many cards of distinct codes that each stay under the least that offends spend the action and its overtime
// before the honest card's turn comes: the action refuses the rest of its calls, but the cards that spent it are
// silenced, and the honest card runs in the next turn.
TEST_F(RunawaySilencing, ManyCardsUnderTheLeastThatOffendSpendOneActionAtMost) {
  constexpr uint32_t kFirstHostile = 1001;
  constexpr int64_t kEach = kScriptOffenderInstructions - 10'000;
  constexpr int64_t kMostRun = kScriptActionBudget + kScriptActionBudget / kOvertimeShareOfPool;
  constexpr int kCards = kMostRun / kEach + 10;
  for (int card = 0; card < kCards; ++card) {
    Put(0, Monster(kFirstHostile + card).With(InGraveyardAtStandby("for i = 1, " + std::to_string(kEach) + " do end")),
        ZONE_GRAVE);
  }
  Put(0, Monster(102).With(InGraveyardAtStandby("Note('honest')")), ZONE_GRAVE);
  Start();
  EXPECT_THAT(TakeScriptErrors(), Contains(AllOf(StartsWith("c1"), HasSubstr(kNoMore))));
  debug_texts.clear();
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
}

// After each standby operation the core adjusts the field, which raises an event: those of eighty thousand clones of an
// empty one are more than an action may raise, and theirs, not the next caller's. They are silenced as one function,
// with one line, and offered no more, and the honest effect of the same standby phase runs, in this turn and the next.
TEST_F(RunawaySilencing, TheEventsThatTheCoreRaisesAfterAFunctionAreItsOwn) {
  Field(0, Monster(101).With("local e = " + AtStandby("") + "for i = 1, 80000 do c:RegisterEffect(e:Clone()) end"));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr("no more"))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
}

// Each operation that the core starts costs it a thread and the steps around it, far more than a call of a script's
// function: forty thousand clones of an empty one that answer each adjustment of the field spend the action's budget
// long before the clock, and are silenced as one function; the honest effect after them still runs.
TEST_F(RunawaySilencing, AnOperationCostsWhatTheCoreDoesToStartIt) {
  Field(0, Monster(101).With("local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_ADJUST, "
                             "range = ZONE_MONSTER, operation = function() end})\n"
                             "for i = 1, 40000 do c:RegisterEffect(e:Clone()) end"));
  Field(0, Monster(102).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  ExpectTheHonestEffectInThisTurnAndTheNext();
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
            value = function() asked = (asked or 0) + 1  while true do pcall(function() while true do end end) end end})
    Add(c, {code = EFC_UPDATE_ATTACK, value = function() honest = (honest or 0) + 1  return 100 end}))"));
  Start();
  TakeScriptErrors();
  RunLua("asked, honest = 0, 0");
  for (int question = 0; question < 5; ++question) CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  EXPECT_EQ(Eval("asked"), "1");
  EXPECT_EQ(Eval("honest"), "5");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMoreInQuestions))));
  Attack(101);
  EXPECT_EQ(Eval("asked"), "2");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  EXPECT_EQ(LifePoints(1), 8000 - 1100);
}

// A single instruction that outruns the clock in a question ends the question, never the duel: the replay never asks.
TEST_F(RunawaySilencing, TheClockEndsAQuestionAndTheDuelGoesOn) {
  Field(0, Monster(101).With(R"(
    Add(c, {code = EFC_UPDATE_ATTACK, value = function()
              if not hold then return 0 end
              asked = asked + 1
              local a, b = ('x'):rep(1e6), ('x'):rep(1e6)  while a == b do end
            end}))"));
  Start();
  RunLua("asked, hold = 0, true");
  ScriptWatchdog::SetTimeLimitForTests(std::chrono::milliseconds(100));
  for (int question = 0; question < 3; ++question) CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  ScriptWatchdog::SetTimeLimitForTests(kScriptTimeLimit);
  RunLua("hold = false");
  EXPECT_EQ(Eval("asked"), "1");
  EXPECT_FALSE(duel()->script_host.budget.stopped());
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("the scripts that answer the host ran too long")));
  EndTurn();
  EXPECT_EQ(Eval("Duel.GetTurnCount()"), "2");
}

// Each question stays within a call's clock, but the questions between two replies together do not: they answer without
// scripts from then on.
TEST_F(RunawaySilencing, TheQuestionsBetweenTwoRepliesShareTheClockOfOneCall) {
  Field(0, Monster(101).With(R"(
    Add(c, {code = EFC_UPDATE_ATTACK, value = function()
              if not hold then return 0 end
              asked = asked + 1
              local a, b = ('x'):rep(1e5), ('x'):rep(1e5)
              for i = 1, 12000 do local _ = a == b end
              return 0
            end}))"));
  Start();
  RunLua("asked, hold = 0, true");
  ScriptWatchdog::SetTimeLimitForTests(std::chrono::milliseconds(100));
  for (int question = 0; question < 8; ++question) CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  ScriptWatchdog::SetTimeLimitForTests(kScriptTimeLimit);
  RunLua("hold = false");
  EXPECT_LT(std::stoi(Eval("asked")), 8);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("the scripts that answer the host ran too long")));
  EXPECT_FALSE(duel()->script_host.budget.stopped());
  EndTurn();
  EXPECT_EQ(Eval("Duel.GetTurnCount()"), "2");
}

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

}  // namespace
}  // namespace vantor
