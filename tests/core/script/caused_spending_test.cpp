// What the runs that one function's events start spend weighs for that function when the action's budget is spent: a
// card that raises an event over and over is silenced, and never the honest card whose answer to each of them runs
// again and again; an answerer that runs away on an honest card's few events is silenced itself.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::StartsWith;

constexpr char kNoMore[] = "no more";

std::string AtStandby(const std::string& operation) {
  return "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER, "
         "operation = function() " +
         operation + " end})\n";
}

std::string OnRecover(const std::string& operation) {
  return "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_RECOVER, range = ZONE_MONSTER, operation = function() " +
         operation + " end})\n";
}

// Answers the recoveries of that player only.
std::string OnRecoveryOf(int player, const std::string& operation) {
  return "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_RECOVER, range = ZONE_MONSTER, condition = function(e, "
         "tp, eg, ep) return ep == " +
         std::to_string(player) + " end, operation = function() " + operation + " end})\n";
}

constexpr char kCustomEvent[] = "Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0)";

// About five thousand instructions: what an honest answer may well spend.
constexpr char kHonestAnswer[] = "for i = 1, 4000 do end  heard = (heard or 0) + 1";

class CausedSpending : public DuelTest {
 protected:
  int Heard() { return std::stoi(Eval("heard or 0")); }

  // The honest card's standby effect notes itself, in this turn and the next, and the honest answer hears the one of
  // its events that it answers, with nothing more in the log.
  void ExpectTheHonestCardInThisTurnAndTheNext() {
    EXPECT_THAT(debug_texts, ElementsAre("honest"));
    debug_texts.clear();
    const int heard = Heard();
    EndTurn();
    EXPECT_THAT(TakeScriptErrors(), IsEmpty());
    EXPECT_THAT(debug_texts, ElementsAre("honest"));
    EXPECT_EQ(Heard(), heard + 1);
  }
};

struct Raiser {
  const char* name;
  const char* raise;          // What the raiser's standby effect does a million times.
  const char* own_answer;     // Of the raiser's card.
  const char* honest_answer;  // Of the honest card's.
  const char* third_answer;   // Of another honest card's.
};

std::ostream& operator<<(std::ostream& out, const Raiser& raiser) { return out << raiser.name; }

class ARaiserOfEventsOverAndOver : public CausedSpending, public ::testing::WithParamInterface<Raiser> {};

// A card's standby effect raises an event a million times, and an answer runs at each: the answers spend the most of
// the action, but the raiser caused them, and is silenced alone, whether the answer is an honest card's, one that an
// honest card's answer to it starts in turn, an honest condition that the core asks at each, or the raiser's own, and
// whether the core raises the events for the raiser as it waits (a recovery) or the raiser raises them itself. The
// honest cards go on, in the rest of the action and in the next turn.
TEST_P(ARaiserOfEventsOverAndOver, IsSilencedAndNotTheHonestCardsThatAnswer) {
  const Raiser& raiser = GetParam();
  Field(0, Monster(101).With(AtStandby("for i = 1, 1e6 do " + std::string(raiser.raise) + " end") + raiser.own_answer));
  Field(0, Monster(102).With(
               AtStandby("Duel.Recover(1, 1, WHY_EFFECT)  " + std::string(kCustomEvent) + "  Note('honest')") +
               raiser.honest_answer));
  Field(0, Monster(103).With(raiser.third_answer));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  ExpectTheHonestCardInThisTurnAndTheNext();
}

const std::string kHonestAnswerToAll = OnRecover(kHonestAnswer);
const std::string kHonestAnswerToPlayer1 = OnRecoveryOf(1, kHonestAnswer);
const std::string kRecoveryForEachOfPlayer0 = OnRecoveryOf(0, "Duel.Recover(1, 1, WHY_EFFECT)");
const std::string kOwnAnswer = OnRecover("for i = 1, 4000 do end");
const std::string kHonestCondition =
    "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_RECOVER, range = ZONE_MONSTER, condition = function() " +
    std::string(kHonestAnswer) + " return true end, operation = function() end})\n";
const std::string kHonestAnswerToCustomEvents =
    "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, operation = function() " +
    std::string(kHonestAnswer) + " end})\n";
