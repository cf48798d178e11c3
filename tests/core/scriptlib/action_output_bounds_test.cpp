// What the core does on a script's behalf is bounded too: the messages an action writes, the events it raises, the
// cards a duel holds, and the moves and walks over them. A script that leans on one fails as a script error, and the
// duel goes on to the next prompt.
#include <ostream>
#include <string>
#include <utility>

#include "core/objects/duel.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using ::testing::AnyOf;
using ::testing::Each;
using ActionOutputBounds = DuelTest;

// The bounds of a call and of an action say alike what was too much.
constexpr char kWroteTooMuch[] = "wrote more than the screens can show";
constexpr char kActionOutputRefused[] = " more ";
constexpr char kTooLong[] = "ran too long";
constexpr char kTooManyCards[] = "A duel holds at most";
// Past a bound, a call is refused before it writes, but the call that crossed it, and the core's own messages and
// events around the refused calls, still come.
constexpr int64_t kOneCallsMessages = 128;
constexpr int64_t kOneCallsBytes = 2048;

// A pile as large as a duel may hold, less room for the decks and the field's own card.
constexpr char kFullBanishment[] = R"(
  local function Banished(count)
    local g = Group.CreateGroup()
    for i = 1, count do g:AddCard(Debug.AddCard(101, 0, 0, ZONE_BANISHED, 0, FACE_UP)) end
    g:KeepAlive()
    return g
  end
  pile = pile or Banished(4900)
)";

// Sixty effects of one standby phase, each running the same loop: one action.
std::string StandbyRunaways(const std::string& loop) {
  return "for i = 1, 60 do Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, "
         "range = ZONE_MONSTER, operation = function() " +
         loop + " end}) end";
}

struct Runaway {
  const char* lua;
  const char* error;
};

std::ostream& operator<<(std::ostream& out, const Runaway& runaway) { return out << runaway.lua; }

class EndlessWriters : public DuelTest, public ::testing::WithParamInterface<Runaway> {};

TEST_P(EndlessWriters, FailWithinTheActionsBoundAndTheDuelGoesOn) {
  Field(0, Monster(101));
  Resolve(GetParam().lua);
  const Texts errors = TakeScriptErrors();
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors.back(), HasSubstr(GetParam().error));
  const ActionOutput output = duel()->largest_action_output();
  EXPECT_LE(output.messages, kActionMessageCap + kOneCallsMessages);
  EXPECT_LE(output.bytes, kActionMessageByteCap + kOneCallsBytes);
  EXPECT_EQ(LifePoints(1), 8000);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EndlessWriters,
    ::testing::Values(Runaway{"local s = ('x'):rep(1024)  while true do Debug.ShowHint(s) end", kWroteTooMuch},
                      // Caught, the refusal is met again at each call, until the call's budget ends the loop.
                      Runaway{"while true do pcall(Debug.ShowHint, 'x') end", kTooLong}));

// The whole action shares the bounds: sixty effects of one phase write and raise no more than one call could, and the
// next turn comes.
class ActionsOfManyWriters : public DuelTest, public ::testing::WithParamInterface<Runaway> {};

TEST_P(ActionsOfManyWriters, StayWithinTheActionsBounds) {
  Field(0, Monster(101).With(StandbyRunaways(GetParam().lua)));
  Start();
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr(GetParam().error)));
  const ActionOutput output = duel()->largest_action_output();
  EXPECT_LE(output.messages, kActionMessageCap + kOneCallsMessages);
  EXPECT_LE(output.bytes, kActionMessageByteCap + kOneCallsBytes);
  EXPECT_LE(output.events, kActionEventCap + kOneCallsMessages);
  EndTurn();
  TakeScriptErrors();
  EXPECT_EQ(Eval("Duel.GetTurnCount()"), "2");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ActionsOfManyWriters,
    ::testing::Values(Runaway{"local s = ('x'):rep(1024)  while true do Debug.ShowHint(s) end", kWroteTooMuch},
                      // Each recovery raises events too: whichever bound comes first.
                      Runaway{"while true do Duel.Recover(0, 1, WHY_EFFECT) end", kActionOutputRefused},
                      // Events that scripts raise stay until they expire, and their cards with them (which count
                      // against the scripts' memory). A single call's budget ends the loop before its events meet a
                      // bound.
                      Runaway{"while true do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, 0) end", kTooLong}));

class CardHoards : public DuelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CardHoards, StopAtTheDuelsBound) {
  Field(0, Monster(101));
  Resolve(GetParam());
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr(kTooManyCards)));
  EXPECT_EQ(duel()->cards.size(), kDuelCardCap);
  EXPECT_EQ(LifePoints(1), 8000);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CardHoards,
    ::testing::Values("while true do Debug.AddCard(101, 0, 0, ZONE_BANISHED, 0, FACE_UP) end",
                      "while true do Duel.SendtoDeck(Duel.CreateToken(tp, 101), nil, 0, WHY_EFFECT) end"));

