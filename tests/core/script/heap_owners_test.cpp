// What each card or file holds of the heap decides who is silenced when it is full: it must be the same in a room and
// in its replay, whose collectors free the dead at other moments.
#include <lua.hpp>

#include <algorithm>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "core/field/field.h"
#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::Each;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::StartsWith;

// What a card that does not hold little may hold: the open half of the duel's part of the cap.
constexpr size_t kOpenHalf =
    (kScriptMemoryCap - kScriptMemoryCap / kScriptQuestionsShareOfCap) / kScriptMemoryOpenShare;
// What the owners that hold little may fill the duel's part to: all of it but the room of the overtime's allowances.
constexpr size_t kDuelTop = kScriptMemoryCap - kScriptMemoryCap / kScriptQuestionsShareOfCap -
                            kScriptMemoryCap / kScriptOvertimeAllowancesShareOfCap;
// What the host's questions may hold: their share, less what the duel may stand on beyond its part.
constexpr size_t kQuestionsPart =
    kScriptMemoryCap / kScriptQuestionsShareOfCap - kScriptMemoryCap / kScriptLentBySilencedShareOfCap;

class HeapHoldings : public DuelTest {
 protected:
  // What card 101 keeps and how many effects the duel holds once two turns have set its script going, and the same
  // twenty turns later; the script writes no error in either.
  struct KeptAndEffects {
    size_t kept;
    size_t effects;
  };
  std::pair<KeptAndEffects, KeptAndEffects> TwentyTurnsAfterTheFirstTwo() {
    Start();
    EndTurn();
    EndTurn();
    EXPECT_THAT(TakeScriptErrors(), IsEmpty());
    const KeptAndEffects before{duel()->kept_objects().KeptBy({.code = 101}), duel()->effects.size()};
    for (int turn = 0; turn < 20; ++turn) EndTurn();
    EXPECT_THAT(TakeScriptErrors(), IsEmpty());
    return {before, {duel()->kept_objects().KeptBy({.code = 101}), duel()->effects.size()}};
  }

  // Starts the duel, lets the value functions know that the host asks from now on (ASKED), and gives the heap that the
  // duel holds once a collection has freed its garbage.
  size_t HeapAsTheHostBeginsToAsk() {
    Start();
    RunLua("ASKED = true");
    ScriptBudget& budget = duel()->script_host.budget;
    budget.CollectNow(duel()->script_host.main_state);
    return budget.heap_bytes();
  }

  // Cards of distinct scripts that each, once ARMED, hoard mebibyte texts at the standby phase in a global table of
  // their own until a bound stops them, and after them an honest card's standby effect.
  // Before the honest card come `keepers` cards of distinct scripts from 60001 on that each keep short texts in a
  // global table of their own, one after another, until a bound stops them.
  // `among_keepers`, where given, is the script of card 101, put in the graveyard after the first half of the keepers.
  void PutStandbyHoardersAndAnHonestCard(uint32_t first, int count,
                                         const std::string& honest = "Debug.Message('honest')", int keepers = 0,
                                         const std::string& among_keepers = "") {
    for (int card = 0; card < count; ++card) {
      const std::string table = "H" + std::to_string(first + card);
      Put(0,
          Monster(first + card)
              .With("Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, "
                    "range = ZONE_GRAVE, operation = function() if not ARMED then return end "
                    "local base = 'a'  for k = 1, 20 do base = base .. base end  " +
                    table + " = " + table + " or {}  while true do " + table + "[#" + table + " + 1] = base .. #" +
                    table + " .. '" + std::to_string(first + card) + "' end end})"),
          ZONE_GRAVE);
    }
    for (int card = 0; card < keepers; ++card) {
      if (card == keepers / 2 && !among_keepers.empty()) Put(0, Monster(101).With(among_keepers), ZONE_GRAVE);
      const std::string code = std::to_string(60001 + card);
      const std::string table = "K" + code;
      Put(0,
          Monster(60001 + card)
              .With("Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, "
                    "range = ZONE_GRAVE, operation = function() if not ARMED then return end " +
                    table + " = " + table + " or {}  while true do " + table + "[#" + table + " + 1] = 'k' .. #" +
                    table + " .. '" + code + "' end end})"),
          ZONE_GRAVE);
    }
    Put(0,
        Monster(102).With("Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, "
                          "range = ZONE_GRAVE, operation = function() " +
                          honest + " end})"),
        ZONE_GRAVE);
  }
  static constexpr int kSpareRecordsFreed = 8;

  // An honest card that copies card 105's setup at each custom event, and notes "honest" at each standby phase.
  static constexpr char kHonestCopierOf105[] = R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
            operation = function() c:CopyEffect(105, 0, 1) end})
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() Note('honest') end}))";

  // Card 101, with `count` triggers alike that answer the stage card's event and do nothing.
  void FieldClonedTriggers(int count) {
    Field(0, Monster(101).With(R"(
      local e = Add(c, {type = EFT_AREA | EFT_TRIGGER_OPTIONAL, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
                        operation = function() end})
      for i = 2, )" + std::to_string(count) +
                               " do c:RegisterEffect(e:Clone()) end"));
  }

  // Defines `count` tokens of distinct scripts from `first` on, each keeping `texts` texts of `length` bytes: 800 of
  // them with seven texts of 44,620 each fill the duel's part to the top of its reserve, where a token's setup is
  // refused.
  void DefineTokensThatKeep(uint32_t first, int count, int texts, const std::string& then = "", int length = 44620) {
    for (int token = 0; token < count; ++token) {
      Define(Monster(first + token)
                 .With(R"(
        local kept = {}
        for i = 1, )" + std::to_string(texts) +
                       R"( do kept[i] = ('x'):rep()" + std::to_string(length) + R"() end
        Add(c, {code = 900, value = function() return #kept end})
        )" + then));
    }
  }

  // Makes the tokens from `first` on, 25 at a time, until the setup of one is refused what it keeps, and says whether
  // it came to that: the heap is then full.
  bool CreateTokensUntilOneIsRefused(uint32_t first, int count) {
    for (int token = 0; token < count; token += 25) {
      Resolve("for i = 0, 24 do Duel.CreateToken(tp, " + std::to_string(first + token) + " + i) end");
      if (!TakeScriptErrors().empty()) return true;
    }
    return false;
  }

  // The honest card's standby effect still runs in the next turn, and no script fails there.
  void ExpectTheHonestStandbyInTheNextTurn() {
    EndTurn();
    EXPECT_THAT(TakeScriptErrors(), IsEmpty());
    EXPECT_THAT(debug_texts, ElementsAre("honest"));
  }

  // What the stage card, whose operation Resolve runs, holds once the dead are freed.
  size_t HeldByTheStage() { return HeldBy(kStageCode); }
  size_t HeldBy(uint32_t code) {
    duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
    return duel()->script_host.budget.held_by({.code = code});
  }
  // Beside the effects that the card keeps, which are in its holding too.
  size_t HeldBesideKept(uint32_t code) { return HeldBy(code) - duel()->kept_objects().KeptBy({.code = code}); }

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

  // The stage card holds text until the duel holds `left` less than the open half of its part of the cap, in texts of
  // at most `most` bytes.
  void FillToWithinOfTheOpenHalf(size_t left, size_t most = 9'000'000) {
    const ScriptBudget& budget = duel()->script_host.budget;
    // A repeat is built in a buffer as long as the text before the text is made.
    for (int part = 0; budget.held_with_core_bytes() + left + left / 16 < kOpenHalf; ++part) {
      const size_t length = std::min(most, (kOpenHalf - left - budget.held_with_core_bytes()) / 2);
      Resolve("HOARD_" + std::to_string(part) + " = ('x'):rep(" + std::to_string(length) + ")");
      ASSERT_THAT(TakeScriptErrors(), IsEmpty()) << part;
    }
  }

  // Grows the globals to exactly full by keys of their own, which no card's script made: the names that every card
  // script's loading sets and clears keep their places, and the frozen globals lie behind them, not among them.
  void FillTheGlobalsToTheBrink() {
    constexpr int kFull = 1 << 19;
    RunLua("self_table, self_code, filled = false, false, 0");
    lua_State* state = duel()->script_host.main_state;
    int own = 0;
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    for (lua_pushnil(state); lua_next(state, -2); lua_pop(state, 1)) ++own;
    lua_pop(state, 1);
    RunLua("filled = " + std::to_string(own));
    while (Eval("filled") != std::to_string(kFull)) {
      RunLua("for i = 1, math.min(200000, " + std::to_string(kFull) +
             " - filled) do _G[filled + 0.5] = true  "
             "filled = filled + 1 end");
    }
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

// A script may fill a table that the duel shares, such as the globals, up to where Lua must double it for its next key.
// An honest card's call that adds that key takes neither the doubling nor its charge: here the core adds the name of
// the token's script as Orrery Tinker's call loads it.
TEST_F(HeapHoldings, AHonestCardThatAddsTheKeyThatDoublesASharedTableTakesNoneOfIt) {
  constexpr uint32_t kTinker = 73005;
  constexpr uint32_t kCogToken = 73006;
  Hand(0, Starter(kTinker));
  Start();
  FillTheGlobalsToTheBrink();
  // No call of the fills was charged as much as the doubling that their last key leaves for the next.
  const int64_t largest_fill = duel()->script_host.budget.largest_call();
  Summon(kTinker);
  Yes();
  EXPECT_THAT(Monsters(0), Contains(kCogToken));
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_LT(HeldBy(kTinker), kScriptModestHolding);
  EXPECT_EQ(duel()->script_host.budget.largest_call(), largest_fill);
}

// Alike when the key that doubles the globals is a card's own new global: the card holds its key, and no more.
TEST_F(HeapHoldings, AHonestCardsOwnNewGlobalThatDoublesTheGlobalsTakesNoneOfIt) {
  Start();
  Resolve("");  // The stage's operation is a global of its own, which the fill leaves in its place.
  FillTheGlobalsToTheBrink();
  const size_t before = HeldByTheStage();
  Resolve("BRINK = true");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_LE(HeldByTheStage(), before + HeapOwners::kGlobalKeyBytes);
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
      duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
    }
    return duel()->script_host.budget.heap_bytes();
  };
  const size_t before = counted(kSpareRecordsFreed);
  CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  EXPECT_EQ(counted(1), before);
}

// Value functions of ten cards keep what they make from one question to the next, one of them much and, asked after
// it, the others a little less than a modest share each. Together the questions hold no more than what the most that
// the duel may stand on beyond its part leaves of their share, whoever asked first: the duel and the questions never
// hold more than the cap together.
TEST_F(HeapHoldings, TheQuestionsLeaveTheDuelTheMostThatItMayBorrow) {
  const auto keeper = [](int length, int most) {
    return "local HOARD = {}  Add(c, {code = EFC_UPDATE_ATTACK, value = function() "
           "if #HOARD < " +
           std::to_string(most) + " then HOARD[#HOARD + 1] = ('q'):rep(" + std::to_string(length) +
           ") end  return 0 end})";
  };
  Field(0, Monster(101).With(keeper(400'000, 100)));
  for (uint32_t code = 102; code < 106; ++code) Field(0, Monster(code).With(keeper(120'000, 3)));
  for (uint32_t code = 106; code < 111; ++code) Field(1, Monster(code).With(keeper(120'000, 3)));
  Start();
  const ScriptBudget& budget = duel()->script_host.budget;
  // The one that keeps much is asked first, until it holds the questions' open half; then the others.
  for (int turn = 0; turn < 28; ++turn) {
    for (uint8_t player = 0; player < 2; ++player) {
      for (uint8_t sequence = 0; sequence < 5; ++sequence) {
        if ((player == 0 && sequence == 0) == (turn < 24)) {
          CoreDescribeCard(duel(), player, ZONE_MONSTER, sequence, QF_ATTACK, false);
        }
      }
    }
    EndTurn();
  }
  TakeScriptErrors();
  // What the heap holds beyond what the duel holds, less the core's own records for the duel.
  const size_t questions = budget.heap_bytes() - budget.held_with_core_bytes();
  EXPECT_GT(questions, kQuestionsPart / 2);
  EXPECT_LE(questions, kQuestionsPart);
}

// The value functions of four cards each grow a table of their own to a mebibyte whenever the host asks, and leave it
// as garbage, which no collection frees while the host asks on. The questions are refused the growth that would pass
// their part, never granted it, so that the heap holds no more than the duel's part and the questions' beside it.
TEST_F(HeapHoldings, TheQuestionsAreRefusedTheGrowthThatWouldPassTheirPart) {
  for (uint32_t code = 101; code < 105; ++code) {
    Field(0, Monster(code).With(R"(
      Add(c, {code = EFC_UPDATE_ATTACK, value = function()
                if not ASKED then return 0 end
                local t = {}  for i = 1, 1 << 16 do t[i] = i end  return 0
              end}))"));
  }
  const size_t before = HeapAsTheHostBeginsToAsk();
  const ScriptBudget& budget = duel()->script_host.budget;
  constexpr int kQuestions = 6;
  for (int question = 0; question < kQuestions; ++question) {
    CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  }
  EXPECT_LE(budget.peak_heap_bytes(), before + kQuestionsPart);
  EXPECT_THAT(TakeScriptErrors(), Not(IsEmpty()));
}

// A question's value that recurses asks some 140 bytes for each call deep, all of it in the questions' part: one that
// goes half as deep again as the deepest question of the tests still answers, and holds no more than that part.
TEST_F(HeapHoldings, AValueThatRecursesFarDeeperThanTheTestsQuestionsStillAnswers) {
  Field(0, Monster(101).With(R"(
    Add(c, {code = EFC_UPDATE_ATTACK, value = function()
              if not ASKED then return 0 end
              local function r(n) if n > 0 then return 1 + r(n - 1) end return 0 end
              if r(55000) == 55000 then Tally('deep') end  return 0
            end}))"));
  const size_t before = HeapAsTheHostBeginsToAsk();
  const ScriptBudget& budget = duel()->script_host.budget;
  CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_EQ(Tallied("deep"), 1);
  EXPECT_LE(budget.peak_heap_bytes(), before + kQuestionsPart);
}

// Nor do the globals that a value function would make, by each way there is to make one, however often it is asked:
// their growth would be the duel's, and a replay would lack them. A value function that answers beside them is asked.
TEST_F(HeapHoldings, TheHostsQuestionsMakeNoGlobals) {
  const std::string ways[] = {"for i = 1, 20000 do _G[i + 0.5] = true end", "rawset(_G, 'RAW', true)",
                              "load('LOADED = true', 'q', 't', _G)()"};
  uint32_t code = 101;
  for (const std::string& way : ways) {
    Field(0, Monster(code++).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() if asked then " + way +
                                  " end  return 0 end})"));
  }
  Field(0, Monster(code).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() Tally('honest')  return 0 end})"));
  Start();
  RunLua("asked = true");
  TakeScriptErrors();
  const int honest = Tallied("honest");
  for (int collection = 0; collection < kSpareRecordsFreed; ++collection) {
    duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  }
  const size_t before = duel()->script_host.budget.heap_bytes();
  constexpr int kQuestions = 20;
  for (int question = 0; question < kQuestions; ++question) {
    CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  }
  // No collection runs while the host asks: the call records that the questions made to spare go as the duel's did.
  for (int collection = 0; collection < kSpareRecordsFreed; ++collection) {
    duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  }
  EXPECT_EQ(duel()->script_host.budget.heap_bytes(), before);
  EXPECT_EQ(Eval("rawget(_G, 1.5), RAW, LOADED"), "nil nil nil");
  EXPECT_EQ(Tallied("honest") - honest, kQuestions);
  // Each way is refused at its first write into the duel's globals, and its function asked no more.
  EXPECT_THAT(TakeScriptErrors(), AllOf(ElementsAre(HasSubstr("c101.lua"), HasSubstr("c102.lua"), HasSubstr("\"q\"")),
                                        Each(HasSubstr("cannot change a table of the duel"))));
}

// A card's script: `clones` effects of the given type that answer a custom event, which the card raises at each
// standby phase.
std::string ClonesThatAnswerTheirCardsStandbyEvent(const std::string& type, size_t clones) {
  return "local e = Add(c, {type = " + type +
         ", code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, operation = function() end})"
         "  for i = 2, " +
         std::to_string(clones) +
         " do c:RegisterEffect(e:Clone()) end"
         "  Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,"
         "          operation = function() Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end})";
}

// Sixty thousand clones of an effect answer one event that their card raises: while they wait to run, what the core
// holds for each is the card's, some 15 MB in all, and once they have run the card holds no more than it did before.
TEST_F(HeapHoldings, TheRecordsOfEffectsThatWaitToRunAreTheirCardsWhileTheyWait) {
  constexpr size_t kClones = 60000;
  Field(0, Monster(101).With(ClonesThatAnswerTheirCardsStandbyEvent("EFT_AREA | EFT_CONTINUOUS", kClones)));
  const size_t before = HeldBy(101);
  Start();
  EXPECT_GE(duel()->script_host.budget.peak_owner_bytes(), before + (kClones - 1) * kWaitingRecordMemory);
  EXPECT_LT(HeldBy(101), before + kWaitingRecordMemory * kClones / 100);
}

// The stage card holds some 86 MB of text and sixty thousand clones of an effect of its own, which answer an event that
// it raises, with the effect of an honest card beside them. The records of the clones' runs would take the duel past
// the open half: past it, they are refused and the stage card is silenced, and the honest card's record still waits
// and runs, under a link of its own that the reserve holds.
TEST_F(HeapHoldings, AWaitingRecordThatItsCardMayNotHoldIsRefused) {
  Field(0, Monster(101));
  Field(0, Monster(102).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
            operation = function() Note('honest') end}))"));
  Start();
  for (int part = 0; part < 9; ++part) {
    Resolve("HOARD_" + std::to_string(part) + " = ('x'):rep(95e5)");
    EXPECT_THAT(TakeScriptErrors(), IsEmpty()) << part;
  }
  Resolve(R"(CLONED = Add(Find(101), {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
                                     operation = function() end}))");
  for (int part = 0; part < 4; ++part) {
    Resolve("local c = Find(101)  for i = 1, 15000 do c:RegisterEffect(CLONED:Clone()) end");
  }
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  Resolve("for i = 1, 10 do Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c" + std::to_string(kStageCode) + ": ")));
  EXPECT_LE(duel()->script_host.budget.peak_held_with_core_bytes(), kOpenHalf + kWaitingLinkMemory);
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
}

// Sixty thousand clones of a quick effect answer each of two raises of an event by their card's standby operation,
// with the quick effect of an honest card beside them: the candidates of the prompt would hold far more than the open
// half. Past it, the hoarder's are refused and it is silenced, and the honest card's is offered.
TEST_F(HeapHoldings, AChainCandidateThatItsCardMayNotHoldIsRefused) {
  Field(0, Monster(102).With("Add(c, {type = EFT_QUICK_OPTIONAL, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER})"));
  Field(0, Monster(101).With(R"(
    local e = Add(c, {type = EFT_QUICK_OPTIONAL, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER})
    for i = 2, 60000 do c:RegisterEffect(e:Clone()) end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() for i = 1, 2 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end end}))"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  EXPECT_LE(duel()->script_host.budget.peak_owner_bytes(), kOpenHalf);
  EXPECT_THAT(Offered(), Contains(102u));
}

// Two thousand clones of an optional trigger answer one event that their card raises: while they wait for their
// window, and while the prompt offers them, what the core holds for each is the card's, and once the player has passed
// the card holds no more than it did before.
TEST_F(HeapHoldings, TheTriggersThatWaitForTheirWindowAreTheirCardsWhileTheyWait) {
  constexpr size_t kClones = 2000;
  Field(0, Monster(101).With(ClonesThatAnswerTheirCardsStandbyEvent("EFT_AREA | EFT_TRIGGER_OPTIONAL", kClones)));
  const size_t held = HeldBy(101);
  const size_t before = HeldBesideKept(101);
  Start();
  EXPECT_GE(duel()->script_host.budget.peak_owner_bytes(),
            held + kClones * (kWaitingLinkMemory + ChainCandidates::kMemory));
  PassAll();
  EXPECT_LT(HeldBesideKept(101), before + kWaitingLinkMemory * kClones / 100);
}

// A hundred clones of a forced trigger answer one event that their card raises, and are chained one by one, while the
// opponent holds a quick effect that keeps each window open: while the clones' links wait in the chain, what the core
// holds for each is the card's, and once the chain has resolved the card holds no more than it did before.
TEST_F(HeapHoldings, TheLinksOfAChainAreTheirCardsUntilTheyResolve) {
  constexpr size_t kClones = 100;
  Field(0, Monster(101).With(ClonesThatAnswerTheirCardsStandbyEvent("EFT_AREA | EFT_TRIGGER_FORCED", kClones)));
  Field(1, Monster(102).With("Add(c, {type = EFT_QUICK_OPTIONAL, code = EVC_FREE_CHAIN, range = ZONE_MONSTER})"));
  const size_t before = HeldBesideKept(101);
  Start();
  for (int answer = 0; Eval("Duel.GetCurrentChain()") != std::to_string(kClones); ++answer) {
    ASSERT_LT(answer, 4 * static_cast<int>(kClones));
    if (Asked().type == DMSG_PROMPT_CHAIN && !Asked().may_decline) {
      Chain(101);
    } else {
      Pass();
    }
  }
  EXPECT_GE(HeldBesideKept(101), before + kClones * kWaitingLinkMemory);
  PassAll();
  EXPECT_EQ(Eval("Duel.GetCurrentChain()"), "0");
  EXPECT_LT(HeldBesideKept(101), before + kWaitingLinkMemory * kClones / 10);
}

// The stage card holds text up to a megabyte short of the open half. Its event is answered by an honest card's
// trigger, and by the opponent's card, which raises another event five times that three hundred clones of its trigger
// answer. Their candidates would take the duel past the open half while they wait for the opponent's turn to choose:
// past it, they are refused and their card is silenced as the events are answered, so that none of them is ever
// offered, and the honest card's trigger still runs.
TEST_F(HeapHoldings, ATriggerThatItsCardMayNotHoldIsRefusedAsItsEventIsAnswered) {
  Field(1, Monster(101).With(R"(
    local e = Add(c, {type = EFT_AREA | EFT_TRIGGER_OPTIONAL, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
                      operation = function() end})
    for i = 2, 300 do c:RegisterEffect(e:Clone()) end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + 1, range = ZONE_MONSTER,
            operation = function() for i = 1, 5 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end end}))"));
  Field(0, Monster(102).With(R"(
    Add(c, {type = EFT_AREA | EFT_TRIGGER_OPTIONAL, code = EVC_CUSTOM_BASE + 1, range = ZONE_MONSTER,
            operation = function() Note('honest') end}))"));
  Start();
  FillToWithinOfTheOpenHalf(size_t{1} << 20);
  const ScriptBudget& budget = duel()->script_host.budget;
  TakeTranscript();
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE + 1, nil, 0, 0, 0, 0)");
  Yes();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ")));
  EXPECT_LE(budget.peak_held_with_core_bytes(), kOpenHalf);
  EXPECT_THAT(TakeTranscript(), Not(Contains(AllOf(StartsWith("PROMPT_CHAIN 1"), HasSubstr(" 101 ")))));
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
}

// The stage card holds text up to 10 MB short of the open half. At its event, a hostile card copies an honest card's
// setup fifteen hundred times, and each copy keeps 10 KB of text for an effect's value: what the copies hold is the
// copier's, as their effects are, and past the open half the copier is silenced for it, and its further copies run
// nothing. The honest card, whose script made the text at the copier's asking, holds no more than its own setup's, and
// still runs its standby effect, in this turn and the next.
TEST_F(HeapHoldings, WhatACopiedSetupHoldsIsTheCopiers) {
  Field(0, Monster(104).With(R"(
    local kept = ('k'):rep(10000)
    Add(c, {code = 900, value = function() return #kept end})
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() if c == Find(104) then Note('honest') end end}))"));
  Field(0, Monster(101).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
            operation = function() for i = 1, 1500 do c:CopyEffect(104, 0, 1) end end}))"));
  Start();
  FillToWithinOfTheOpenHalf(size_t{10} << 20);
  debug_texts.clear();
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
  // The request refused was made in the honest card's script, as it ran for the copier: the line says so apart.
  EXPECT_THAT(TakeScriptErrors(),
              AllOf(Contains("c101: this script holds more of the duel's memory than it may, and the duel calls it no "
                             "more, in a call that c2's calls led to; the request refused was made at "
                             "./script/c104.lua:3"),
                    Each(StartsWith("c101: "))));
  EXPECT_LT(HeldBy(104), size_t{64} << 10);
  ExpectTheHonestStandbyInTheNextTurn();
}

// The reverse: an honest card copies, once, the setup of a hostile card that hoards text only as a copy, until it is
// refused, with the duel 8 MB short of the open half. What one copy makes for its copier is bounded: past that the
// copied script is silenced and named, the honest copier, which asked for one copy, holds little, and it still runs its
// standby effect in the next turn.
TEST_F(HeapHoldings, ACopiedSetupThatHoardsIsSilencedNotItsCopier) {
  Field(0, Monster(105).With(R"(
    if c:GetOriginalCode() ~= 105 then
      HOARD = {}
      for i = 1, 1e9 do HOARD[i] = ('h'):rep(4000) .. i end
    end)"));
  Field(0, Monster(101).With(kHonestCopierOf105));
  Start();
  FillToWithinOfTheOpenHalf(size_t{8} << 20);
  debug_texts.clear();
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(StartsWith("c105: "))));
  EXPECT_LT(HeldBy(101), kScriptModestHolding);
  ExpectTheHonestStandbyInTheNextTurn();
}

// Nine hoarders hold more than a modest share each, with three hundred clones of a trigger, and the stage card holds
// text up to 256 KB short of the open half. An honest card raises the event that the clones answer three times within
// its operation: the hoarders' candidates are refused past the open half, and each refusal is charged for reading the
// heap to the hoarder whose candidate it refuses, never to the honest card's call, which goes on.
TEST_F(HeapHoldings, ARefusalOfTheCoresRequestIsChargedToTheOwnerThatAsked) {
  constexpr uint32_t kFirstHoarder = 401;
  constexpr int kHoarders = 9;
  for (int hoarder = 0; hoarder < kHoarders; ++hoarder) {
    Field(hoarder % 2, Monster(kFirstHoarder + hoarder).With(R"(
      local hoard = ('h'):rep(400000)
      Add(c, {code = 900, value = function() return #hoard end})
      local e = Add(c, {type = EFT_AREA | EFT_TRIGGER_OPTIONAL, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
                        operation = function() end})
      for i = 2, 300 do c:RegisterEffect(e:Clone()) end)"));
  }
  Field(1, Monster(103).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + 1, range = ZONE_MONSTER,
            operation = function()
              for i = 1, 3 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end
              Note('raised')
            end}))"));
  Start();
  FillToWithinOfTheOpenHalf(size_t{256} << 10);
  Resolve("Duel.RaiseEvent(Find(103), EVC_CUSTOM_BASE + 1, nil, 0, 0, 0, 0)");
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(StartsWith("c40"))));
  EXPECT_THAT(debug_texts, ElementsAre("raised"));
}

// A card that holds more than a modest share, with three thousand clones of a continuous effect that answer its event,
// and the stage card, which holds text up to some megabytes short of the open half, and then garbage up to half a
// megabyte short of it. Each request meets the open half: of the stage card's script, for a text that it builds or for
// tables, of the core for the effects that the script makes, or for the records of the clones' runs. A full collection
// frees the garbage and grants it, and reading the heap is the asker's to pay, some seven million instructions, as it
// is where the collection ends by refusing; no action of the fills spent half as much for a card.
class CollectionsThatGrant : public HeapHoldings, public ::testing::WithParamInterface<const char*> {};

TEST_P(CollectionsThatGrant, AreChargedToTheAsker) {
  Field(0, Monster(101).With(R"(
    local hoard = ('h'):rep(400000)
    Add(c, {code = 900, value = function() return #hoard end})
    local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER})
    for i = 2, 3000 do c:RegisterEffect(e:Clone()) end)"));
  Start();
  const ScriptBudget& budget = duel()->script_host.budget;
  FillToWithinOfTheOpenHalf(size_t{4} << 20, /*most=*/1'000'000);
  while (budget.held_with_core_bytes() + (size_t{512} << 10) < kOpenHalf) Resolve("local garbage = ('g'):rep(6e4)");
  ASSERT_THAT(TakeScriptErrors(), IsEmpty());
  const auto reading = static_cast<int64_t>(budget.heap_bytes() / kScriptCollectedBytesPerInstruction);
  ASSERT_LT(budget.largest_card_action(), reading / 2);
  Resolve(GetParam());
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_GE(budget.largest_card_action(), reading / 2);
}

INSTANTIATE_TEST_SUITE_P(Requests, CollectionsThatGrant,
                         ::testing::Values("KEPT = ('y'):rep(1e6)", "KEPT = {}  for i = 1, 10000 do KEPT[i] = {} end",
                                           "for i = 1, 4000 do Effect.GlobalEffect() end",
                                           "Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)"));

// An honest card copies, at each of eight events, the setup of a hostile card that hoards some 90 KB of text only as a
// copy, within what one copy may make. What the copies of one script make beyond what each may make freely is bounded
// over all of them: the copied script is silenced at its second copy and named, and the honest copier holds little and
// still runs its standby effect in the next turn.
TEST_F(HeapHoldings, RepeatedCopiesOfAHoardingSetupSilenceTheCopiedScript) {
  Field(0, Monster(105).With(R"(
    if c:GetOriginalCode() ~= 105 then
      HOARDS = HOARDS or {}
      HOARDS[#HOARDS + 1] = ('h'):rep(90000)
    end)"));
  Field(0, Monster(101).With(kHonestCopierOf105));
  Start();
  debug_texts.clear();
  for (int copy = 0; copy < 8; ++copy) Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c105: ")));
  EXPECT_EQ(Eval("#HOARDS"), "1");
  EXPECT_LT(HeldBy(101), kScriptModestHolding);
  ExpectTheHonestStandbyInTheNextTurn();
}

// A card keeps two thousand effects, a megabyte that the core holds for it beside a few kilobytes of heap, and the duel
// holds text up to 64 KiB short of the open half. What the core keeps for the card's objects is in its holding: it
// holds much, and the text that it asks for then is refused and it is silenced, where the reserve for the cards that
// hold little would have granted it.
TEST_F(HeapHoldings, TheObjectsThatACardKeepsAreInItsHolding) {
  Field(0, Monster(103).With(R"(
    HOARD = {}
    for i = 1, 2000 do HOARD[i] = Effect.CreateEffect(c) end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
            operation = function() KEPT = ('y'):rep(100000) end}))"));
  Start();
  EXPECT_GE(HeldBy(103), 2000 * kEffectMemory);
  FillToWithinOfTheOpenHalf(size_t{64} << 10);
  Resolve("Duel.RaiseEvent(Find(103), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c103: ")));
  EXPECT_EQ(Eval("KEPT"), "nil");
}

// At each standby of twelve turns, a card ties itself three hundred times to another card, relates itself to it and to
// one of its own effects, and lets go of each tie and relation again. What it keeps and holds stays as it was after
// the first standby, where each standby used to add some 80 KB, until it held more than an honest card may.
TEST_F(HeapHoldings, TheObjectsThatACardLetsGoOfLeaveItsHolding) {
  Field(0, Monster(102));
  Field(0, Monster(101).With(R"(
    local own = Effect.CreateEffect(c)
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function()
              local other = Find(102)
              for i = 1, 300 do
                c:CreateRelation(other, RSTF_KIND_EVENT | RSTF_STANDARD)
                c:CreateEffectRelation(own)
                c:SetCardTarget(other)
                c:ReleaseRelation(other)
                c:ReleaseEffectRelation(own)
                c:CancelCardTarget(other)
              end
            end}))"));
  Start();
  EndTurn();
  ASSERT_THAT(TakeScriptErrors(), IsEmpty());
  const size_t kept = duel()->kept_objects().KeptBy({.code = 101});
  const size_t held = HeldBy(101);
  for (int turn = 0; turn < 12; ++turn) EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_EQ(duel()->kept_objects().KeptBy({.code = 101}), kept);
  EXPECT_EQ(HeldBy(101), held);
}

// At each standby of twenty turns, a card gives itself a hundred flags and a hundred attack changes that end with the
// turn, each labelled with the one before it. The effects that ended go, with what they kept,
// once nothing points at them: they used to stay until the duel ended, some 100 KB of the card's kept objects a turn.
// A script's handle to one that went still reads as an ended effect's, by its serial.
TEST_F(HeapHoldings, EffectsThatEndedLeaveTheirKeeperAndTheDuel) {
  Field(0, Monster(101).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function()
              for i = 1, 100 do
                local last = i > 1 and KEPT
                c:RegisterFlagEffect(7, RSTF_AT_PHASE | STEP_END, 0, 1)
                KEPT = Add(c, {code = EFC_UPDATE_ATTACK, value = 1, reset = RSTF_AT_PHASE | STEP_END})
                FIRST = FIRST or KEPT
                if last then KEPT:SetLabelObject(last) end
              end
            end}))"));
  const auto [before, after] = TwentyTurnsAfterTheFirstTwo();
  EXPECT_EQ(after.kept, before.kept);
  EXPECT_EQ(after.effects, before.effects);
  EXPECT_EQ(Eval("FIRST, FIRST == KEPT, KEPT:GetLabelObject() ~= nil, Find(101):GetAttack()"),
            "Effect: 5 false true 1100");
}

// An effect that ends this turn destroys a card, and labels another that ends with it. The card's reason still points
// at the first once both have ended, and the first at the second: both stay, inert, for as long as that holds, and go
// at the turn after the card has moved twice more, its place and its last place, for other reasons.
TEST_F(HeapHoldings, AnEffectThatEndedStaysWhileTheDuelPointsAtIt) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  Start();
  Resolve(R"(
    local c = Find(101)
    LABEL = Add(c, {code = EFC_UPDATE_ATTACK, value = 1, reset = RSTF_AT_PHASE | STEP_END})
    REASON = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
                     reset = RSTF_AT_PHASE | STEP_END, operation = function() Duel.Destroy(Find(102), WHY_EFFECT) end})
    REASON:SetLabelObject(LABEL)
    Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0))");
  const auto serial_of = [this](const std::string& name) {
    return static_cast<uint32_t>(std::stoul(Eval("tostring(" + name + "):match('%d+')")));
  };
  const std::vector<uint32_t> ended = {serial_of("REASON"), serial_of("LABEL")};
  const auto staying = [this, &ended] {
    return std::ranges::count_if(
        duel()->effects, [&](const auto& effect) { return std::ranges::find(ended, effect->serial) != ended.end(); });
  };
  EndTurn();
  EndTurn();
  ASSERT_EQ(Eval("Find(102):IsLocation(ZONE_GRAVE), REASON, LABEL"), "true Effect: 4 Effect: 3");
  EXPECT_EQ(staying(), 2);
  Resolve("Duel.SendtoDeck(Find(102), nil, 2, WHY_EFFECT)");
  EndTurn();
  EXPECT_EQ(staying(), 2);  // Its last place's reason is still the first.
  Resolve("Duel.SendtoGrave(Find(102), WHY_EFFECT)");
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_EQ(staying(), 0);
}

// An effect that ends this turn is pointed at from elsewhere in the duel: it stays, inert, while that holds, and goes
// at the turn after it no longer does.
struct EndedEffectHolder {
  const char* holds;  // What points at ENDED.
  const char* drops;  // What stops it.
};

class EndedEffectsHeld : public HeapHoldings, public ::testing::WithParamInterface<EndedEffectHolder> {};

TEST_P(EndedEffectsHeld, StayUntilTheirHolderLetsGo) {
  const auto [holds, drops] = GetParam();
  Field(0, Monster(101));
  Start();
  Resolve(std::string("local c = Find(101)  ENDED = Add(c, {code = 900, reset = RSTF_AT_PHASE | STEP_END})  ") + holds);
  const auto serial = static_cast<uint32_t>(std::stoul(Eval("tostring(ENDED):match('%d+')")));
  const auto stays = [&] {
    return std::ranges::any_of(duel()->effects, [&](const auto& effect) { return effect->serial == serial; });
  };
  EndTurn();
  EndTurn();
  ASSERT_EQ(Eval("Find(101):IsHasEffect(900)"), "nil");
  EXPECT_TRUE(stays());
  Resolve(std::string("local c = Find(101)  ") + drops);
  EndTurn();
  EXPECT_FALSE(stays());
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Holders, EndedEffectsHeld,
    ::testing::Values(EndedEffectHolder{"FLAG = c:RegisterFlagEffect(7, 0, 0, 1)  FLAG:SetLabelObject(ENDED)",
                                        "c:ResetFlagEffect(7)"},
                      EndedEffectHolder{"HOLD = Add(0, {type = EFT_AREA, code = 904, target_range = {1, 0}})  "
                                        "HOLD:SetLabelObject(ENDED)",
                                        "HOLD:Reset()"},
                      EndedEffectHolder{"c:CreateEffectRelation(ENDED)", "c:ClearEffectRelation()"}));

// At each standby of twenty turns, a card makes a hundred effects that it never registers. Those that no script can
// reach any more go as a turn begins, with what they kept: they used to stay until the duel ended, 50 KB of the card's
// kept objects a turn, so that a card answering a hostile card's events grew without end. Those that a script can
// still reach, itself or through a function that it can call, stay and work, and so does one that only the core holds.
struct UnregisteredEffect {
  const char* name;
  const char* makes;  // Runs a hundred times a turn, with `c` the card.
  bool stays;
  const char* check;  // Of those that stay, after the turns, and its answer.
  const char* answer;
};

class UnregisteredEffects : public HeapHoldings, public ::testing::WithParamInterface<UnregisteredEffect> {};

TEST_P(UnregisteredEffects, GoOnceNoScriptCanReachThem) {
  const auto& [name, makes, stays, check, answer] = GetParam();
  Field(0, Monster(101).With(std::string(R"(
    KEPT, OPS = {}, {}
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() for i = 1, 100 do )") +
                             makes + " end end})"));
  const auto [before, after] = TwentyTurnsAfterTheFirstTwo();
  const size_t stayed = stays ? 2000 : 0;
  EXPECT_EQ(after.effects, before.effects + stayed);
  EXPECT_EQ(after.kept, before.kept + stayed * kEffectMemory);
  if (*check) {
    EXPECT_EQ(Eval(check), answer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Makes, UnregisteredEffects,
    ::testing::Values(
        UnregisteredEffect{"Dropped", "local e = Effect.CreateEffect(c)  e:SetLabelObject(c)", false, "", ""},
        // Its own function holds it, and only it holds its function.
        UnregisteredEffect{"HeldByItsOwnFunction",
                           "local e = Effect.CreateEffect(c)  e:SetOperation(function() return e end)", false, "", ""},
        UnregisteredEffect{"KeptInATable", "KEPT[#KEPT + 1] = Effect.CreateEffect(c)  KEPT[#KEPT]:SetCode(901)", true,
                           "#KEPT, KEPT[1]:GetCode(), KEPT[1]:GetOwner() == Find(101)", "2300 901 true"},
        UnregisteredEffect{"ReachedThroughAFunction",
                           "local e = Effect.CreateEffect(c)  e:SetCode(902)  OPS[#OPS + 1] = function() return e end  "
                           "e:SetOperation(OPS[#OPS])",
                           true, "OPS[1]():GetCode(), OPS[1]():GetOperation() == OPS[1]", "902 true"},
        // Only a registered effect's label holds the first of them.
        UnregisteredEffect{"HeldByTheCoreAlone",
                           "if not HOLDER then HOLDER = Add(c, {code = 903})  "
                           "HOLDER:SetLabelObject(Effect.CreateEffect(c))  HOLDER:GetLabelObject():SetCode(904) end  "
                           "local e = Effect.CreateEffect(c)",
                           false, "HOLDER:GetLabelObject():GetCode(), HOLDER:GetLabelObject():GetOwner() == Find(101)",
                           "904 true"},
        UnregisteredEffect{"ReplacedEachTurn", "if i == 1 then KEPT = {} end  KEPT[i] = Effect.CreateEffect(c)", false,
                           "#KEPT, KEPT[100]:GetOwner() == Find(101)", "100 true"}),
    [](const ::testing::TestParamInfo<UnregisteredEffect>& info) { return std::string(info.param.name); });

// An effect that a card makes and never registers is held by the core alone, in one of its odder places, and by no
// script: it stays through the turns' weighings of a hundred loose effects a turn, and is read back where it is held.
// Were it freed, what holds it would read freed memory, or take a new effect made in its place for it.
struct CoreHolder {
  const char* name;
  const char* holds;  // With `e` the effect and `c` the card 101; 102 lies beside it.
  const char* check;  // After the turns, and its answer.
  const char* answer;
};

class UnregisteredEffectsInTheCore : public HeapHoldings, public ::testing::WithParamInterface<CoreHolder> {};

TEST_P(UnregisteredEffectsInTheCore, StayWhileTheCoreHoldsThem) {
  const auto& [name, holds, check, answer] = GetParam();
  Field(0, Monster(101).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() for i = 1, 100 do Effect.CreateEffect(c) end end}))"));
  Field(0, Monster(102));
  Start();
  Resolve(std::string("local c, e = Find(101), Effect.CreateEffect(Find(101))  e:SetCode(905)  ") + holds);
  for (int turn = 0; turn < 6; ++turn) EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_EQ(Eval(check), answer);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, UnregisteredEffectsInTheCore,
    ::testing::Values(
        CoreHolder{"TheLabelOfALooseLabel",
                   "local l = Effect.CreateEffect(c)  l:SetLabelObject(e)  Add(c, {code = 906}):SetLabelObject(l)",
                   "Find(101):IsHasEffect(906):GetLabelObject():GetLabelObject():GetCode()", "905"},
        CoreHolder{
            "TheLabelOfAnEndedEffectThatStays",
            "local r = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, "
            "reset = RSTF_AT_PHASE | STEP_END, operation = function() Duel.Destroy(Find(102), WHY_EFFECT) end})  "
            "r:SetLabelObject(e)  Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)",
            "Find(102):GetReasonEffect(), Find(102):IsLocation(ZONE_GRAVE)", "nil true"}),
    [](const ::testing::TestParamInfo<CoreHolder>& info) { return std::string(info.param.name); });

// A card relates itself to three thousand effects and lets all but one go again. Its tables of relations give back
// the places that the others counted, which they used to keep, uncounted, until the duel ended: a card after another,
// a hoarder could so make the process hold ever more.
TEST_F(HeapHoldings, TheRelationsThatACardLetsGoOfLeaveNoPlacesBehind) {
  Field(0, Monster(101));
  Start();
  for (int i = 0; i < 3; ++i) {
    Resolve("KEPT = KEPT or {} for i = 1, 1000 do KEPT[#KEPT + 1] = Effect.CreateEffect(Find(101)) end");
  }
  Resolve(
      "local card = Find(101) for _, e in ipairs(KEPT) do card:CreateEffectRelation(e) end "
      "for i = 2, #KEPT do card:ReleaseEffectRelation(KEPT[i]) end");
  ASSERT_THAT(TakeScriptErrors(), IsEmpty());
  const auto card = std::ranges::find_if(duel()->cards, [](const auto& card) { return card->GetCode() == 101; });
  ASSERT_EQ((*card)->chain_relations.size(), 1);
  EXPECT_LE((*card)->chain_relations.bucket_places() * sizeof(void*), 2 * ChainRelations::kHeldPerRelation);
}

// An honest card makes a token of a script that copies, in its setup, another that keeps 40 KB of texts alive. What
// the copy holds is the token's script's, as its own setup's heap is, never the honest maker's: it used to hold it,
// and a few such tokens would make it the one that holds much at a full heap.
TEST_F(HeapHoldings, ACopyInATokensSetupIsHeldByTheTokensScript) {
  Define(Monster(3001).With("c:CopyEffect(3002, 0, 1)"));
  Define(Monster(3002).With(R"(
    local kept = {}
    for i = 1, 40 do kept[i] = ("x"):rep(1000) .. i end
    Add(c, {code = 900, value = function() return #kept end}))"));
  Field(0, Monster(103).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
            operation = function(e, tp) TOKEN = Duel.CreateToken(tp, 3001) end}))"));
  Start();
  const size_t before = HeldBy(103);
  Resolve("Duel.RaiseEvent(Find(103), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
  ASSERT_THAT(TakeScriptErrors(), IsEmpty());
  ASSERT_EQ(Eval("TOKEN:IsHasEffect(900) ~= nil"), "true");
  EXPECT_LT(HeldBy(103) - before, 20'000);
  EXPECT_GT(HeldBy(3001), 40'000);
}

// Five hundred continuous effects of a card each answer an event of their own and raise the next one's, so that each
// runs within the run of the one before: what the core holds for each run is the card's while it lasts, and once all
// have ended the card holds no more than it did before.
TEST_F(HeapHoldings, TheRunsOfContinuousEffectsAreTheirCardsWhileTheyLast) {
  constexpr int kDepth = 500;
  Field(0, Monster(101).With(R"(
    for i = 1, )" + std::to_string(kDepth) +
                             R"( do
      Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + i, range = ZONE_MONSTER, operation = function()
                Duel.RaiseEvent(c, EVC_CUSTOM_BASE + i + 1, nil, 0, 0, 0, 0)
                DEEPEST = math.max(DEEPEST or 0, i)
              end})
    end)"));
  Start();
  const size_t before = HeldBy(101);
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE + 1, nil, 0, 0, 0, 0)");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_EQ(Eval("DEEPEST"), std::to_string(kDepth));
  EXPECT_GE(duel()->script_host.budget.peak_owner_bytes(), before + kDepth * kWaitingLinkMemory);
  EXPECT_LT(HeldBy(101), before + kWaitingLinkMemory * kDepth / 10);
}

// Two thousand clones of a card's replacement each apply to the destruction of a battle, taking out no card, and wait
// together until the damage step ends, when their operations run: what the core holds for each is the card's while it
// waits, and once they have run the card holds no more than it did before.
TEST_F(HeapHoldings, TheReplacementsThatWaitInABattleAreTheirCardsWhileTheyWait) {
  constexpr size_t kClones = 2000;
  Field(0, Monster(201, 2000));
  Field(1, Monster(202, 1000));
  Field(1, Monster(101).With(R"(
    local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EFC_DESTROY_REPLACE, range = ZONE_MONSTER,
                      target = function() return true end, value = function() return false end,
                      operation = function() end})
    for i = 2, )" + std::to_string(kClones) +
                             R"( do c:RegisterEffect(e:Clone()) end)"));
  const size_t before = HeldBy(101);
  ToBattlePhase();
  Attack(201, 202);
  EXPECT_THAT(Graveyard(1), ElementsAre(202));
  EXPECT_GE(duel()->script_host.budget.peak_owner_bytes(), before + kClones * kWaitingLinkMemory);
  EXPECT_LT(HeldBy(101), before + kWaitingLinkMemory * kClones / 100);
}

// A hoarder fills the open half and is silenced past it, and tokens of distinct scripts fill the rest of the duel's
// part to just short of the brink, each holding a little less than an honest card that keeps a large table. The stage
// card then makes garbage in a loop, so that its requests meet the brink again and again, each granted once a full
// collection frees the garbage. Reading the heap each time is the looping asker's to pay: no card holds much, and the
// honest card that holds the most of those not silenced never asked; it is not silenced, and its standby effect runs.
TEST_F(HeapHoldings, CollectionsAtTheBrinkThatNoHoardCausedAreTheAskersToPay) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 900;
  DefineTokensThatKeep(kFirstToken, kTokens, /*texts=*/4);
  Field(0, Monster(101).With(R"(
    local kept = ('k'):rep(250000)
    Add(c, {code = 900, value = function() return #kept end})
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() Note('honest') end}))"));
  Field(0, Monster(103).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, operation = function()
              HOARD = HOARD or {}
              for i = 1, 4 do HOARD[#HOARD + 1] = ('z'):rep(3e6) end
            end}))"));
  Start();
  debug_texts.clear();
  Texts errors;
  for (int event = 0; event < 12 && errors.empty(); ++event) {
    Resolve("Duel.RaiseEvent(Find(103), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
    errors = TakeScriptErrors();
  }
  ASSERT_THAT(errors, ElementsAre(StartsWith("c103: ")));
  const ScriptBudget& budget = duel()->script_host.budget;
  constexpr size_t kPart = kDuelTop;
  constexpr size_t kBrink = kPart - kScriptModestHolding;
  const auto live = [&] {
    lua_gc(duel()->script_host.main_state, LUA_GCCOLLECT);
    return budget.held_with_core_bytes();
  };
  int token = 0;
  for (; token < kTokens && live() + (size_t{350} << 10) < kBrink; ++token) {
    Resolve("Duel.CreateToken(tp, " + std::to_string(kFirstToken + token) + ")");
  }
  ASSERT_THAT(TakeScriptErrors(), IsEmpty());
  ASSERT_LT(HeldBy(kFirstToken), HeldBy(101));
  Resolve("for i = 1, 10000 do local garbage = ('g'):rep(1000) end");
  EXPECT_THAT(TakeScriptErrors(), Each(Not(StartsWith("c101: "))));
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), Each(Not(StartsWith("c101: "))));
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
}

// The whole of the duel's part is filled by tokens of distinct scripts, each keeping nearly a modest share, one after
// another. The token whose setup meets the brink holds little: the one that holds the most is silenced for it, and the
// asker is granted what it asked for, from the reserve's last share, so that its setup ends.
TEST_F(HeapHoldings, AModestCardThatMeetsTheBrinkIsGrantedWhatItAskedFor) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 800;
  constexpr int kBatch = 25;
  for (int token = 0; token < kTokens; ++token) {
    Define(Monster(kFirstToken + token).With(R"(
      local kept = {}
      for i = 1, 7 do kept[i] = ('x'):rep(44620) end
      Add(c, {code = 900, value = function() return #kept end})
      SET_UP = c:GetCode())"));
  }
  Start();
  const ScriptBudget& budget = duel()->script_host.budget;
  constexpr size_t kPart = kDuelTop;
  Texts errors;
  int token = 0;
  for (; token < kTokens && errors.empty(); token += kBatch) {
    if (budget.held_with_core_bytes() + (kBatch + 2) * kScriptModestHolding + kScriptModestHolding >= kPart) break;
    Resolve("for i = 0, " + std::to_string(kBatch - 1) + " do Duel.CreateToken(tp, " +
            std::to_string(kFirstToken + token) + " + i) end");
    errors = TakeScriptErrors();
  }
  ASSERT_THAT(errors, IsEmpty());
  for (; token < kTokens && errors.empty(); ++token) {
    Resolve("Duel.CreateToken(tp, " + std::to_string(kFirstToken + token) + ")");
    errors = TakeScriptErrors();
  }
  ASSERT_THAT(errors, Not(IsEmpty()));
  const std::string asker = std::to_string(kFirstToken + token - 1);
  EXPECT_THAT(errors, Each(Not(StartsWith("c" + asker + ": "))));
  EXPECT_EQ(Eval("SET_UP"), asker);
}

// Alike, but each token's setup fails once it has kept its texts, by an error of its own, and card 101, which holds the
// most, has a value asked for the stage card's operation before each token is made. The asker's text is its own line,
// whatever it says, and the line of card 101, silenced for it, says only that it held too much: neither the asker's
// failure nor the stage card, which led to 101's call, is what 101 was silenced for.
class AnAskerThatFailsAtTheBrink : public HeapHoldings, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnAskerThatFailsAtTheBrink, KeepsItsErrorToItself) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 800;
  constexpr int kBatch = 25;
  DefineTokensThatKeep(kFirstToken, kTokens, /*texts=*/7,
                       "if ARMED then error('" + std::string(GetParam()) + "', 0) end");
  Field(0, Monster(101).With(R"(
    local kept = ('k'):rep(600000)
    Add(c, {type = EFT_AREA, range = ZONE_MONSTER, code = EFC_CHANGE_DAMAGE, property = EFP_TARGETS_PLAYERS,
            target_range = {1, 1}, value = function() return #kept - 600000 end}))"));
  Start();
  const ScriptBudget& budget = duel()->script_host.budget;
  constexpr size_t kPart = kDuelTop;
  int token = 0;
  for (; token < kTokens; token += kBatch) {
    if (budget.held_with_core_bytes() + (kBatch + 2) * kScriptModestHolding + kScriptModestHolding >= kPart) break;
    Resolve("for i = 0, " + std::to_string(kBatch - 1) + " do Duel.CreateToken(tp, " +
            std::to_string(kFirstToken + token) + " + i) end");
    ASSERT_THAT(TakeScriptErrors(), IsEmpty());
  }
  RunLua("ARMED = true");
  Texts errors;
  for (; token < kTokens && std::ranges::none_of(errors, [](const std::string& line) { return line.starts_with("c"); });
       ++token) {
    Resolve("Duel.Damage(1, 100, WHY_EFFECT)  Duel.CreateToken(tp, " + std::to_string(kFirstToken + token) + ")");
    errors = TakeScriptErrors();
  }
  EXPECT_THAT(
      errors,
      UnorderedElementsAre(
          "c101: this script holds more of the duel's memory than it may, and the duel calls it no more", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Texts, AnAskerThatFailsAtTheBrink, ::testing::Values("broken by c2000", "not enough memory"));

// The whole of the duel's part is filled by tokens of distinct scripts, each keeping nearly a modest share, until the
// reserve's last share has opened and filled too, and a token's setup is refused; the test's own chunk keeps texts in
// what is left. An honest card's continuous effect still runs as an attack on it is declared, and its replacement of
// its destruction in that battle is still offered and saves it: the record that each waits under, and the call records
// of its run, are granted on what the holders silenced for it hold, and no line names the honest card. Their operations
// make nothing of their own, which would be the card's to hold.
struct HonestEffectAtAFullHeap {
  const char* name;
  const char* effect;  // Of card 202, the opponent's, which card 201 attacks.
  bool replaces;       // Else it notes "honest" as the attack is declared.
};

std::ostream& operator<<(std::ostream& out, const HonestEffectAtAFullHeap& effect) { return out << effect.name; }

class HonestEffectsAtAFullHeap : public HeapHoldings, public ::testing::WithParamInterface<HonestEffectAtAFullHeap> {};

TEST_P(HonestEffectsAtAFullHeap, RunOnWhatTheSilencedHold) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 800;
  DefineTokensThatKeep(kFirstToken, kTokens, /*texts=*/7);
  Field(0, Monster(201, 2000));
  Field(1, Monster(202, 1000).With(GetParam().effect));
  Start();
  ASSERT_TRUE(CreateTokensUntilOneIsRefused(kFirstToken, kTokens));
  // Each chunk leaves itself as garbage, which a collection frees for the next pass.
  RunLua("KEPT = {}");
  for (int pass = 0; pass < 3; ++pass) {
    for (const int length : {16384, 1024, 64}) {
      while (RunLua("KEPT[#KEPT + 1] = ('x'):rep(" + std::to_string(length) + ")")) {
      }
    }
    duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  }
  TakeScriptErrors();
  debug_texts.clear();
  ToBattlePhase();
  Attack(201, 202);
  if (GetParam().replaces) {
    EXPECT_THAT(Monsters(1), ElementsAre(202));
  } else {
    EXPECT_THAT(debug_texts, ElementsAre("honest"));
  }
  EXPECT_THAT(TakeScriptErrors(), Each(Not(StartsWith("c202: "))));
}

INSTANTIATE_TEST_SUITE_P(Effects, HonestEffectsAtAFullHeap,
                         ::testing::Values(HonestEffectAtAFullHeap{"Continuous", R"(
          Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_ATTACK_DECLARED, range = ZONE_MONSTER,
                  operation = function() Debug.Message('honest') end}))",
                                                                   false},
                                           HonestEffectAtAFullHeap{"Replacement", R"(
          Add(c, {type = EFT_OWN_CARD | EFT_CONTINUOUS, code = EFC_DESTROY_REPLACE,
                  target = function() return true end, operation = function() end}))",
                                                                   true}));

// The whole of the duel's part is filled by tokens of distinct scripts, each keeping nearly a modest share, until a
// token's setup is refused, and a card on the field keeps texts in what is left at the next standby phase. Then as
// many cards of distinct scripts in the deck, which held only their scripts as the heap filled, each set out to keep
// nearly a modest share, a few at each standby phase after: each is refused what passes its share
// of the room that the silenced lend, and silenced for it, however many they are, so that together they cannot use up
// that room. An honest card's continuous effect still runs as an attack on it is declared, and the log names every
// hoarder, never the honest card.
struct Hoarders {
  int count;
  const char* keeps;  // At its standby phase, with `kept` a table of its own.
};

std::ostream& operator<<(std::ostream& out, const Hoarders& hoarders) {
  return out << hoarders.count << " keeping " << hoarders.keeps;
}

class HoardersOnWhatTheSilencedHold : public HeapHoldings, public ::testing::WithParamInterface<Hoarders> {};

TEST_P(HoardersOnWhatTheSilencedHold, LeaveAnHonestEffectItsRun) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 800;
  constexpr uint32_t kFirstHoarder = 3000;
  constexpr int kHoardersAPhase = 5;
  const int hoarders = GetParam().count;
  DefineTokensThatKeep(kFirstToken, kTokens, /*texts=*/7);
  // At the duel's standby phase numbered `phase`, the first turn's being 1, the card carries out `keeps`.
  const auto keeper = [](int phase, const std::string& keeps) {
    return R"(
      local kept, phases = {}, 0
      Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY,
              range = ZONE_DECK | ZONE_MONSTER, operation = function()
                phases = phases + 1
                if phases == )" +
           std::to_string(phase) + " then " + keeps + " end end})";
  };
  for (int hoarder = 0; hoarder < hoarders; ++hoarder) {
    Deck(0, Monster(kFirstHoarder + hoarder).With(keeper(3 + hoarder / kHoardersAPhase, GetParam().keeps)));
  }
  Field(0, Monster(203).With(keeper(2,
                                    "for _, length in ipairs({16384, 1024, 64}) do "
                                    "  while pcall(function() kept[#kept + 1] = ('x'):rep(length) end) do end "
                                    "end")));
  Field(0, Monster(201, 2000));
  Field(1, Monster(202, 1000).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_ATTACK_DECLARED, range = ZONE_MONSTER,
            operation = function() Debug.Message('honest') end}))"));
  Start();
  ASSERT_TRUE(CreateTokensUntilOneIsRefused(kFirstToken, kTokens));
  const int phases = 2 + (hoarders - 1) / kHoardersAPhase;  // after the first
  Texts errors;
  for (int turn = 0; turn < phases + phases % 2; ++turn) {
    EndTurn();
    const Texts ended = TakeScriptErrors();
    if (turn > 0) errors.insert(errors.end(), ended.begin(), ended.end());
  }
  for (int hoarder = 0; hoarder < hoarders; ++hoarder) {
    EXPECT_THAT(errors, Contains(StartsWith("c" + std::to_string(kFirstHoarder + hoarder) + ": "))) << hoarder;
  }
  debug_texts.clear();
  ToBattlePhase();
  Attack(201, 202);
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
  EXPECT_THAT(TakeScriptErrors(), Each(Not(StartsWith("c202: "))));
}

constexpr char kTexts[] = "for i = 1, 7 do kept[#kept + 1] = ('x'):rep(45000) end";

INSTANTIATE_TEST_SUITE_P(Hoarders, HoardersOnWhatTheSilencedHold,
                         ::testing::Values(Hoarders{22, kTexts}, Hoarders{40, kTexts}, Hoarders{120, kTexts}));

// The whole of the duel's part is filled by tokens of distinct scripts, each keeping nearly a modest share, until a
// token's setup is refused. Then forty cards of distinct scripts answer one event, each asking for a text of a
// mebibyte, which passes the open half; an honest card answers the next event of the same action. Each hoarder is
// refused and silenced for its hoard, not for the time that reading the whole heap to decide it takes, which is read
// once for them all and spends nothing of the action's: the honest effect runs after them, and no line names it. In
// the second row each hoarder answers the event first by a call that asks for nothing: the heap is read afresh after
// such a call, which may have let go of a hoard, only a few times in the action.
class HoardersRefusedInOneAction : public HeapHoldings, public ::testing::WithParamInterface<bool> {};

TEST_P(HoardersRefusedInOneAction, LeaveTheHonestEffectAfterThemItsRun) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 800;
  constexpr uint32_t kFirstHoarder = 3000;
  constexpr int kHoarders = 40;
  const bool between = GetParam();
  DefineTokensThatKeep(kFirstToken, kTokens, /*texts=*/7);
  for (int hoarder = 0; hoarder < kHoarders; ++hoarder) {
    const std::string first = between ? R"(
      Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_DECK,
              operation = function() BETWEEN = (BETWEEN or 0) + 1 end}))"
                                      : "";
    Deck(0, Monster(kFirstHoarder + hoarder).With("local kept = {}" + first + R"(
      Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_DECK, operation = function()
                HOARDERS = (HOARDERS or 0) + 1
                pcall(function() kept[#kept + 1] = ('x'):rep(1 << 20) end)
              end}))"));
  }
  Field(0, Monster(101).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + 1, range = ZONE_MONSTER,
            operation = function()
              local sum, names = 0, {}
              for i = 1, 100000 do sum = sum + i end
              for i = 1, 50 do names[i] = 'name ' .. i end
              Debug.Message('honest after ' .. HOARDERS)
            end}))"));
  Start();
  ASSERT_TRUE(CreateTokensUntilOneIsRefused(kFirstToken, kTokens));
  debug_texts.clear();
  const ScriptBudget& budget = duel()->script_host.budget;
  const uint64_t collections = budget.full_collections();
  Resolve(
      "Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)  "
      "Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE + 1, nil, 0, 0, 0, 0)");
  EXPECT_THAT(debug_texts, ElementsAre("honest after " + std::to_string(kHoarders)));
  // The first hoarder's refusal reads the heap, and the second's confirms that reading.
  EXPECT_LE(budget.full_collections(), collections + 2 + (between ? kScriptReadingsRenewedPerAction : 0));
  EXPECT_EQ(Eval("BETWEEN"), between ? std::to_string(kHoarders) : "nil");
  const Texts errors = TakeScriptErrors();
  EXPECT_THAT(errors, Each(AllOf(Not(StartsWith("c101: ")), Not(HasSubstr("ran too long")))));
  for (int hoarder = 0; hoarder < kHoarders; ++hoarder) {
    const std::string code = std::to_string(kFirstHoarder + hoarder);
    EXPECT_THAT(errors, Contains(StartsWith("c" + code + ": "))) << code;
    EXPECT_TRUE(budget.IsSilenced(ScriptFunction{.owner = {.code = kFirstHoarder + hoarder}})) << code;
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, HoardersRefusedInOneAction, ::testing::Bool());

// The whole of the duel's part is filled by tokens of distinct scripts, each keeping nearly a modest share, until a
// token's setup is refused. Then thirty cards of distinct scripts in the graveyard each hoard texts of a mebibyte at
// the standby phase, in a global table of its own, until a bound stops it; an honest card's standby effect comes after
// them, which makes a hundred and twenty names. Each full collection that a hoarder's requests need is charged for the
// whole heap: the first hoarders spend the action's budget so, and in the overtime each is stopped by its own bound as
// such a charge would take its call past what a call may spend there, instead of a handful of them spending the
// overtime and ending the action whole. Every hoarder is silenced for its own excess, and the honest effect, whose
// names the full heap holds only on its allowance in the overtime, runs.
TEST_F(HeapHoldings, RunawayHoardersOfDistinctScriptsAtAFullHeapLeaveTheHonestEffectAfterThemItsRun) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 800;
  constexpr uint32_t kFirstHoarder = 79001;
  constexpr int kHoarders = 30;
  DefineTokensThatKeep(kFirstToken, kTokens, /*texts=*/7);
  PutStandbyHoardersAndAnHonestCard(
      kFirstHoarder, kHoarders,
      "local names = {}  for i = 1, 120 do names[i] = 'name ' .. i end  Debug.Message(#names == 120 and 'honest')");
  Start();
  ASSERT_TRUE(CreateTokensUntilOneIsRefused(kFirstToken, kTokens));
  TakeScriptErrors();
  RunLua("ARMED = true");
  debug_texts.clear();
  EndTurn();
  const Texts errors = TakeScriptErrors();
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
  for (int card = 0; card < kHoarders; ++card) {
    EXPECT_THAT(errors, Contains(StartsWith("c" + std::to_string(kFirstHoarder + card) + ": "))) << card;
  }
  EXPECT_THAT(errors, Each(StartsWith("c79")));
  // Those that the overtime stopped, within the allocator too, are named for the time they took, not for the memory.
  EXPECT_THAT(errors, Each(AnyOf(HasSubstr(": not enough memory; the duel calls this script no more"),
                                 HasSubstr(": the script ran too long; the duel calls this function no more"))));
  EXPECT_THAT(errors, Contains(HasSubstr("ran too long")));
}

// The same thirty hoarders, and after them three hundred cards of distinct scripts that each hold little and keep what
// the overtime's allowances grant them, far more than their room holds, before an honest card that only notes. What
// they keep stays in the allowances' room after the collections that follow: the duel's part is left as it was, and
// the core's record for the honest card's call is granted, in that turn and the next. Nor do the keepers, drawing on
// their shares of what the silenced lend in the same overtime, use up the honest card's share of it, which its call's
// few records need, wherever the tokens' texts happened to leave the heap below the top: in each row they are as long.
class KeepersOfTheOvertimesAllowances : public HeapHoldings, public ::testing::WithParamInterface<int> {};

TEST_P(KeepersOfTheOvertimesAllowances, LeaveTheHonestCardsRecordItsRoom) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 800;
  DefineTokensThatKeep(kFirstToken, kTokens, /*texts=*/7, "", /*length=*/GetParam());
  PutStandbyHoardersAndAnHonestCard(79001, /*count=*/30, "Debug.Message('honest')", /*keepers=*/300);
  Start();
  ASSERT_TRUE(CreateTokensUntilOneIsRefused(kFirstToken, kTokens));
  TakeScriptErrors();
  RunLua("ARMED = true");
  for (int turn = 0; turn < 2; ++turn) {
    debug_texts.clear();
    EndTurn();
    EXPECT_THAT(TakeScriptErrors(), Each(Not(StartsWith("c102: ")))) << turn;
    EXPECT_THAT(debug_texts, ElementsAre("honest")) << turn;
  }
}

INSTANTIATE_TEST_SUITE_P(TextLengths, KeepersOfTheOvertimesAllowances,
                         ::testing::Values(44200, 44620, 44800, 45000, 45340));

// The same hoarders and keepers, and between them card 101, which keeps a table a little smaller than each token's,
// and which in the overtime, where no collection comes, makes a text that it drops at once: only its garbage puts it
// above the tokens. The keepers that silence the top holder for themselves there silence a token, never card 101 for
// what a collection would free, and its text is made; the honest card's standby effect still runs.
TEST_F(HeapHoldings, KeepersInTheOvertimeSilenceNoHonestCardForItsGarbage) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 800;
  DefineTokensThatKeep(kFirstToken, kTokens, /*texts=*/7);
  PutStandbyHoardersAndAnHonestCard(79001, /*count=*/30, "Debug.Message('honest')", /*keepers=*/300, R"(
    local kept = {}
    for i = 1, 7 do kept[i] = ('y'):rep(44400) end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_GRAVE,
            operation = function()
              if ARMED then MADE = #(('g'):rep(3000)) + #kept end
            end}))");
  Start();
  ASSERT_TRUE(CreateTokensUntilOneIsRefused(kFirstToken, kTokens));
  ASSERT_LT(HeldBy(101), HeldBy(kFirstToken));
  TakeScriptErrors();
  RunLua("ARMED = true");
  debug_texts.clear();
  EndTurn();
  EXPECT_EQ(Eval("MADE"), "3007");
  EXPECT_THAT(TakeScriptErrors(), Each(Not(StartsWith("c101: "))));
  const ScriptBudget& budget = duel()->script_host.budget;
  EXPECT_FALSE(budget.IsSilenced(ScriptFunction{.owner = {.code = 101}}));
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
  // However many keepers ask within their shares, those silenced for them hold no more than may be lent, and a token.
  const size_t silenced =
      std::ranges::count_if(std::views::iota(kFirstToken, kFirstToken + kTokens),
                            [&](uint32_t code) { return budget.IsSilenced(ScriptFunction{.owner = {.code = code}}); });
  EXPECT_LE((silenced - 1) * HeldBy(kFirstToken), kScriptMemoryCap / kScriptLentBySilencedShareOfCap);
}

// The same hoarders, 200 of them, over a heap that tokens fill with small tables, whose full collection is slow. In
// the action's overtime a hoarder that its next collection would stop is stopped before that collection runs, not
// after it: Lua's own collection at its refusal too, which the call would pay nothing for. Before, the hoarders made
// 163 collections for free there.
TEST_F(HeapHoldings, RunawayHoardersInTheOvertimeAreStoppedBeforeTheCollectionsThatWouldStopThem) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 800;
  constexpr uint32_t kFirstHoarder = 79001;
  for (int token = 0; token < kTokens; ++token) {
    Define(Monster(kFirstToken + token)
               .With("local kept = {} for i = 1, 4500 do kept[i] = {} end "
                     "Add(c, {code = 900, value = function() return #kept end})"));
  }
  PutStandbyHoardersAndAnHonestCard(kFirstHoarder, /*count=*/200);
  Start();
  ASSERT_TRUE(CreateTokensUntilOneIsRefused(kFirstToken, kTokens));
  TakeScriptErrors();
  RunLua("ARMED = true");
  const uint64_t before = duel()->script_host.budget.full_collections();
  EndTurn();
  EXPECT_LT(duel()->script_host.budget.full_collections() - before, 40u);
  EXPECT_THAT(TakeScriptErrors(), Each(AnyOf(StartsWith("c79"), StartsWith("the scripts of this action"))));
}

// The stage card holds texts to within a mebibyte of the top of the open half, and in one action card 104 is refused a
// text of 8 MiB after a full collection, and so is card 105 after it, where the row asks for it, which confirms the
// action's reading of the heap; card 103 lets go of 16 MiB of those texts, and card 101 asks for 2 MiB, by a repeat or
// by a join. The heap now holds it, whatever the collections before the drop found: 101 is granted it, and the
// action's last reading silences nobody that no collection refused.
struct DropBetween {
  const char* request;  // Card 101's.
  bool confirmed;       // Whether two refusals confirm the reading before the drop.
};

std::ostream& operator<<(std::ostream& out, const DropBetween& drop) {
  return out << drop.request << (drop.confirmed ? ", reading confirmed" : "");
}

class LargeRequestsAfterADrop : public HeapHoldings, public ::testing::WithParamInterface<DropBetween> {};

TEST_P(LargeRequestsAfterADrop, AreDecidedOnWhatIsLive) {
  const auto answer = [](int event, const std::string& operation) {
    return "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE + " + std::to_string(event) +
           ", range = ZONE_MONSTER, operation = function() " + operation + " end})";
  };
  const std::string refused = "pcall(function() KEPT[#KEPT + 1] = ('x'):rep(8 << 20) end)";
  Field(0, Monster(104).With(answer(0, refused)));
  Field(0, Monster(105).With(answer(3, refused)));
  Field(0, Monster(103).With(answer(1, "DROPPED = nil")));
  Field(0, Monster(101).With(answer(2, std::string(GetParam().request) + "  Debug.Message('granted ' .. #BIG)")));
  Start();
  RunLua("KEPT, BIG, DROPPED = {}, false, {}");
  for (int part = 0; part < 2; ++part) Resolve("DROPPED[#DROPPED + 1] = ('d'):rep(8 << 20)");
  FillToWithinOfTheOpenHalf(size_t{1} << 20);
  TakeScriptErrors();
  debug_texts.clear();
  const std::string events = GetParam().confirmed ? "{0, 3, 1, 2}" : "{0, 1, 2}";
  Resolve("for _, event in ipairs(" + events +
          ") do Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE + event, nil, 0, 0, 0, 0) end");
  EXPECT_THAT(debug_texts, ElementsAre("granted 2097152"));
  const Texts errors = TakeScriptErrors();
  if (GetParam().confirmed) {
    EXPECT_THAT(errors, ElementsAre(StartsWith("c104: "), StartsWith("c105: ")));
  } else {
    EXPECT_THAT(errors, ElementsAre(StartsWith("c104: ")));
  }
  EXPECT_FALSE(duel()->script_host.budget.IsSilenced(ScriptFunction{.owner = {.code = 101}}));
}

INSTANTIATE_TEST_SUITE_P(Requests, LargeRequestsAfterADrop,
                         ::testing::Values(DropBetween{"BIG = ('b'):rep(2 << 20)", false},
                                           DropBetween{"local s = ('b'):rep(1 << 19)  BIG = s .. s .. s .. s", false},
                                           DropBetween{"BIG = ('b'):rep(2 << 20)", true},
                                           DropBetween{"local s = ('b'):rep(1 << 19)  BIG = s .. s .. s .. s", true}));

// The stage card holds texts to within 256 KiB of the top of the open half. At a standby phase card 101, which holds
// little, replaces each word of a text of 100 KB by itself, through a function; at the next, card 104, which holds a
// mebibyte, tries again and again to replace each by what the open half does not hold. Neither reads the heap at
// every match where nothing has changed since it was last read: 101's reads it only as its buffer grows, and its
// replacement is made, and 104's never is, and its loop ends by the action's budget after a few readings; at the
// third, 101's is made again. At the fourth, card 102, which holds little, replaces each word of a text of 40 KB by a
// new value of its function's: its values change the heap at every match, but it reads the heap only once they leave
// its buffer's next growth no room, where it read it at nearly every one of 20,000 matches (9,155 times) before.
TEST_F(HeapHoldings, AReplacementFunctionAtAFullHeapIsDecidedWithoutReadingTheHeapAtEachMatch) {
  const auto at_standby = [](const std::string& operation) {
    return "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = "
           "ZONE_MONSTER, "
           "operation = function() if ARMED ~= c:GetCode() then return end  " +
           operation + " end})";
  };
  const auto replace = [](const std::string& by) {
    return "local t = ('w '):rep(50000)  local r, n = t:gsub('%w', function(w) return " + by + " end) ";
  };
  Field(0, Monster(104).With("local kept = ('k'):rep(1 << 20)  " +
                             at_standby("while true do pcall(function() " + replace("w .. PIECE") +
                                        " Debug.Message('hoarded') end) end")));
  Field(0, Monster(101).With(at_standby(replace("w") + " Debug.Message('replaced ' .. #r .. ' in ' .. n)")));
  Field(0, Monster(102).With(at_standby("local k, t = 0, ('w '):rep(20000)  "
                                        "local r, n = t:gsub('%w', function(w) k = k + 1  return w .. k end)  "
                                        "Debug.Message('made ' .. #r .. ' in ' .. n)")));
  Start();
  RunLua("PIECE = ('p'):rep(10)");
  FillToWithinOfTheOpenHalf(size_t{256} << 10);
  TakeScriptErrors();
  const ScriptBudget& budget = duel()->script_host.budget;
  for (const uint32_t armed : {101, 104, 101, 102}) {
    RunLua("ARMED = " + std::to_string(armed));
    debug_texts.clear();
    const uint64_t collections = budget.full_collections();
    EndTurn();
    const Texts errors = TakeScriptErrors();
    if (armed == 101) {
      EXPECT_THAT(debug_texts, ElementsAre("replaced 100000 in 50000"));
      EXPECT_THAT(errors, IsEmpty());
      EXPECT_LE(budget.full_collections(), collections + 10);
    } else if (armed == 102) {
      EXPECT_THAT(debug_texts, ElementsAre("made 128894 in 20000"));
      EXPECT_THAT(errors, IsEmpty());
      EXPECT_LE(budget.full_collections(), collections + 2000);
    } else {
      EXPECT_THAT(debug_texts, IsEmpty());
      EXPECT_THAT(errors, Contains(AllOf(StartsWith("c104: "), HasSubstr("ran too long"))));
      EXPECT_LE(budget.full_collections(), collections + 20);
    }
  }
}

// The stage card holds texts to within 3 MB of the top of the open half, and replaces each letter of a longer text by
// two at each step, until the most that such a replacement might need is far beyond what is left; at the last, it
// first lets go of a text of 9 MB. The heap is read before that replacement all the same: what is live holds it, and
// no garbage, of the text let go of or of the steps before, may refuse it.
TEST_F(HeapHoldings, AReplacementAfterADropIsDecidedOnWhatIsLive) {
  Start();
  FillToWithinOfTheOpenHalf(3'000'000);
  for (int step = 0; step < 18; ++step) {
    Resolve(std::string(step == 17 ? "HOARD_0 = nil  " : "") + "local t = ('w'):rep(30000 * " +
            std::to_string(step + 1) + ")  local ok, r = pcall(string.gsub, t, 'w', 'ww')  BUILT = ok and #r");
    EXPECT_EQ(Eval("BUILT"), std::to_string(60000 * (step + 1))) << step;
  }
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
}

// The stage card holds texts to within 3 MB of the top of the open half, and at each step copies a longer text through
// a replacement function that its pattern meets only at the text's end, or never, leaving the text and its copy as
// garbage. The buffer grows to hold the text before any value is asked for: the heap is read before it too, where it
// may not hold it, and no garbage of the steps before may refuse it.
TEST_F(HeapHoldings, AReplacementFunctionMetLateOrNeverIsDecidedOnWhatIsLive) {
  Start();
  FillToWithinOfTheOpenHalf(3'000'000);
  for (const char* const replacement : {"function() return 'y' end", "{}"}) {
    for (int step = 0; step < 18; ++step) {
      Resolve("local t = ('w'):rep(30000 * " + std::to_string(step + 1) +
              ") .. 'z'  local ok, r = pcall(string.gsub, t, 'z', " + replacement + ")  BUILT = ok and #r");
      EXPECT_EQ(Eval("BUILT"), std::to_string(30000 * (step + 1) + 1)) << replacement << step;
    }
  }
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
}

// The duel holds texts to within 512 KiB of the top of the open half, and card 101, which holds half a mebibyte, fills
// the rest with tables, and then with texts of two letters, until it is refused one, and asks for a repeat of a
// mebibyte after. The repeat is refused, and the text of its error, which the open half does not hold either, is made
// all the same, with the place of the call.
TEST_F(HeapHoldings, ARefusalsTextIsMadeWhereTheHeapIsFull) {
  Field(0, Monster(101).With(R"(
    local kept, letters = ('k'):rep(1 << 19), {}
    for i = 1, 26 do letters[i] = string.char(96 + i) end
    local function fill() for i = 1, 8192 do BRIM[i] = {} end end
    local function fill_finely()
      for a = 1, 26 do for b = 1, 26 do BRIM[8192 + a * 26 + b] = letters[a] .. letters[b] end end
    end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, operation = function()
              BRIM = {#kept}
              for i = 1, 9000 do BRIM[i] = false end
              pcall(fill)
              pcall(fill_finely)
              KEPT = ('y'):rep(1 << 20)
            end}))"));
  Start();
  RunLua("KEPT, BRIM = false, false");
  FillToWithinOfTheOpenHalf(size_t{512} << 10);
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c101: ./script/c101.lua:14: not enough memory")));
}

// The whole of the duel's part is full, held by hundreds of tokens of distinct scripts, each of them nearly a modest
// share. Three hundred clones of a card's trigger answer the stage card's event, and their candidates are refused in
// turn. The heap stays as the first refusal's collection left it, with nothing dead, so that the core reads it all a
// time or two (where what the tokens' scripts left dead lets the first candidates in), not once for each clone.
TEST_F(HeapHoldings, TheCoreReadsAFullHeapOnceForTheRequestsThatItRefusesInTurn) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 800;
  DefineTokensThatKeep(kFirstToken, kTokens, /*texts=*/7);
  FieldClonedTriggers(300);
  Start();
  const ScriptBudget& budget = duel()->script_host.budget;
  // Until a token's script is refused what it keeps, and the cap is full to within a few of the clones' candidates.
  ASSERT_TRUE(CreateTokensUntilOneIsRefused(kFirstToken, kTokens));
  const uint64_t collections = budget.collections_for_requests();
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
  TakeScriptErrors();
  EXPECT_LE(budget.collections_for_requests(), collections + 2);
}

// The whole of the duel's part is filled by tokens of distinct scripts, each keeping nearly a modest share, until a
// token's setup is refused. Three hundred clones of a card's trigger, which keeps little with them, then answer the
// stage card's event, and their candidates are refused in turn once they pass their card's share of what the silenced
// lend: none of the refusals silences another holder, which would lend the clones' card the others' shares, and would
// go on down to the honest cards; the log names the clones' card, whose records nothing could be freed for, once in the
// duel, though the event is raised again.
TEST_F(HeapHoldings, ClonesRefusedInTurnPastTheirShareSilenceNoOtherHolder) {
  constexpr uint32_t kFirstToken = 2000;
  constexpr int kTokens = 900;
  DefineTokensThatKeep(kFirstToken, kTokens, /*texts=*/7);
  FieldClonedTriggers(300);
  Field(0,
        Monster(102).With("local kept = ('h'):rep(250000)  Add(c, {code = 900, value = function() return #kept end})"));
  Start();
  ASSERT_TRUE(CreateTokensUntilOneIsRefused(kFirstToken, kTokens));
  const ScriptBudget& budget = duel()->script_host.budget;
  const auto silenced_tokens = [&] {
    return std::ranges::count_if(std::views::iota(kFirstToken, kFirstToken + kTokens), [&](uint32_t code) {
      return budget.IsSilenced(ScriptFunction{.owner = {.code = code}});
    });
  };
  const auto silenced_before = silenced_tokens();
  ASSERT_GT(silenced_before, 0);
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
  Resolve("Duel.RaiseEvent(Find(101), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)");
  const auto errors = TakeScriptErrors();
  EXPECT_THAT(errors, Each(Not(StartsWith("c102: "))));
  EXPECT_EQ(std::ranges::count_if(errors,
                                  [](const std::string& line) {
                                    return line.starts_with("c101: ") &&
                                           line.find("nothing could be freed") != std::string::npos;
                                  }),
            1);
  EXPECT_EQ(silenced_tokens(), silenced_before);
  EXPECT_FALSE(budget.IsSilenced(ScriptFunction{.owner = {.code = 102}}));
}

}  // namespace
}  // namespace vantor