constexpr char kRecovery[] = "Duel.Recover(0, 1, WHY_EFFECT)";

INSTANTIATE_TEST_SUITE_P(
    Answers, ARaiserOfEventsOverAndOver,
    ::testing::Values(Raiser{"OfAnHonestCard", kRecovery, "", kHonestAnswerToAll.c_str(), ""},
                      Raiser{"ThroughAnotherHonestCard", kRecovery, "", kRecoveryForEachOfPlayer0.c_str(),
                             kHonestAnswerToPlayer1.c_str()},
                      Raiser{"OfItsOwn", kRecovery, kOwnAnswer.c_str(), "", kHonestAnswerToAll.c_str()},
                      Raiser{"InAnHonestCondition", kRecovery, "", kHonestCondition.c_str(), ""},
                      Raiser{"RaisedByItself", kCustomEvent, "", kHonestAnswerToCustomEvents.c_str(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct Answerer {
  const char* name;
  int clones;
  const char* answer;  // At each recovery.
  int functions = 1;   // Distinct functions of the card that each give the answer, with as many clones.
};

std::ostream& operator<<(std::ostream& out, const Answerer& answerer) { return out << answerer.name; }

class AnAnswererThatRunsAway : public CausedSpending, public ::testing::WithParamInterface<Answerer> {};

// An honest card's standby effect recovers a few times, and a hostile card's answers run away on each: what they spend
// beyond an honest answer, themselves or in the filters that they give the core, is their own, and they are silenced,
// never the honest card that raised the events, whose standby effect goes on, in this turn and the next.
TEST_P(AnAnswererThatRunsAway, IsSilencedAndNotTheHonestCardThatRaised) {
  const Answerer& answerer = GetParam();
  std::string script;
  for (int function = 0; function < answerer.functions; ++function) {
    script += "do local answer = " + OnRecover(answerer.answer) + "for i = 2, " + std::to_string(answerer.clones) +
              " do c:RegisterEffect(answer:Clone()) end end\n";
  }
  Field(0, Monster(101).With(script));
  Field(0, Monster(102).With(AtStandby("for i = 1, 5 do Duel.Recover(0, 1, WHY_EFFECT) end  Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(),
              AllOf(Contains(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))), Each(HasSubstr("c101"))));
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
  debug_texts.clear();
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
}

INSTANTIATE_TEST_SUITE_P(Answers, AnAnswererThatRunsAway,
                         // Sixty heavy clones of one answer, and forty thousand cheap ones that spend the action
                         // only by answering each raise together: the clones of an answer to one raise weigh for the
                         // honest card as much as one answer may.
                         ::testing::Values(Answerer{"OneHeavyAnswer", 1, "for i = 1, 4e7 do end"},
                                           Answerer{
                                               "InTheFiltersItGives", 1,
                                               "local g = Duel.GetFieldGroup(0, ZONE_MONSTER, 0)  for i = 1, 3000 do "
                                               "g:Filter(function() for j = 1, 5000 do end return true end, nil) end"},
                                           Answerer{"ManyClonesOfOne", 60, "for i = 1, 3e6 do end"},
                                           // Each cheap, but answering each event by the thousand.
                                           Answerer{"ManyCheapClonesOfOne", 40000, ""},
                                           // Four hundred lines of one answer, each under what an answer may put on
                                           // the raiser's account at each raise, and spending the action together.
                                           Answerer{"ManyFunctionsEachUnderTheShare", 1, "for i = 1, 8e4 do end", 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hostile card reads an honest card's attack over and over in one call, and the core calls the honest card's value
// function, of a couple of thousand instructions, at each read: the hostile card caused what the value function
// spends, and is silenced alone; the honest card keeps its value, and its standby effect goes on.
TEST_F(CausedSpending, AReaderThatAsksForAnHonestValueOverAndOverIsSilencedAndNotTheHonestCard) {
  Field(0, Monster(101).With(AtStandby("local honest = Find(102)  for i = 1, 1e8 do honest:GetAttack() end")));
  Field(0, Monster(102, 1000).With(
               "Add(c, {code = EFC_UPDATE_ATTACK, value = function() local a = 0  for i = 1, 1000 do a = a + i "
               "end return 100 end})\n" +
               AtStandby("Duel.Recover(1, 1, WHY_EFFECT)  Note('honest')") + OnRecover(kHonestAnswer)));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))));
  EXPECT_EQ(Eval("Find(102):GetAttack()"), "1100");
  ExpectTheHonestCardInThisTurnAndTheNext();
}

// A hostile card's attack is given by a value function that spends a little under what a read may put on its reader's
// account, and the clones of its standby effect spend the action's budget, each under a call's: an honest card that
// reads that attack sixty times, as a filter over a group of the hostile card's clones would, caused little of it, and
// is left alone while the hostile card is silenced; the honest card's effect goes on in the next turn.
TEST_F(CausedSpending, AnHonestReaderOfAHeavyHostileValueBesideARunawayIsLeftAlone) {
  Field(0, Monster(102).With(AtStandby("local hostile = Find(101)  for i = 1, 60 do hostile:GetAttack() end  "
                                       "Note('honest')")));
  Field(0, Monster(101, 1000).With(
               std::string("Add(c, {code = EFC_UPDATE_ATTACK, value = function() for i = 1, 2.8e4 do end "
                           "return 100 end})\n") +
               "local first = " + AtStandby("for i = 1, 3.5e7 do end") +
               "for i = 2, 5 do c:RegisterEffect(first:Clone()) end\n"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(StartsWith("c101: "))));
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
  debug_texts.clear();
  EndTurn();
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
}

struct Reader {
  const char* name;
  int reads;           // Of the value, in one call.
  const char* then;    // What the reader does after them, in the same call.
  bool value_stopped;  // The call's bound stops the value function, or else the reader.
};

std::ostream& operator<<(std::ostream& out, const Reader& reader) { return out << reader.name; }

class AReaderOfAHeavyValue : public CausedSpending, public ::testing::WithParamInterface<Reader> {};

// A hostile card's attack is given by a value function that spends at each read twice what an honest one does at the
// most. A card that reads it a thousand times and more in one call spends that call's budget by the value function's
// calls: the value function is stopped, whether the reader is reading or running a line of its own then, and the
// reader goes on to its last line. A reader that reads it a hundred times and then runs away itself is stopped, and
// the value function goes on. The honest card beside them goes on, in this turn and the next.
TEST_P(AReaderOfAHeavyValue, StopsTheFunctionThatSpentTheCall) {
  const Reader& reader = GetParam();
  Field(0, Monster(101, 1000).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() for i = 1, 4.8e4 do end "
                                   "return 100 end})"));
  Field(0, Monster(102).With(AtStandby("local hostile = Find(101)  for i = 1, " + std::to_string(reader.reads) +
                                       " do hostile:GetAttack() end  " + reader.then + "  Note('read')")));
  Field(0, Monster(103).With(AtStandby("Note('honest')")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(StartsWith(reader.value_stopped ? "c101: " : "c102: "))));
  EXPECT_THAT(debug_texts, Contains("honest"));
  EXPECT_EQ(std::ranges::count(debug_texts, "read"), reader.value_stopped ? 1 : 0);
  debug_texts.clear();
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, Contains("honest"));
  EXPECT_EQ(Eval("Find(101):GetAttack()"), reader.value_stopped ? "1000" : "1100");
}

INSTANTIATE_TEST_SUITE_P(Readers, AReaderOfAHeavyValue,
                         ::testing::Values(Reader{"ThatOnlyReads", 3000, "", true},
                                           // Past the call's budget in a line of its own, after the reads.
                                           Reader{"ThatWorksAfterItsReads", 1000, "for i = 1, 3e6 do end", true},
                                           Reader{"ThatRunsAwayItself", 100, "for i = 1, 1e9 do end", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An attack given by a value function of about `instructions`, which reads the attacks of the cards `reads` names, if
// any, each once.
std::string ValueOf(const std::string& instructions, const std::string& reads = "") {
  return "Add(c, {code = EFC_UPDATE_ATTACK, value = function() for i = 1, " + instructions + " do end  " + reads +
         " return 100 end})\n";
}

struct NestedRead {
  const char* name;
  std::string reader;  // 101's standby effect.
  std::string middle;  // 102's script.
  std::string inner;   // 103's script.
  uint32_t silenced;   // The card whose errors the log shows.
  bool reader_ends;    // The reader's call reaches its last line.
};

std::ostream& operator<<(std::ostream& out, const NestedRead& read) { return out << read.name; }

class AReadThroughAnotherValue : public CausedSpending, public ::testing::WithParamInterface<NestedRead> {};

// A value function reads another card's value, and a third card reads the first value over and over in one call, past
// the call's budget. Where the inner value spends a little under what a read may put on its reader's account, the
// middle one, which reads it twice, spends more than that at each read for it: the inner value function is silenced,
// and the honest values that read it go on, as does the honest reader. Where the values are honest, or the reads are
// gathered in a filter of the reader's own, the reader, or its filter, is silenced, and no value function. The silenced
// card's value is lost, the others keep theirs, and the honest card beside them goes on, in this turn and the next.
TEST_P(AReadThroughAnotherValue, SilencesTheFunctionThatSpentTheCall) {
  const NestedRead& read = GetParam();
  Field(0, Monster(101, 1000).With(AtStandby(read.reader + "  Note('read')")));
  Field(0, Monster(102, 1000).With(read.middle));
  Field(0, Monster(103, 1000).With(read.inner));
  Field(0, Monster(104).With(AtStandby("Note('honest')")));
  Start();
  const std::string silenced = "c" + std::to_string(read.silenced) + ": ";
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(StartsWith(silenced))));
  EXPECT_THAT(debug_texts, Contains("honest"));
  EXPECT_EQ(std::ranges::count(debug_texts, "read"), read.reader_ends ? 1 : 0);
  debug_texts.clear();
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, Contains("honest"));
  for (const uint32_t code : {102u, 103u}) {
    EXPECT_EQ(Eval("Find(" + std::to_string(code) + "):GetAttack()"), code == read.silenced ? "1000" : "1100");
  }
}

const std::string kReadTheMiddle1500Times = "local middle = Find(102)  for i = 1, 1500 do middle:GetAttack() end";
const std::string kReadTheMiddle3000Times = "local middle = Find(102)  for i = 1, 3000 do middle:GetAttack() end";
// 103 is the third monster of player 0.
const std::string kReadTheInnerTwice =
    "local inner = Duel.GetFieldCard(0, ZONE_MONSTER, 2)  inner:GetAttack()  inner:GetAttack()";
std::string ReadTheInner(int times) {
  return "local inner = Duel.GetFieldCard(0, ZONE_MONSTER, 2)  for i = 1, " + std::to_string(times) +
         " do inner:GetAttack() end";
}

INSTANTIATE_TEST_SUITE_P(
    Reads, AReadThroughAnotherValue,
    ::testing::Values(
        NestedRead{"OfAHostileValueJustUnderTheShare", kReadTheMiddle1500Times, ValueOf("1000", kReadTheInnerTwice),
                   ValueOf("2.97e4"), 103, true},
        NestedRead{"OfHonestValuesByAReaderThatRunsAway",
                   "local middle = Find(102)  for i = 1, 1e8 do "
                   "middle:GetAttack() end",
                   ValueOf("1000", kReadTheInnerTwice), ValueOf("1e4"), 101, false},
        NestedRead{"OfHonestValuesInAFilterOfTheReaders",
                   "local g = Duel.GetFieldGroup(0, ZONE_MONSTER, 0)  local middle = Find(102)  for i = 1, 1e5 do "
                   "g:Filter(function() for j = 1, 100 do middle:GetAttack() end return true end, nil) end",
                   ValueOf("1000", kReadTheInnerTwice), ValueOf("1e4"), 101, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A hostile value of no more than the heavy call's bound, read twice by an honest value: the honest value is over the
// share at each read, but each read of the hostile one is more than half the share by itself, which is the hostile
// one's to pay, and it is silenced alone.
INSTANTIATE_TEST_SUITE_P(ReadsUnderTheHeavyBound, AReadThroughAnotherValue,
                         ::testing::Values(NestedRead{"OfAHostileValue", kReadTheMiddle1500Times,
                                                      ValueOf("1000", kReadTheInnerTwice), ValueOf("2.4e4"), 103,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A value reads another card's value a few times, each read within what a read may spend (a little under what an
// honest value spends at the most, or half of it), so that together they put it over the share at every read of its
// own, and a third card reads it past the call's budget. Whether the value that reads is the honest one and the value
// it reads the hostile one, or the other way round, the counts are the same: neither is the one that caused the excess,
// and both keep their answers. The third card, which loops over its reads, caused it, and is silenced. A value that
// itself loops over its reads, twenty of a cheap honest one, pays for them.
INSTANTIATE_TEST_SUITE_P(
    LightReads, AReadThroughAnotherValue,
    ::testing::Values(
        NestedRead{"OfAHostileValueTwice", kReadTheMiddle3000Times, ValueOf("1000", ReadTheInner(2)), ValueOf("2.2e4"),
                   101, false},
        NestedRead{"OfAHostileValueThreeTimes", kReadTheMiddle3000Times, ValueOf("1000", ReadTheInner(3)),
                   ValueOf("2.2e4"), 101, false},
        NestedRead{"OfAHalfAsHeavyHostileValueThreeTimes", kReadTheMiddle3000Times, ValueOf("1000", ReadTheInner(3)),
                   ValueOf("1.1e4"), 101, false},
        NestedRead{"OfAHostileValueTenTimes", kReadTheMiddle3000Times, ValueOf("1000", ReadTheInner(10)),
                   ValueOf("2.2e4"), 101, false},
        // A fusion's check of its materials, read by a hostile value twice, or as often as a value reads and is few.
        NestedRead{"OfAnHonestValueByAHostileValueThatReadsItTwice", kReadTheMiddle3000Times,
                   ValueOf("1000", ReadTheInner(2)), ValueOf("1.84e4"), 101, false},
        NestedRead{"OfAnHonestValueByAHostileValueThatReadsItSixteenTimes", kReadTheMiddle3000Times,
                   ValueOf("1000", ReadTheInner(16)), ValueOf("1.84e4"), 101, false},
        NestedRead{"OfACheapHonestValueByAHostileValueThatReadsItTenTimes", kReadTheMiddle3000Times,
                   ValueOf("1000", ReadTheInner(10)), ValueOf("3e3"), 101, false},
        NestedRead{"OfAnHonestValueByAHostileValueThatReadsItTwentyTimes", kReadTheMiddle3000Times,
                   ValueOf("1000", ReadTheInner(20)), ValueOf("2e3"), 102, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Of the monster of player 0 in that zone, which asks no filter to find it, as often as `times`.
std::string ReadingZone(int zone, int times) {
  return "local card = Duel.GetFieldCard(0, ZONE_MONSTER, " + std::to_string(zone) + ")  for i = 1, " +
         std::to_string(times) + " do card:GetAttack() end";
}

// Hostile values that each read the next one sixteen times, a few reads each, spend millions at a read of the first,
// though no read of any is over what a read may spend by itself: an honest card that reads the first ten times, no loop
// over its reads, is not the one that caused it, and goes on; the value that ends over the share by its reads keeps it.
TEST_F(CausedSpending, AFewReadsOfValuesThatEachReadAFewOthersAreNotTheReadersToPayFor) {
  Field(0, Monster(101, 1000).With(ValueOf("1000", ReadingZone(2, 16))));
  Field(0, Monster(102).With(AtStandby(ReadingZone(0, 10) + "  Note('honest')")));
  Field(0, Monster(103, 1000).With(ValueOf("1000", ReadingZone(3, 16))));
  Field(0, Monster(104, 1000).With(ValueOf("2.2e4")));
  Start();
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(Not(StartsWith("c102: ")))));
  EXPECT_THAT(debug_texts, ElementsAre("honest"));
}

// A monster laid in the next zone of player 0, by its code and script.
struct Laid {
  uint32_t code;
  std::string script;
};

struct ReadAtTheActionsBound {
  const char* name;
  std::vector<Laid> zones;   // From the first zone on; 104 comes after them and notes 'honest' at each standby.
  std::vector<int> hostile;  // The cards that may be silenced: the others are honest.
  int reads_noted;           // The honest reader's notes of 'read' in each turn.
  int honest_value;          // The honest card whose value adds 100 to its attack, and keeps it; none, 0.
};

std::ostream& operator<<(std::ostream& out, const ReadAtTheActionsBound& read) { return out << read.name; }

class AValueThatReadsAFewOthers : public CausedSpending, public ::testing::WithParamInterface<ReadAtTheActionsBound> {};

// A value that reads a few others ends over the share by them, and the action's bound trips. Whether the value that
// reads is the honest one and the value it reads the hostile one, or the other way round, the counts are the same, and
// neither is silenced for it: thousands of hostile calls that each read the value once are, and beside a hostile
// runaway, an honest card that reads the value a few times at each of its calls, or loops over it, is not. Only
// hostile functions are silenced; the honest cards go on, in this turn and the next, and the honest value keeps its
// answer.
TEST_P(AValueThatReadsAFewOthers, IsNotTheOneToPayAtTheActionsBound) {
  const ReadAtTheActionsBound& read = GetParam();
  for (const Laid& laid : read.zones) Field(0, Monster(laid.code, 1000).With(laid.script));
  Field(0, Monster(104).With(AtStandby("Note('honest')")));
  Start();
  std::vector<::testing::Matcher<const std::string&>> of_hostile;
  for (const int code : read.hostile) of_hostile.push_back(StartsWith("c" + std::to_string(code) + ": "));
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(::testing::AnyOfArray(of_hostile))));
  EXPECT_THAT(debug_texts, Contains("honest"));
  EXPECT_EQ(std::ranges::count(debug_texts, "read"), read.reads_noted);
  debug_texts.clear();
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, Contains("honest"));
  EXPECT_EQ(std::ranges::count(debug_texts, "read"), read.reads_noted);
  if (read.honest_value != 0) {
    EXPECT_EQ(Eval("Find(" + std::to_string(read.honest_value) + "):GetAttack()"), "1100");
  }
}

const std::string kReadByThousandsOfClones =
    "local first = " + AtStandby(ReadingZone(1, 1)) + "for i = 2, 4000 do c:RegisterEffect(first:Clone()) end\n";
const std::string kHostileRunaway =
    "local first = " + AtStandby("for i = 1, 3.5e7 do end") + "for i = 2, 5 do c:RegisterEffect(first:Clone()) end\n";
const std::string kRecoversThenRunsAway =
    AtStandby("for i = 1, 3 do Duel.Recover(0, 1, WHY_EFFECT) end") + kHostileRunaway;

INSTANTIATE_TEST_SUITE_P(
    Reads, AValueThatReadsAFewOthers,
    ::testing::Values(
        // Four thousand clones of a hostile standby effect each read the middle value once, no loop over reads, which
        // reads the inner one twice: an honest value that reads a hostile one, or a hostile value that reads an honest
        // fusion's check of its materials.
        ReadAtTheActionsBound{
            "ReadOnceByThousandsOfCallsWhereItReadsAHostileOneTwice",
            {{101, kReadByThousandsOfClones}, {102, ValueOf("1", ReadingZone(2, 2))}, {103, ValueOf("2.2e4")}},
            {101, 103},
            0,
            102},
        ReadAtTheActionsBound{
            "HostileReadOnceByThousandsOfCallsWhereItReadsAnHonestOneTwice",
            {{101, kReadByThousandsOfClones}, {102, ValueOf("1", ReadingZone(2, 2))}, {103, ValueOf("1.84e4")}},
            {101, 102},
            0,
            103},
        // The honest card reads the hostile value a hundred times, within its call's budget, while the hostile card's
        // standby effects spend the action.
        ReadAtTheActionsBound{"LoopedOverByAnHonestCardWhereItReadsAHeavyOneSixteenTimes",
                              {{102, AtStandby(ReadingZone(1, 100) + "  Note('read')")},
                               {101, ValueOf("1", ReadingZone(2, 16)) + kHostileRunaway},
                               {103, ValueOf("2.2e4")}},
                              {101, 103},
                              1,
                              0},
        ReadAtTheActionsBound{"HostileLoopedOverByAnHonestCardWhereItReadsAnHonestOneSixteenTimes",
                              {{102, AtStandby(ReadingZone(1, 100) + "  Note('read')")},
                               {101, ValueOf("1", ReadingZone(2, 16)) + kHostileRunaway},
                               {103, ValueOf("1.84e4")}},
                              {101},
                              1,
                              103},
        // An honest card's answer reads a value sixteen times, no loop over reads, at each of the hostile card's three
        // recoveries, and the value reads the inner one sixteen times, while the hostile card's standby effects spend
        // the action: an honest value that reads a hostile one, or a hostile value that reads an honest one.
        ReadAtTheActionsBound{"HonestReadAFewTimesByAnHonestAnswerWhereItReadsAHostileOneSixteenTimes",
                              {{102, OnRecover(ReadingZone(2, 16) + "  Note('read')")},
                               {101, ValueOf("2.2e4") + kRecoversThenRunsAway},
                               {103, ValueOf("1", ReadingZone(1, 16))}},
                              {101},
                              3,
                              103},
        ReadAtTheActionsBound{"HostileReadAFewTimesByAnHonestAnswerWhereItReadsAnHonestOneSixteenTimes",
                              {{102, OnRecover(ReadingZone(1, 16) + "  Note('read')")},
                               {101, ValueOf("1", ReadingZone(2, 16)) + kRecoversThenRunsAway},
                               {103, ValueOf("1.84e4")}},
                              {101},
                              3,
                              103}),
    [](const auto& info) { return std::string(info.param.name); });

struct Filler {
  const char* name;
  const char* script;  // Of the hostile card, beside its standby effect that recovers a million times.
};

std::ostream& operator<<(std::ostream& out, const Filler& filler) { return out << filler.name; }

class ARaiserAfterTheRunsAreFilled : public CausedSpending, public ::testing::WithParamInterface<Filler> {};

// A hostile card first fills the runs that an action keeps apart, and then raises recoveries over and over: the honest
// answer to each recovery runs for the hostile card all the same, and the hostile card is silenced, never the honest
// one; whether it filled them with many clones of one standby effect that each raise an event, with as many distinct
// functions that each do, or with as many distinct answers to one event of its own.
TEST_P(ARaiserAfterTheRunsAreFilled, IsSilencedAndNotTheHonestAnswer) {
  Field(0, Monster(101).With(GetParam().script + AtStandby("for i = 1, 1e6 do Duel.Recover(0, 1, WHY_EFFECT) end")));
  Field(0, Monster(102).With(AtStandby("Duel.Recover(1, 1, WHY_EFFECT)  Note('honest')") + OnRecover(kHonestAnswer)));
  Start();
  EXPECT_THAT(TakeScriptErrors(),
              AllOf(Contains(AllOf(StartsWith("c101: "), HasSubstr(kNoMore))), Each(StartsWith("c101: "))));
  ExpectTheHonestCardInThisTurnAndTheNext();
}

// An effect, and as many clones of it as make seventeen thousand, each given a function of its own, compiled at once,
// that calls `call` with its arguments.
std::string WithDistinctFunctions(const std::string& effect, const std::string& call) {
  return "local each = {}  for i = 1, 17000 do each[i] = 'function(...) " + call +
         "(...) end' end  local functions = load('return {' .. table.concat(each, ',') .. '}')()\n"
         "local first = " +
         effect +
         "for i = 2, 17000 do local clone = first:Clone()  clone:SetOperation(functions[i])  c:RegisterEffect(clone) "
         "end\n";
}

const std::string kClonesOfOneRaiser =
    "local filler = " + AtStandby(kCustomEvent) + "for i = 2, 17000 do c:RegisterEffect(filler:Clone()) end\n";
const std::string kDistinctRaisers =
    "RaiseOnce = function(e) Duel.RaiseEvent(e:GetHandler(), EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end\n" +
    WithDistinctFunctions(AtStandby(kCustomEvent), "RaiseOnce");
const std::string kDistinctAnswers = "Ignore = function() end\n" + AtStandby(kCustomEvent) +
                                     WithDistinctFunctions(
                                         "Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CUSTOM_BASE, range = "
                                         "ZONE_MONSTER, operation = Ignore})\n",
                                         "Ignore");

INSTANTIATE_TEST_SUITE_P(Fillers, ARaiserAfterTheRunsAreFilled,
                         ::testing::Values(Filler{"ClonesOfOneRaiser", kClonesOfOneRaiser.c_str()},
                                           Filler{"DistinctRaisers", kDistinctRaisers.c_str()},
                                           Filler{"DistinctAnswers", kDistinctAnswers.c_str()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantor
