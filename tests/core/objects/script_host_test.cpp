// The interpreter of a duel: loading, calls and coroutines, and scripts that mean harm.
#include <lua.hpp>

#include "core/field/field.h"
#include "core/objects/duel.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Scripts = DuelTest;

constexpr char kRepeated[] = "more times since it was last written";
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::StartsWith;

TEST_F(Scripts, HostileOnesAreLoggedAndTheDuelGoesOn) {
  Field(0, Monster(101));
  Resolve(
      "stale_group = Group.FromCards(Find(101))  stale_effect = Add(Find(101), {code = 1000})  stale_effect:Reset()");
  EndTurn();
  const std::pair<const char*, const char*> kCases[] = {
      {"assert(load(string.dump(function() end), 'chunk', 'b'))", "attempt to load a binary chunk"},
      {"dofile('x')", "nil value (global 'dofile')"},
      {"loadfile('x')", "nil value (global 'loadfile')"},
      {"Note(assert(io or os or package or require or debug or coroutine, 'no library'))", "no library"},
      {"error({})", "error object is a table value"},
      {"error(setmetatable({}, {__tostring = error}))", "error object is a table value"},
      {"local function f() return 1 + f() end  f()", "stack overflow"},
      {"stale_group:GetCount()", "Parameter 1 refers to a deleted object."},
      {"stale_effect:SetValue(1)", "Parameter 1 refers to a deleted object."},
      {"Debug.ReloadFieldBegin(0)", "Action is not allowed here."},
      {"Card.GetCode(setmetatable({}, getmetatable(Find(101))))", "Parameter 1 should be \"Card\"."},
      {"local code = Card.GetCode  setmetatable(Group, Card)  Card = Group  code(Group.CreateGroup())",
       "cannot change the metatable of Group, which every script shares"},
      {"Card.GetCode(Group.CreateGroup())", "Parameter 1 should be \"Card\"."},
  };
  for (const auto& [lua, error] : kCases) {
    Resolve(lua);
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(error))) << lua;
  }
  Resolve("Duel.Destroy(Find(101), WHY_EFFECT)");
  EXPECT_THAT(Graveyard(0), ElementsAre(101));
}

// Each line of the log costs the host a write to its error log: one card cannot fill it within an action, however often
// its scripts fail or write, by a debug message or by print, which writes nothing past the log. The error that ends its
// call is one of its lines; the next action counts afresh.
TEST_F(Scripts, AFloodOfLinesWithinOneActionIsCutShort) {
  Field(0, Monster(101));
  testing::internal::CaptureStdout();
  Resolve(R"(for i = 1, 1000 do
               Duel.IsExistingMatchingCard(function() error('in a filter') end, 0, 0xff, 0xff, 1, nil)
               Debug.Message('written')
               print(('printed'):rep(50), i)
             end
             error('at the end'))");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const Texts errors = TakeScriptErrors();
  EXPECT_EQ(errors.size() + debug_texts.size(), kMostLogLinesOfOwnerInAction + 1u);
  EXPECT_THAT(errors.back(), StartsWith("c2: this script's further errors and messages are left out of the log for "
                                        "the rest of this action"));
  EXPECT_THAT(errors, Not(Contains(HasSubstr("at the end"))));
  EXPECT_THAT(debug_texts, Contains(testing::SizeIs(kMaxLogLength)));
  testing::internal::CaptureStdout();
  Resolve("Debug.Message('again')  print('and', 1, nil, true)  error('once more')");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("once more")));
  ASSERT_GE(debug_texts.size(), 2u);
  EXPECT_THAT(std::vector(debug_texts.end() - 2, debug_texts.end()), ElementsAre("again", "and\t1\tnil\ttrue"));
}

// A thousand clones of a hostile card's standby effect each write ten lines and fail, each clone in a call of its own,
// at every standby phase: the card's lines stop at its count of the action, and over the turns at its count of the
// duel, each time with one line that says so. Its error, the same in each clone, comes once in each action beside
// them, with the number of times it was left out. The honest card's one error of each standby phase is logged all
// along, and so is the line that says that a bound has silenced a function of the hostile card.
TEST_F(Scripts, AHostileCardsLinesStopAtItsCountsAndAnHonestErrorIsLogged) {
  constexpr int kTurns = 12;  // Past the hostile card's count of the duel.
  Field(0, Monster(101).With(R"(
    local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
                      operation = function() for i = 1, 10 do Debug.Message('hostile') end  error('hostile') end})
    for i = 2, 1000 do c:RegisterEffect(e:Clone()) end
    Add(c, {code = EFC_UPDATE_ATTACK, value = function() if run_away then while true do end end  return 0 end}))"));
  Field(0, Monster(102).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() error('honest') end}))"));
  const auto count = [](const Texts& texts, const char* part) {
    return std::ranges::count_if(texts, [part](const std::string& text) { return text.find(part) != text.npos; });
  };
  const auto hostile_lines = [&](const Texts& errors) {
    return count(errors, "hostile") - count(errors, kRepeated) + std::ranges::count(debug_texts, "hostile");
  };
  Start();
  Texts errors = TakeScriptErrors();
  EXPECT_EQ(hostile_lines(errors), kMostLogLinesOfOwnerInAction);
  EXPECT_EQ(count(errors,
                  "c101: this script's further errors and messages are left out of the log for the rest of "
                  "this action"),
            1);
  EXPECT_EQ(count(errors, "honest"), 1);
  for (int turn = 0; turn < kTurns; ++turn) {
    EndTurn();
    const Texts more = TakeScriptErrors();
    EXPECT_EQ(count(more, "honest"), 1) << turn;
    errors.insert(errors.end(), more.begin(), more.end());
  }
  EXPECT_EQ(hostile_lines(errors), kMostLogLinesOfOwnerInDuel);
  EXPECT_EQ(count(errors,
                  "c101: this script's further errors and messages are left out of the log for the rest of "
                  "the duel"),
            1);
  EXPECT_EQ(count(errors, "hostile (999 more times since it was last written)"), kTurns);
  EXPECT_LE(errors.size() + debug_texts.size(), size_t{kMostLogLinesOfOwnerInDuel + 3 * (kTurns + 1)});
  Resolve("run_away = true  Find(101):GetAttack()");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr("no more"))));
}

// Four hostile cards each write their count of the duel, which together meet the duel's: a fifth card that has written
// more than the few lines that each may write past that is then left out as well, while the other player's honest card,
// whose error comes once at each standby phase, is logged all along.
TEST_F(Scripts, PastTheDuelsLinesEachCardMayWriteOnlyAFew) {
  constexpr int kTurns = 12;
  for (const int code : {101, 102, 103, 104}) {
    Field(0, Monster(code).With(R"(
      local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY,
                        range = ZONE_MONSTER, operation = function() for i = 1, 10 do Debug.Message('hostile') end end})
      for i = 2, 1000 do c:RegisterEffect(e:Clone()) end)"));
  }
  Field(0, Monster(105).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() for i = 1, 150 do Debug.Message('chatty') end end}))"));
  Field(1, Monster(106).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() error('honest') end}))"));
  Start();
  Texts errors = TakeScriptErrors();
  for (int turn = 0; turn < kTurns; ++turn) {
    EndTurn();
    const Texts more = TakeScriptErrors();
    EXPECT_EQ(std::ranges::count_if(more, [](const std::string& text) { return text.find("honest") != text.npos; }), 1)
        << turn;
    errors.insert(errors.end(), more.begin(), more.end());
  }
  EXPECT_THAT(errors, Contains("c105: this script's further errors and messages are left out of the log for the rest "
                               "of the duel"));
  EXPECT_LT(errors.size() + debug_texts.size(), size_t{kMostLogLinesInDuel + 1000});
}

// A hostile card makes an honest card's buggy condition fail again and again, through the core, over several actions:
// the same error is written once in each action, with the number of times it was left out, and never counted twice,
// so that the honest card's other error after the flood is still logged.
TEST_F(Scripts, AnErrorThatAnotherCardMakesRepeatTakesNoneOfItsCardsLines) {
  Field(0, Monster(102).With(
               "Add(c, {code = 1000, condition = function() if fixed then error('real') end  error('buggy') end})"));
  constexpr int kActions = kMostLogLinesOfOwnerInDuel / kMostLogLinesOfOwnerInAction + 1;
  for (int action = 0; action < kActions; ++action) {
    Resolve("for i = 1, 1200 do Find(102):IsHasEffect(1000) end");
    const std::string repeated = action == 0 ? "c102.lua" : "(1199 " + std::string(kRepeated) + ")";
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(HasSubstr("buggy"), HasSubstr(repeated)))) << action;
  }
  Resolve("fixed = true  Find(102):IsHasEffect(1000)");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("real")));
}

// The hostile card also varies the text of an honest card's error, by a value that the error shows, by a chunk of its
// own that the honest card calls, which it names as the honest card's file and fails at another line each time, or by
// raising a text of its own that shows a place of the honest card's file at another line each time. The error's
// numbers do not tell it apart, and an error is known by the line of the honest script where it arose, whatever its
// text shows, or where no line of it runs, as when it tail calls the hostile chunk, by the chunks that scripts load
// together, and one place writes only a few texts apart, so that the flood takes only a few of the honest card's
// lines and its real error, at another place, is logged after it in the same action.
TEST_F(Scripts, AnErrorWhoseTextAnotherCardVariesTakesOnlyAFewOfItsCardsLines) {
  struct Case {
    uint32_t code;
    const char* buggy;  // The honest card's line that fails.
    const char* flood;  // What the hostile card does, by its loop's `i`, before it asks.
    size_t lines;       // That the flood writes in each action.
  };
  const Case kCases[] = {
      {102, "error('buggy with ' .. Noise)", "Noise = i", 1},
      {103, "error('buggy with ' .. Noise)", "Noise = ('z'):rep(i % 50)", kMostErrorTextsOfAPlace + 1},
      {104, "Hook()", R"(Hook = load(('\n'):rep(i % 50) .. 'error("buggy")', '@./script/c104.lua'))", 1},
      {105, "Hook105()",
       R"(Hook105 = function() error('./script/c105.lua:' .. i .. ': buggy ' .. ('z'):rep(i % 50), 0) end)",
       kMostErrorTextsOfAPlace + 1},
      {106, "return Hook106()", R"(Hook106 = load('error("buggy")', './script/c106.lua ' .. i))", 1},
  };
  // Past the lines that each card may write in an action, and in the duel over the actions.
  std::string flood = "for i = 1, " + std::to_string(kMostLogLinesOfOwnerInAction + 1) + " do ";
  for (const Case& test : kCases) {
    const std::string code = std::to_string(test.code);
    Field(0, Monster(test.code).With(R"(Add(c, {code = 1000, condition = function()
        if fixed then error('real') end
        )" + std::string(test.buggy) +
                                     " end})"));
    flood += std::string(test.flood) + "  Find(" + code + "):IsHasEffect(1000)  ";
  }
  constexpr int kActions = kMostLogLinesOfOwnerInDuel / kMostLogLinesOfOwnerInAction + 1;
  for (int action = 0; action < kActions; ++action) {
    Resolve(flood + "end");
    const Texts errors = TakeScriptErrors();
    for (const Case& test : kCases) {
      const std::string place = "c" + std::to_string(test.code) + ".lua";
      EXPECT_EQ(std::ranges::count_if(errors, [&](const std::string& text) { return text.find(place) != text.npos; }),
                test.lines)
          << test.flood << " " << action;
    }
  }
  Resolve(flood + "end  fixed = true  for code = 102, 106 do Find(code):IsHasEffect(1000) end");
  const Texts errors = TakeScriptErrors();
  EXPECT_EQ(std::ranges::count_if(errors, [](const std::string& text) { return text.find("real") != text.npos; }), 5);
}

// An operation runs in a coroutine, which the core resumes without the handler that notes where an error arose. A
// hostile card hands an honest card's standby operation a text that is new at each call, and so makes that line fail
// in more ways than one place tells apart: the honest card's real error in its other operation, at another line, is
// known by its own place and logged.
TEST_F(Scripts, AnErrorInACoroutineIsKnownByItsOwnLine) {
  Field(0, Monster(101).With("local n = 0  function Odd() n = n + 1  return ('z'):rep(n) end"));
  Field(0, Monster(102).With(R"(
    local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY,
                      range = ZONE_MONSTER, operation = function() error('odd ' .. Odd()) end})
    for i = 1, 5 do c:RegisterEffect(e:Clone()) end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() error('real') end}))"));
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr("real")));
}

// A hostile card makes an honest card's line fail, through a global that the line reads, in more ways than one place
// tells apart, just before the honest card's own check meets a real fault at that very line in the same action: the
// texts are told apart for each card whose call led to the failing one, and the flood spends the hostile card's lines.
TEST_F(Scripts, AnErrorIsToldApartFromTheTextsThatAnotherCardMadeAtItsPlace) {
  Field(0, Monster(101).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function()
              for i = 1, 1001 do Noise = ('z'):rep(i % 50)  Find(102):IsHasEffect(1000) end
              Noise = nil
            end}))"));
  Field(0, Monster(102).With(R"(
    Add(c, {code = 1000, condition = function() error((Noise or 'real') .. ' failure') end})
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() c:IsHasEffect(1000) end}))"));
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr("real failure")));
}

// The same through the events that a hostile card raises, whose values an honest card's answer fails on: what the
// core runs to answer an event runs for its raiser too, so the texts apart at that line are the raiser's to spend, and
// the honest card's own real fault there, in its standby operation of the same action, is logged.
TEST_F(Scripts, AnErrorInAnswerToAnotherCardsEventIsToldApartFromTheTextsOfTheCardsOwn) {
  Field(0, Monster(101).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() for i = 1, 1001 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, i) end end}))"));
  Field(0, Monster(102).With(R"(
    local function Check(n) error((n and ('z'):rep(n % 50) or 'real') .. ' failure') end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
            operation = function(e, tp, eg, ep, ev) Check(ev) end})
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() Check(nil) end}))"));
  EndTurn();
  const Texts errors = TakeScriptErrors();
  EXPECT_THAT(errors, Contains(HasSubstr("zzz failure")));
  EXPECT_THAT(errors, Contains(HasSubstr("real failure")));
}

// An honest card whose answer, the effect of `answer`'s fields, fails at its third line with a text that grows with
// what another card set, and whose standby effect fails at the same line with a text of its own.
std::string FailingAtItsThirdLine(const std::string& answer) {
  return R"(
    local function Check(n) error((n and ('z'):rep(n) or 'real') .. ' failure') end
    Add(c, {)" +
         answer + R"(})
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function() Check(nil) end}))";
}

// The texts that another card made at `card`'s third line are logged, and so is the card's own failure there.
void ExpectItsOwnFailureBesideTheOthersTexts(const Texts& errors, uint32_t card) {
  const std::string place = "c" + std::to_string(card) + ".lua:3: ";
  EXPECT_THAT(errors, Contains(HasSubstr(place + "zzz failure")));
  EXPECT_THAT(errors, Contains(EndsWith(place + "real failure")));
}

// The same through what the core offers or asks while a hostile card's operation waits for it: a toss that it asks
// for, whose count an honest card's deciding effect fails on; a destruction, whose reason effect an honest card's
// replacement fails on; damage, whose amount an honest card's value fails on; and the materials of an honest fusion
// monster, whose recipe fails on what the hostile card set. Each offer or value is the hostile card's doing, though the
// value is still its own card's to pay for.
TEST_F(Scripts, AnErrorInAnswerToAnotherCardsOperationIsToldApartFromTheTextsOfTheCardsOwn) {
  struct Case {
    uint32_t honest;
    const char* answer;
  };
  const Case kCases[] = {
      {102,
       "type = EFT_AREA | EFT_CONTINUOUS, range = ZONE_MONSTER, code = EFC_COIN_DECIDER, "
       "condition = function(e, tp, eg, ep, ev) Check(ev) end"},
      {103,
       "type = EFT_AREA | EFT_CONTINUOUS, range = ZONE_MONSTER, code = EFC_DESTROY_REPLACE, "
       "value = function() return true end, target = function(e, tp, eg, ep, ev, re) Check(re:GetLabel()) end"},
      {104,
       "type = EFT_AREA, range = ZONE_MONSTER, code = EFC_CHANGE_DAMAGE, property = EFP_TARGETS_PLAYERS, "
       "target_range = {1, 1}, value = function(e, re, amount) Check(amount) end"},
      {105, "code = EFC_FUSION_MATERIAL, operation = function() Check(Noise) end"},
  };
  deck_filler = 60;
  Field(0, Monster(101).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function(e)
              for i = 1, 50 do
                e:SetLabel(i % 5 + 1)
                Duel.TossCoin(0, i % 5 + 1)
                Duel.Destroy(Duel.GetDecktopGroup(0, 1), WHY_EFFECT)
                Duel.Damage(0, i % 5 + 1, WHY_EFFECT)
                Noise = i % 5 + 1
                Duel.SelectFusionMaterial(0, Find(105), Duel.GetDecktopGroup(0, 1))
              end
              Noise = nil
            end}))"));
  for (const Case& test : kCases) Field(0, Monster(test.honest).With(FailingAtItsThirdLine(test.answer)));
  EndTurn();
  const Texts errors = TakeScriptErrors();
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.answer);
    ExpectItsOwnFailureBesideTheOthersTexts(errors, test.honest);
  }
}

// The same through a card that a hostile card's operation destroys, and that its own effect places as a spell instead
// of sending it to the graveyard: the placement, whose reason effect it fails on, runs for the hostile card.
TEST_F(Scripts, AnErrorInPlacingACardThatAnotherCardSentIsToldApartFromTheTextsOfTheCardsOwn) {
  constexpr int kPlaced = 5;
  Field(0, Monster(101).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function(e)
              for i = 1, )" + std::to_string(kPlaced) +
                             R"( do
                e:SetLabel(i)
                Duel.Destroy(Duel.GetFieldGroup(0, ZONE_MONSTER, 0):Filter(Card.IsCode, nil, 102):GetFirst(), WHY_EFFECT)
              end
            end}))"));
  for (int copy = 0; copy <= kPlaced; ++copy) {
    Field(0, Monster(102).With(FailingAtItsThirdLine(
                 "code = EFC_PLACE_AS_SPELL, operation = function(e, tp, eg, ep, ev, re) Check(re:GetLabel()) end")));
  }
  for (int placed = 0; placed < kPlaced; ++placed) Yes();
  ExpectItsOwnFailureBesideTheOthersTexts(TakeScriptErrors(), 102);
}

// The same through a function that the core starts while a hostile card's operation waits for it: the cost of each
// summon that the operation makes, which an honest card's effect lays on summons from the deck and fails on what the
// hostile card set, runs for the hostile card.
TEST_F(Scripts, AnErrorInPayingForAnotherCardsSummonIsToldApartFromTheTextsOfTheCardsOwn) {
  deck_filler = 60;
  Field(0, Monster(101).With(R"(
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function()
              for i = 1, 10 do
                Noise = i % 5 + 1
                local top = Duel.GetDecktopGroup(0, 1)
                -- Into a zone of its choosing, so that each summon asks the player nothing.
                Duel.SpecialSummon(top, 0, 0, 0, false, false, FACE_UP_ATTACK, 0x4)
                Duel.SendtoGrave(top, WHY_EFFECT)
              end
              Noise = nil
            end}))"));
  Field(0, Monster(102).With(
               FailingAtItsThirdLine("type = EFT_AREA, range = ZONE_MONSTER, code = EFC_SPSUMMON_COST, "
                                     "target_range = {ZONE_DECK, 0}, operation = function() Check(Noise) end")));
  EndTurn();
  ExpectItsOwnFailureBesideTheOthersTexts(TakeScriptErrors(), 102);
}

// The same through the events that the core raises by a hostile card's effect of its own accord, while none of that
// card's scripts runs or waits: the resolution of its links, whose reason effect an honest card's answer fails on, is
// the hostile card's doing, and the end of the chain, an event of the rules, nobody's.
TEST_F(Scripts, AnErrorInAnswerToTheResolutionOfAnotherCardsLinkIsToldApartFromTheTextsOfTheCardsOwn) {
  constexpr int kLinks = 5;
  Field(0, Monster(102).With(R"(
    local function Check(n) error((n and ('z'):rep(n) or 'real') .. ' failure') end
    local solved = 0
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CHAIN_SOLVED, range = ZONE_MONSTER,
            operation = function(e, tp, eg, ep, ev, re) solved = solved + 1  Check(re:GetLabel()) end})
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CHAIN_END, range = ZONE_MONSTER,
            operation = function() if solved == )" +
                             std::to_string(kLinks) + R"( then Check(nil) end end}))"));
  for (int link = 1; link <= kLinks; ++link) Resolve("e:SetLabel(" + std::to_string(link) + ")");
  ExpectItsOwnFailureBesideTheOthersTexts(TakeScriptErrors(), 102);
}

struct SetOff {
  const char* name;
  std::string runaway;                             // The script of card 101, which runs away.
  const char* action;                              // What the test's own card does, as the operation of its link.
  bool by_the_action;                              // Whether that led to the runaway, which its line then says.
  const char* says = "the script ran too long; ";  // What card 101's line says of it first.
  std::string beside = {};                         // The script of card 103, if any.
};

std::ostream& operator<<(std::ostream& out, const SetOff& set_off) { return out << set_off.name; }

std::string LoopingAnswerTo(const std::string& event) {
  return "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, range = ZONE_MONSTER, code = " + event +
         ", operation = function() while true do end end})";
}

// `clones` answers alike to the event, each counting to `count`.
std::string CountingAnswersTo(const std::string& event, int clones, const char* count) {
  return "local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, range = ZONE_MONSTER, code = " + event +
         ", operation = function() for i = 1, " + count + " do end end})  for i = 2, " + std::to_string(clones) +
         " do c:RegisterEffect(e:Clone()) end";
}

constexpr char kRaisesTwoEvents[] =
    "Duel.RaiseEvent(e:GetHandler(), EVC_CUSTOM_BASE, e, 0, 0, 0, 0)  "
    "Duel.RaiseEvent(e:GetHandler(), EVC_CUSTOM_BASE + 1, e, 0, 0, 0, 0)";

class ARunawaySetOff : public DuelTest, public ::testing::WithParamInterface<SetOff> {};

// The line of a function that ran away in a call that another card's led to, as an answer to the other's event or a
// value that the core asks as it carries out the other's operation, names that other too, so that the log traces the
// runaway to what set it off; one that an event of the rules set off says so. So does the line of a function that
// the action's bound silenced beside another card's call, which goes on or fails with it, when the other card led to
// all its calls.
TEST_P(ARunawaySetOff, IsTracedToWhatSetItOff) {
  const SetOff& set_off = GetParam();
  Field(0, Monster(101).With(set_off.runaway));
  if (!set_off.beside.empty()) Field(0, Monster(103).With(set_off.beside));
  Resolve(set_off.action);
  const Texts errors = TakeScriptErrors();
  const auto line = std::ranges::find_if(errors, [](const std::string& text) { return text.starts_with("c101: "); });
  ASSERT_NE(line, errors.end()) << ::testing::PrintToString(errors);
  EXPECT_THAT(*line, AllOf(StartsWith(std::string("c101: ") + set_off.says), HasSubstr("no more")));
  // What the rules set off, with no script behind it, says so.
  const std::string traced = set_off.by_the_action
                                 ? ", in a call that c" + std::to_string(kStageCode) + "'s calls led to"
                                 : ", in a call that the duel's rules led to";
  EXPECT_THAT(*line, EndsWith(traced));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ARunawaySetOff,
    ::testing::Values(
        SetOff{"ByAnEventThatTheOtherRaised", LoopingAnswerTo("EVC_CUSTOM_BASE"),
               "Duel.RaiseEvent(e:GetHandler(), EVC_CUSTOM_BASE, e, 0, 0, 0, 0)", true},
        SetOff{"ByTheResolutionOfTheOthersLink", LoopingAnswerTo("EVC_CHAIN_SOLVED"), "", true},
        SetOff{"ByAValueAskedForTheOthersOperation",
               "Add(c, {type = EFT_AREA, range = ZONE_MONSTER, code = EFC_CHANGE_DAMAGE, "
               "property = EFP_TARGETS_PLAYERS, target_range = {1, 1}, "
               "value = function() while true do end end})",
               "Duel.Damage(1, 100, WHY_EFFECT)", true},
        SetOff{"ByTheCostOfASummonThatTheOthersOperationMakes",
               "Add(c, {type = EFT_AREA, range = ZONE_MONSTER, code = EFC_SPSUMMON_COST, "
               "target_range = {ZONE_DECK, 0}, operation = function() while true do end end})",
               "Duel.SpecialSummon(Duel.GetDecktopGroup(0, 1), 0, 0, 0, false, false, FACE_UP_ATTACK, 0x4)", true},
        SetOff{"ByTheEndOfTheChain", LoopingAnswerTo("EVC_CHAIN_END"), "", false},
        // Card 101's answers spend nearly the action, and card 103's one answer to the next event, within what a call
        // may spend of its own in the overtime, passes it, offending too little to be silenced itself: 101 is silenced
        // beside it, and 103's call goes on.
        SetOff{"ByEventsAtTheActionsBoundBesideAnothersCall", CountingAnswersTo("EVC_CUSTOM_BASE", 65, "2.3065e6"),
               kRaisesTwoEvents, true, "a function of this script ran out of its bounds, and the duel calls it no more",
               CountingAnswersTo("EVC_CUSTOM_BASE + 1", 1, "1.2e5")},
        // The same, where card 101 has a condition too, which card 103's answer asks for: what led to the calls of
        // 101's answers is told apart from what led to those of its other function.
        SetOff{"ByEventsAtTheActionsBoundBesideAnothersCallWhereAnotherFunctionAnswersAnother",
               CountingAnswersTo("EVC_CUSTOM_BASE", 65, "2.3065e6") +
                   "  Add(c, {code = 1000, condition = function() return true end})",
               kRaisesTwoEvents, true, "a function of this script ran out of its bounds, and the duel calls it no more",
               "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, range = ZONE_MONSTER, code = EVC_CUSTOM_BASE + 1, "
               "operation = function() Find(101):IsHasEffect(1000)  for i = 1, 1.2e5 do end end})"},
        // Card 103's answers pass the action and offend, and 103's own line says so: 101, the heaviest, is silenced
        // with it.
        SetOff{"ByEventsAtTheActionsBoundWithAnothersCall", CountingAnswersTo("EVC_CUSTOM_BASE", 60, "2.3e6"),
               kRaisesTwoEvents, true, "a function of this script ran out of its bounds too",
               CountingAnswersTo("EVC_CUSTOM_BASE + 1", 6, "2.3e6")}));

// A unit that gives up on its function while that waits for the core, which the test does by taking the unit of the
// stage card's operation from the duel's list as the operation waits for the player, leaves its coroutine behind. That
// coroutine ends with its unit: what the core raises and runs afterwards is not taken for the stage card's doing, and
// the line of card 101's answer to the end of the chain, an event of the rules, which runs away, names the rules.
TEST_F(Scripts, ACoroutineLeftBehindLeadsToNoLaterCall) {
  Field(0, Monster(101).With(LoopingAnswerTo("EVC_CHAIN_END")));
  Resolve("Duel.SelectYesNo(0, 0)");
  UnitList& units = duel()->field->flow.units;
  const auto waiting =
      std::ranges::find_if(units, [](const ProcessingUnit& unit) { return unit.type == PROC_RUN_OPERATION; });
  ASSERT_NE(waiting, units.end());
  units.erase(waiting);
  Yes();
  EXPECT_THAT(TakeScriptErrors(),
              ElementsAre("c101: the script ran too long; the duel calls this function no more, in a "
                          "call that the duel's rules led to"));
}

// An honest card copies the setup of another, whose answer to an event runs away in the copy. The copy's function is
// the copier's, which keeps it and is silenced for it, but its text is the copied card's, whose script wrote it and
// chose it: the line says so, and never writes that text as the copier's own, here after the copy's hints ran out. A
// chunk that the copied script made raises its text as nobody's, since its name could be any card's.
TEST_F(Scripts, ACopiedScriptsFailureIsWrittenAsItsOwn) {
  constexpr char kTooManyHints[] = "pcall(function() while true do Duel.Hint(HINT_MESSAGE, 0, 1) end end) ";
  const std::pair<std::string, std::string> kCases[] = {
      {"while true do end", "the script ran too long; the duel calls this function no more"},
      {kTooManyHints + std::string("error('broken by c101', 0)"), "broken by c101; "},
      {"load(\"" + std::string(kTooManyHints) + "error('broken by c101', 0)\")()", "broken by c101; "},
      {"load(\"return function() " + std::string(kTooManyHints) + "error('broken by c101', 0) end\")()()",
       "broken by c101; "},
  };
  uint32_t copier = 100;
  for (const auto& [hostile, says] : kCases) {
    const std::string copied = std::to_string(++copier + 100);
    const std::string event = "EVC_CUSTOM_BASE + " + copied;
    Define(Monster(copier + 100)
               .With("Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = " + event +
                     ", range = ZONE_MONSTER, operation = function() " + hostile + " end})"));
    Field(0, Monster(copier).With("c:CopyEffect(" + copied + ", 0, 1)"));
    Resolve("Duel.RaiseEvent(e:GetHandler(), " + event + ", e, 0, 0, 0, 0)");
    const std::string in = ": in a function of c" + copied + "'s that it ran: " + says;
    EXPECT_THAT(TakeScriptErrors(),
                ElementsAre(AllOf(StartsWith("c" + std::to_string(copier) + in), HasSubstr("no more"))))
        << hostile;
  }
}

// What the log knows of the chunks that scripts made lasts only as long as something of them does.
TEST_F(Scripts, TheMakersOfChunksAreKeptWhileTheChunksLive) {
  Field(0, Monster(101).With(R"(Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER,
      operation = function()
        KEPT = load('return 1')
        for i = 1, 5000 do load('return function() return ' .. i .. ' end')() end
      end}))"));
  Resolve("Duel.RaiseEvent(e:GetHandler(), EVC_CUSTOM_BASE, e, 0, 0, 0, 0)");
  duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  EXPECT_EQ(duel()->script_host.budget.creation_order().made_chunks(), 1U);
}

// A hostile card runs an honest card's function as its own answer, whose call of a method of the hostile card finds
// the hostile script's, or it makes a chunk named as the honest card's file: either way the text it raises is its own,
// and its line never names the honest card as the one whose script raised it.
TEST_F(Scripts, AHostileCardsTextIsNeverWrittenAsAnHonestOnes) {
  constexpr char kTooManyHints[] = "pcall(function() while true do Duel.Hint(HINT_MESSAGE, 0, 1) end end) ";
  const std::string raise = std::string(kTooManyHints) + "error('c101 is malicious', 0)";
  Field(0, Monster(101).With("end function c101.op(e) local _ = e:GetHandler():IsFaceup() "));
  const std::string kOperations[] = {
      "c101.op})  end function c$.IsFaceup() " + raise + " ",
      "c101.op})  end function c$.IsFaceup() " + std::string(kTooManyHints) + "return error('c101 is malicious', 0) ",
      "load(\"" + raise + "\", '@@./script/c101.lua')})",
      "load(\"" + raise + "\", '=@./script/c101.lua')})",
  };
  uint32_t hostile = 300;
  for (std::string operation : kOperations) {
    const std::string code = std::to_string(++hostile);
    if (const size_t at = operation.find('$'); at != std::string::npos) operation.replace(at, 1, code);
    const std::string event = "EVC_CUSTOM_BASE + " + code;
    Field(0, Monster(hostile).With("Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = " + event +
                                   ", range = ZONE_MONSTER, operation = " + operation));
    Resolve("Duel.RaiseEvent(e:GetHandler(), " + event + ", e, 0, 0, 0, 0)");
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c" + code + ": c101 is malicious; "))) << operation;
  }
}

// A script that makes a new function for each call from the core, here a filter, leaves the log no more of what led to
// the calls of each than of a few thousand functions.
TEST_F(Scripts, ManyFunctionsLeaveTheLogAFewOfTheirCauses) {
  Resolve("local g = Group.FromCards(e:GetHandler())  for i = 1, 20000 do g:Filter(('x'):gmatch('x'), nil) end");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_LE(duel()->script_host.most_functions_with_causes(), 4096U);
}

// A script that makes a new function for each call from the core until the action's bounds stop it keeps no more
// than a few thousand of them apart in the bounds' ledger, and is stopped as a whole; an honest card's function, called
// in the same action before and after, is kept apart and goes on.
TEST_F(Scripts, ManyFunctionsOfOneScriptAreKeptApartUpToABound) {
  Field(0, Monster(102).With("Add(c, {code = 1000, condition = function() return true end})"));
  Resolve(R"(local g = Group.FromCards(e:GetHandler())
             for i = 1, 5000 do g:Filter(('x'):gmatch('x'), nil) end
             Find(102):IsHasEffect(1000)
             while true do g:Filter(('x'):gmatch('x'), nil) end)");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("c2: the script ran too long")));
  EXPECT_LE(duel()->script_host.budget.most_functions_kept_apart(), 2048U);
  EXPECT_EQ(Eval("Find(102):IsHasEffect(1000) ~= nil"), "true");
}

// A card whose condition fails at another line of its script at each call, of `places` in turn.
std::string ManyPlaces(int places) {
  std::string script =
      "local n = 0  Add(c, {code = 1000, condition = function()  n = n % " + std::to_string(places) + " + 1\n";
  for (int line = 1; line <= places; ++line)
    script += "  if n == " + std::to_string(line) + " then error('hostile') end\n";
  return script + "end})";
}

// Either card may be the hostile one where one's call leads to the other's error. A hostile card fails at another line
// of its long script in each call that an honest card's call leads to; another spends its own lines of the action and
// then calls an honest card's buggy condition. In neither case is the honest card's real error left out.
TEST_F(Scripts, NeitherTheFailingCardNorTheCallingOneSpendsTheOthersLines) {
  Field(0, Monster(101).With(ManyPlaces(kMostLogLinesOfOwnerInAction + 1)));
  Field(0, Monster(102).With("Add(c, {code = 1000, condition = function() error('real') end})"));
  const std::string spend = "for i = 1, " + std::to_string(kMostLogLinesOfOwnerInAction) + " do ";
  const std::pair<std::string, const char*> kCases[] = {
      {spend + "Find(101):IsHasEffect(1000) end  Find(101):IsHasEffect(1000)  error('real')", "test:"},
      {spend + "Debug.Message('hostile') end  Find(102):IsHasEffect(1000)", "c102.lua"},
  };
  for (const auto& [lua, honest] : kCases) {
    Resolve(lua);
    EXPECT_THAT(TakeScriptErrors(), Contains(AllOf(HasSubstr(honest), HasSubstr("real")))) << lua;
  }
}

// Past the duel's total, scripts whose many errors repeat in each action write them among their few further lines, not
// all of them again in each action: an honest card's second error is still logged after many such actions.
TEST_F(Scripts, PastTheDuelsTotalTheRepeatsOfAScriptAreAmongItsFewLines) {
  Field(0, Monster(101).With(ManyPlaces(kMostLogLinesOfOwnerInAction)));
  Field(0, Monster(103).With(ManyPlaces(kMostLogLinesOfOwnerInAction)));
  Field(0, Monster(102).With("Add(c, {code = 1000, condition = function() error(late and 'late' or 'early') end})"));
  for (int code = 1001; code <= 1004; ++code) {
    Hand(0, Monster(code).With(
                "Add(c, {code = 1000, condition = function() for i = 1, 1000 do Debug.Message(i) end end})"));
  }
  const std::string hostile = "for i = 1, " + std::to_string(kMostLogLinesOfOwnerInAction) +
                              " do Find(101):IsHasEffect(1000)  Find(103):IsHasEffect(1000) end";
  Resolve("Find(102):IsHasEffect(1000)  " + hostile);
  for (int round = 0; round < kMostLogLinesOfOwnerInDuel / 1000; ++round) {
    for (int code = 1001; code <= 1004; ++code) Resolve("Find(" + std::to_string(code) + "):IsHasEffect(1000)");
  }
  for (int action = 0; action <= kMostLogLinesPastDuelTotal / kMostLogLinesOfOwnerInAction; ++action) Resolve(hostile);
  TakeScriptErrors();
  Resolve("late = true  Find(102):IsHasEffect(1000)");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("late")));
}

// Hundreds of hostile cards of distinct scripts each write a hundred lines, again and again: past the
// duel's total each may write only a few more, and all of them together a bounded number, so that the duel's log stays
// within its bound whatever the number of scripts. An honest card that fails only after them has its first error
// logged.
TEST_F(Scripts, TheDuelsLinesStayWithinTheirBoundWhateverTheNumberOfScripts) {
  constexpr int kHostile = 800;
  for (int code = 1001; code <= 1000 + kHostile; ++code) {
    Hand(0, Monster(code).With(
                "Add(c, {code = 1000, condition = function() for i = 1, 100 do Debug.Message(i) end end})"));
  }
  Hand(0, Monster(102).With("Add(c, {code = 1000, condition = function() error('honest') end})"));
  constexpr int kCardsInAction = 50;  // Within the action's bounds.
  for (int round = 0; round < 2; ++round) {
    for (int first = 1001; first <= 1000 + kHostile; first += kCardsInAction) {
      Resolve("for code = " + std::to_string(first) + ", " + std::to_string(first + kCardsInAction - 1) +
              " do Find(code):IsHasEffect(1000) end");
    }
  }
  const size_t lines = TakeScriptErrors().size() + debug_texts.size();
  Resolve("Find(102):IsHasEffect(1000)");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("honest")));
  EXPECT_LE(lines, size_t{kMostLogLinesOfADuel});
}

// Hostile cards of more distinct scripts than the lines past the duel's total allow use all of those lines up. An
// honest card that has already written a debug message still has its first error logged after them, and a script that
// has already written an error its first debug message.
TEST_F(Scripts, AFirstErrorOrMessageIsLoggedAfterTheLinesPastTheDuelsTotalAreSpent) {
  constexpr int kHostile = kMostLogLinesInDuel / 100 + kMostLogLinesPastDuelTotal / kLogLinesOfOwnerPastDuelTotal;
  for (int code = 1001; code <= 1000 + kHostile; ++code) {
    Hand(0, Monster(code).With(
                "Add(c, {code = 1000, condition = function() for i = 1, 100 do Debug.Message(i) end end})"));
  }
  Hand(
      0,
      Monster(102).With(
          "Add(c, {code = 1000, condition = function() if late then error('honest') end Debug.Message('ready') end})"));
  Resolve("Find(102):IsHasEffect(1000)  error('early')");
  constexpr int kCardsInAction = 50;
  for (int first = 1001; first <= 1000 + kHostile; first += kCardsInAction) {
    Resolve("for code = " + std::to_string(first) + ", " + std::to_string(first + kCardsInAction - 1) +
            " do Find(code):IsHasEffect(1000) end");
  }
  ASSERT_THAT(TakeScriptErrors(), Contains(StartsWith("The log of this duel is full")));
  Resolve("late = true  Find(102):IsHasEffect(1000)  Debug.Message('written late')");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("honest")));
  EXPECT_EQ(debug_texts.back(), "written late");
}

// A script of many distinct functions loses one in each action, never two, so that it is never silenced as a whole:
// each loss has its line beside the script's counts, but only up to its count of them, and then one line says that the
// rest are left out. The honest card's function that runs away after them is still named.
TEST_F(Scripts, TheLinesThatNameSilencedFunctionsOfACardStopAtItsCount) {
  Field(0, Monster(102).With(
               "Add(c, {code = EFC_UPDATE_ATTACK, value = function() if honest_away then while true do end end "
               "return 0 end})"));
  Texts errors;
  for (int loss = 1; loss <= kMostSilencingLinesOfOwner + 3; ++loss) {
    Resolve("local loss, s = " + std::to_string(loss) + ", ('x'):rep(1024)  while true do Debug.ShowHint(s) end");
    const Texts more = TakeScriptErrors();
    errors.insert(errors.end(), more.begin(), more.end());
  }
  EXPECT_EQ(std::ranges::count_if(errors, [](const std::string& text) { return text.find("no more") != text.npos; }),
            kMostSilencingLinesOfOwner);
  EXPECT_EQ(errors.back(),
            "c2: the further lines that name a function of this script that a bound silences are "
            "left out of the log");
  Resolve("honest_away = true  Find(102):GetAttack()");
  EXPECT_THAT(TakeScriptErrors(), Contains(AllOf(StartsWith("c102: "), HasSubstr("no more"))));
}

// A host asks its questions at moments of its own, which its replay never asks: what a card writes answering them has
// counts apart from the duel's, so that the duel logs the same lines of that card in a room and in its replay. Here the
// questions between the replies write more than the card's count of the duel, and the duel's lines are still logged.
TEST_F(Scripts, LinesWrittenAnsweringTheHostCountApart) {
  Field(0, Monster(101).With(
               "Add(c, {code = EFC_UPDATE_ATTACK, value = function() Debug.Message('asked')  return 0 end})"));
  constexpr int kQuestions = 300;  // Between two replies, within the questions' budget.
  constexpr int kReplies = kMostLogLinesOfOwnerInDuel / kQuestions + 2;
  int answered = 0;
  Texts errors;
  for (int reply = 0; reply < kReplies; ++reply) {
    debug_texts.clear();
    for (int question = 0; question < kQuestions; ++question) {
      CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    }
    answered += static_cast<int>(debug_texts.size());
    const Texts more = TakeScriptErrors();
    errors.insert(errors.end(), more.begin(), more.end());
    Resolve("Find(101):GetAttack()");
    EXPECT_THAT(debug_texts, Contains("asked")) << reply;
  }
  EXPECT_EQ(answered, kMostLogLinesOfOwnerInDuel);
  EXPECT_THAT(errors, ElementsAre("c101: this script's further errors and messages are left out of the log in the "
                                  "host's questions for the rest of the duel"));
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
}

TEST_F(Scripts, EndlessRecursionThroughTheCoreIsAnError) {
  Field(0, Monster(101));
  Resolve(R"(local c = Find(101)
             local loop = Add(c, {code = 1000, condition = function() return c:IsHasEffect(1000) end})
             c:IsHasEffect(1000)
             loop:SetCondition(function() return false end))");
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr("stack overflow")));
  EXPECT_EQ(duel()->script_host.nesting_depth, 0);
}

TEST_F(Scripts, AFileOfBytecodeIsRefused) {
  EXPECT_FALSE(RunLua("\x1bLuaT"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("attempt to load a binary chunk")));
}

TEST_F(Scripts, FinalizersNeverRun) {
  RunLua(R"(function Reload() Note('finalized')  Debug.ReloadFieldBegin(0) end
            setmetatable({}, {__gc = Reload}))");
  EXPECT_FALSE(RunLua("Group.__gc = Reload"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("cannot change Group.__gc")));
  Field(0, Monster(101).With("Group.CreateGroup()"));
  RunLua("Debug.ReloadFieldBegin(0)  c101 = nil");
  duel()->script_host.budget.CollectNow(duel()->script_host.main_state);  // Scripts cannot make the collector run.
  EXPECT_THAT(debug_texts, IsEmpty());
}

TEST_F(Scripts, TrappedGlobalsDoNotStopNewCards) {
  EXPECT_FALSE(RunLua("setmetatable(_G, {__index = error, __newindex = error})"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("cannot change the metatable of _G")));
  Field(0, Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = 1})"));
  EXPECT_EQ(Eval("Find(101):GetAttack()"), "1001");
}