// Moves of the largest piles that a duel may hold, over and over, end by a bound, never by the clock.
class MovesOfLargePiles : public DuelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MovesOfLargePiles, EndByABound) {
  Field(0, Monster(101));
  Resolve(kFullBanishment + std::string(GetParam()));
  // The moves write and raise as much as they cost: whichever bound comes first.
  EXPECT_THAT(TakeScriptErrors(), Contains(AnyOf(HasSubstr(kTooLong), HasSubstr(kActionOutputRefused))));
  EXPECT_FALSE(duel()->script_host.budget.stopped());
  EXPECT_EQ(LifePoints(1), 8000);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, MovesOfLargePiles,
    ::testing::Values(
        "while true do Duel.SendtoDeck(pile, nil, 0, WHY_EFFECT)  Duel.Remove(pile, FACE_UP, WHY_EFFECT) end",
        "local xyz = Find(101)  while true do Duel.Overlay(xyz, pile)  Duel.Remove(pile, FACE_UP, WHY_EFFECT) end",
        "local xyz = Find(101)  while true do Duel.CheckXyzMaterial(xyz, nil, 4, 2, 2, pile) end"));

// A long list of extra arguments costs its length wherever the core goes through it again: a filter is handed a copy
// for every card, and a declaration looks each level up in the levels left out.
constexpr char kLongArgumentList[] = "local long = {}  for i = 1, 100000 do long[i] = i end ";

TEST_F(ActionOutputBounds, AFilterWithALongListOfArgumentsPaysForEveryCopy) {
  Field(0, Monster(101));
  Resolve(kFullBanishment + std::string(kLongArgumentList) +
          "local all = function() return true end  while true do pile:Filter(all, nil, table.unpack(long)) end");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
  EXPECT_FALSE(duel()->script_host.budget.stopped());
}

TEST_F(ActionOutputBounds, ADeclarationLeavingOutALongListOfLevelsIsAskedAtOnce) {
  Field(0, Monster(101));
  Resolve(kLongArgumentList + std::string("Duel.AnnounceLevel(tp, 1, 2000000, table.unpack(long))"));
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_EQ(Asked().type, DMSG_PROMPT_NUMBER);
}

// A script's string of megabytes, handed over at every call: the core looks at no more of it than it keeps, and reads
// no number out of it, so that the loop ends by its budget and not by the clock.
class LongStrings : public DuelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LongStrings, CostOnlyWhatIsKept) {
  Field(0, Monster(101));
  Resolve(std::string("local s = ('x'):rep(16 * 1024 * 1024)  ") + GetParam());
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr(kTooLong)));
  EXPECT_FALSE(duel()->script_host.budget.stopped());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, LongStrings,
    ::testing::Values("while true do Debug.Message(s) end", "while true do pcall(Debug.SetAIName, s) end",
                      "while true do pcall(Duel.GetLP, s) end",
                      "local f = function() return s end  while true do Group.FromCards(Find(101)):GetSum(f) end"));

// A filter that fails for every card of a large group unwinds the interpreter for each: that is charged, and a loop of
// such walks ends by its budget.
TEST_F(ActionOutputBounds, AFilterThatFailsForEveryCardPaysForEachFailure) {
  Field(0, Monster(101));
  Resolve(kFullBanishment + std::string("local f = function() return nil + 1 end  while true do pile:GetSum(f) end"));
  const Texts errors = TakeScriptErrors();
  ASSERT_FALSE(errors.empty());
  EXPECT_THAT(errors.back(), HasSubstr(kTooLong));
  EXPECT_FALSE(duel()->script_host.budget.stopped());
}

// A step through a group costs what a step does, not what a walk through the whole group would.
TEST_F(ActionOutputBounds, AStepThroughAGroupCostsAStep) {
  Field(0, Monster(101));
  Resolve(std::string(kFullBanishment) + R"(
    local seen = 0
    for round = 1, 10 do
      local c = pile:GetFirst()
      while c do seen = seen + 1  c = pile:GetNext() end
    end
    Note(seen, #pile))");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre("49000 4900"));
}

// The host asks about the cards at moments of its own, which a replay does not: what a script writes meanwhile is no
// part of the action's count, so that the duel refuses its own scripts at the same point in both.
TEST_F(ActionOutputBounds, TheHostsQuestionsLeaveTheActionsCountAlone) {
  Field(0,
        Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() Debug.ShowHint('x') return 0 end})"));
  Start();
  const ActionOutput before = duel()->action_output();
  for (int question = 0; question < 100; ++question) CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  const ActionOutput after = duel()->action_output();
  EXPECT_EQ(after.messages, before.messages);
  EXPECT_EQ(after.bytes, before.bytes);
  // Writing a hint changes what the players are shown, so the host's question refuses it as well.
  EXPECT_THAT(TakeScriptErrors(), Each(HasSubstr("cannot change while the host asks")));
}

// Laying out a puzzle is part of the duel's course too.
TEST_F(ActionOutputBounds, APuzzleThatWritesWithoutEndFailsAsItLoads) {
  DefineScript("./single/endless.lua", "local s = ('x'):rep(1024)  while true do Debug.ShowHint(s) end");
  CoreLoadScript(duel(), "./single/endless.lua");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kWroteTooMuch)));
  EXPECT_LE(duel()->message_buffer.size(), kActionMessageByteCap + kOneCallsBytes);
}

}  // namespace
}  // namespace vantor