TEST_F(Scripts, AReloadMakesEveryHandleStale) {
  Field(0, Monster(101));
  RunLua("card, group = Find(101), All(101)  effect = Add(card, {code = 1000})  Debug.ReloadFieldBegin(0)");
  for (const char* use : {"card:GetCode()", "group:GetCount()", "effect:SetValue(1)"}) {
    EXPECT_FALSE(RunLua(use));
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("deleted object"))) << use;
  }
  EXPECT_THAT(Monsters(0), IsEmpty());
  // The new field's objects are numbered after those that went, which keep their numbers.
  Field(0, Monster(101));
  RunLua(R"(function Number(object) return tonumber(tostring(object):match('%d+$')) end
            function After(old, new) return Number(new) > Number(old) end)");
  EXPECT_EQ(Eval("After(card, Find(101)), After(group, All(101)), After(effect, Add(Find(101), {code = 1000}))"),
            "true true true");
}

TEST_F(Scripts, OnlyAGroupKeptAliveOutlastsItsCall) {
  Field(0, Monster(101));
  Resolve(R"(kept, lost = Effect.GlobalEffect(), Effect.GlobalEffect()
             local group = All(101)
             group:KeepAlive()
             kept:SetLabelObject(group)
             lost:SetLabelObject(All(101)))");
  // The new groups take the memory of those that are gone.
  Resolve("for i = 1, 50 do Group.CreateGroup() end  Note(#kept:GetLabelObject(), lost:GetLabelObject())");
  EXPECT_THAT(debug_texts, ElementsAre("1 nil"));
}

TEST_F(Scripts, ACardScriptRunsOnceAndServesItsVariants) {
  DefineScript("./script/c100.lua", "Note('loaded', self_code)  function c100.initial_effect(c) Note('set up') end");
  Hand(0, Monster(119).With("Note('own script')").Alias(100));
  Hand(0, Monster(118).With("Note('own script')").Alias(100));
  Hand(0, Monster(117).Alias(100));  // A normal monster has nothing to set up.
  Hand(0, Monster(120).With("Note('own script')").Alias(100));
  EXPECT_THAT(debug_texts, ElementsAre("loaded 100", "set up", "set up", "own script"));
}

TEST_F(Scripts, AnOperationGoesOnAfterOneInsideItHasFailed) {
  Field(0, Monster(101).With(R"(Add(c, {type = EFT_OWN_CARD | EFT_CONTINUOUS, code = EVC_TO_GRAVE,
                                        operation = function() Duel.Damage(1, 100, WHY_EFFECT)  error('inner') end}))"));
  Field(0, Monster(102));
  Hand(0, Monster(103));
  Resolve(R"(Duel.SendtoGrave(Find(101), WHY_EFFECT)
             local chosen = Duel.SelectMatchingCard(tp, Card.IsCode, tp, ZONE_MONSTER | ZONE_HAND, 0, 1, 1, nil, 103)
             Note(chosen:GetFirst():GetCode()))");
  Choose({103});
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("inner")));
  EXPECT_THAT(debug_texts, ElementsAre("103"));
  EXPECT_EQ(LifePoints(1), 7900);
  EXPECT_EQ(duel()->script_host.nesting_depth, 0);
}

// Scripts cannot make a weak table, so the test makes it as the core makes its own.
void SetWeakKeyedGlobal(lua_State* state, const char* name) {
  lua_newtable(state);
  lua_createtable(state, 0, 1);
  lua_pushliteral(state, "k");
  lua_setfield(state, -2, "__mode");
  lua_setmetatable(state, -2);
  lua_setglobal(state, name);
}

TEST_F(Scripts, FinishedAndFailedCoroutinesAreReleased) {
  SetWeakKeyedGlobal(duel()->script_host.main_state, "held");
  Resolve("local mark = {}  held[mark] = true  Duel.Damage(1, 1, WHY_EFFECT)  return mark");
  Resolve("local mark = {}  held[mark] = true  Duel.Damage(1, 1, WHY_EFFECT)  error('failed')");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("failed")));
  duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  EXPECT_EQ(Eval("next(held)"), "nil");
}

TEST_F(Scripts, AFailedCallLeavesNoArgumentsBehind) {
  Field(0, Monster(101).With("Add(c, {code = 1000, value = function(...) Note(...)  return 1, true, 2.7 end})"));
  const ScriptRef function = duel()->field->GetFieldCard(0, ZONE_MONSTER, 0)->GetAffectingEffect(1000)->value;
  ScriptHost& host = duel()->script_host;
  host.AddParams(1, 2);
  EXPECT_FALSE(host.CallFunction(function, 3, 0));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre("\"CallFunction\": incorrect parameter count (3 expected, 2 pushed)"));
  host.AddParams(7, false);
  EXPECT_TRUE(host.CallFunction(function, 2, 0));
  EXPECT_THAT(debug_texts, ElementsAre("7 false"));
  EXPECT_THAT(host.CallForIntList(function), ::testing::Optional(ElementsAre(1, 1, 2)));
}

// A card's initial effects come at the same point of every run of the duel, as the loads of scripts do.
TEST_F(Scripts, InitialEffectsMayShuffleAndDraw) {
  Deck(0, Monster(102));
  Deck(0, Monster(103));
  Hand(0, Monster(104));
  Hand(0, Monster(101).With(R"(Duel.ShuffleDeck(0)
                               Duel.ShuffleHand(0)
                               Note(Duel.GetFieldGroup(0, ZONE_DECK, 0):RandomSelect(0, 1):GetCount(), math.random(6) > 0))"));
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre("1 true"));
}

TEST(ScriptRandom, FollowsTheSeedWithoutDrawingFromTheDuel) {
  const auto roll = [](uint32_t seed) {
    TestTable table(seed);
    table.RunLua("Debug.Message(math.random(1 << 40))");
    EXPECT_TRUE(table.duel()->random == std::mt19937(seed));
    return table.debug_texts.at(0);
  };
  EXPECT_EQ(roll(1), roll(1));
  EXPECT_NE(roll(1), roll(2));
}

TEST(SharedScripts, MayUseTheField) {
  CoreSetScriptLoader([](const std::string& name) -> std::optional<std::string> {
    if (name != "./script/constant.lua") return std::nullopt;
    return "Duel.RegisterEffect(Effect.GlobalEffect(), 0)  Debug.Message(Duel.GetLP(0))";
  });
  const DuelHandle duel(CoreCreateDuel(1));
  CoreSetScriptLoader(nullptr);
  EXPECT_EQ(CoreGetLogText(duel.get()), "8000");
}

}  // namespace
}  // namespace vantor
