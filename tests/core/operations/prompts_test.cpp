// Replies come from strangers: every prompt refuses a wrong one without any other effect, and then takes a right one.
#include "core/constants/announce_ops.h"
#include "core/operations/announce_filter.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

struct PromptCase {
  const char* name;
  uint8_t type;
  const char* asks;  // Lua that raises the prompt and gives its answer; none for the prompts of the turn itself
  // Each reply breaks one rule. For two of three cards: too few, a repeat, an index past the end,
  // too many. Some would pass if numbers were cut short: 256 has a low byte of 0, the counters
  // 0xffff + 4 = 65539 come to 3 in sixteen bits, and zone 35 is zone 3 modulo 32.
  std::vector<ByteBuffer> wrong;
  // The result need not follow the order of the reply: indices {2, 0} give "101 103". Zones come
  // back as a mask, so sequences 3 and 4 give 8 + 16 = 24, and a number comes back with its index,
  // "9 1".
  ByteBuffer right;
  // Null where the test checks no note after the right reply, as for the prompts of the turn.
  const char* answer = nullptr;
};

constexpr char kScriptHelpers[] = R"(
function Three() return All(101, 102, 103) end
function Codes(cards)
  local codes = {}
  cards:ForEach(function(c) codes[#codes + 1] = c:GetCode() end)
  return table.concat(codes, ' ')
end
function SpreadCounters(tp)
  Find(101):AddCounter(COUNTER_EMBER, 2) Find(102):AddCounter(COUNTER_EMBER, 2)
  return Duel.RemoveCounter(tp, 1, 0, COUNTER_EMBER, 3, WHY_COST)
end)";

class PromptReply : public DuelTest, public ::testing::WithParamInterface<PromptCase> {
 protected:
  // Builds one board that serves every case, then brings the duel to the prompt under test. Where
  // `asks` is null nothing is resolved, and the prompt that the turn itself raises is the one
  // examined.
  void RaisePrompt() {
    place_automatically = false;
    RunLua(kScriptHelpers);
    // The levels 3, 3 and 1 decide the sum cases. Exactly 4 needs 103 and one of the others. At
    // least 5 needs 101 and 102, 3 + 3 = 6; adding 103 is refused, because the sum is reached
    // without it.
    for (const auto& [code, level] : {std::pair{101, 3}, {102, 3}, {103, 1}}) {
      Field(0, Monster(code).Level(level).With("c:EnableCounterPermit(COUNTER_EMBER)"));
    }
    Hand(0, Monster(104).Level(8));
    // Defined but placed nowhere: the card code case needs a known card that counts as another,
    // and refuses its code.
    Define(Monster(105).Alias(101));
    if (GetParam().type == DMSG_PROMPT_CHAIN) Backrow(1, Trap(201).Does(""));
    if (GetParam().type == DMSG_PROMPT_BATTLE) ToBattlePhase();
    if (GetParam().asks) Resolve(std::string("Note(") + GetParam().asks + ")");
  }

  // Joins the bytes that describe the field with those of five zones of each player, so that one
  // comparison shows whether a refused reply changed anything there.
  ByteBuffer WholePosition() {
    ByteBuffer position = CoreDescribeField(duel());
    for (const int player : {0, 1}) {
      for (const uint8_t location : {ZONE_DECK, ZONE_HAND, ZONE_MONSTER, ZONE_SPELL, ZONE_GRAVE}) {
        const ByteBuffer cards = CoreDescribeZone(duel(), player, location, ~0u, false);
        position.insert(position.end(), cards.begin(), cards.end());
      }
    }
    return position;
  }
};

TEST_P(PromptReply, WrongThenRight) {
  const PromptCase& prompt = GetParam();
  RaisePrompt();
  ASSERT_EQ(MessageName(Asked().type), MessageName(prompt.type));
  const ByteBuffer before = WholePosition();
  // Empties the transcript, so that each rejection below must be the only entry its reply adds.
  TakeTranscript();
  for (const ByteBuffer& reply : prompt.wrong) {
    SendReply(reply);
    ASSERT_THAT(TakeTranscript(), ElementsAre("REPLY_REJECTED")) << ::testing::PrintToString(reply);
    EXPECT_EQ(WholePosition(), before);
  }
  // The prompt is not raised again after the wrong replies, so this also shows that it stayed open
  // through all of them.
  Reply(prompt.right);
  if (!prompt.answer) return;
  EXPECT_THAT(debug_texts, ElementsAre(prompt.answer));
}

// Wrong for prompts that must be answered, and the right reply to the chain prompt, where passing
// is allowed.
const ByteBuffer kCancel = IntReply(kDecline);
// At 128 bytes, far longer than any selection that these prompts allow.
const ByteBuffer kHugeList(128, 0x7f);

// clang-format off
const PromptCase kPromptCases[] = {
    {"Main", DMSG_PROMPT_MAIN, nullptr,
     {CommandReply(MAIN_COMMAND_SUMMON, 1), CommandReply(MAIN_COMMAND_SUMMON, -1), CommandReply(9), kCancel,
      CommandReply(MAIN_COMMAND_SHUFFLE_HAND)},
     CommandReply(MAIN_COMMAND_TO_END, 5)},
    {"Battle", DMSG_PROMPT_BATTLE, nullptr,
     {CommandReply(BATTLE_COMMAND_ATTACK, 3), CommandReply(BATTLE_COMMAND_ACTIVATE), CommandReply(4)},
     CommandReply(BATTLE_COMMAND_ATTACK, 2)},
    {"Chain", DMSG_PROMPT_CHAIN, nullptr, {IntReply(1), IntReply(-2)}, kCancel},
    {"EffectYesNo", DMSG_PROMPT_EFFECT_YESNO, "Duel.SelectEffectYesNo(tp, Find(101))",
     {IntReply(2), kCancel}, IntReply(1), "true"},
    {"YesNo", DMSG_PROMPT_YESNO, "Duel.SelectYesNo(tp, 30)", {IntReply(256), kCancel}, IntReply(0), "false"},
    {"Option", DMSG_PROMPT_OPTION, "Duel.SelectOption(tp, 30, 31)", {IntReply(2), kCancel}, IntReply(1), "1"},
    {"Cards", DMSG_PROMPT_CARDS, "Codes(Three():Select(tp, 2, 2, nil))",
     {IndexReply({0}), IndexReply({1, 1}), IndexReply({0, 3}), IndexReply({0, 0x80}), IndexReply({0, 1, 2}), kCancel,
      kHugeList},
     IndexReply({2, 0}), "101 103"},
    {"PickUnpick", DMSG_PROMPT_PICK_UNPICK, "All(101, 102):SelectUnselect(All(103), tp, false, false, 1, 2):GetCode()",
     {IndexReply({3}), IndexReply({0, 1}), kCancel}, IndexReply({2}), "103"},
    {"Tribute", DMSG_PROMPT_TRIBUTE, "Codes(Duel.SelectTribute(tp, Find(104), 2, 2))",
     {IndexReply({0}), IndexReply({0, 0}), IndexReply({0, 1, 2}), kCancel, kHugeList}, IndexReply({1, 2}), "102 103"},
    {"Counters", DMSG_PROMPT_COUNTERS, "SpreadCounters(tp)",
     {CounterReply({3, 0}), CounterReply({2, 2}), CounterReply({0xffff, 4})}, CounterReply({2, 1}), "true"},
    {"ExactSum", DMSG_PROMPT_SUM, "Codes(Three():SelectWithSumEqual(tp, Card.GetLevel, 4, 1, 3))",
     {IndexReply({0, 1}), IndexReply({0}), IndexReply({}), kCancel, kHugeList}, IndexReply({1, 2}), "102 103"},
    {"SumAtLeast", DMSG_PROMPT_SUM, "Codes(Three():SelectWithSumGreater(tp, Card.GetLevel, 5))",
     {IndexReply({0, 1, 2}), IndexReply({0, 2}), IndexReply({0, 0})}, IndexReply({0, 1}), "101 102"},
    {"Order", DMSG_PROMPT_ORDER, "Duel.SortDecktop(tp, tp, 3)", {{0, 0, 1}, {0, 1, 3}, {0x80, 1, 2}}, {2, 0, 1}},
    {"Zone", DMSG_PROMPT_ZONE, "Duel.MoveToField(Find(104), tp, tp, ZONE_MONSTER, FACE_UP_ATTACK, true)",
     {{0, ZONE_MONSTER, 0}, {1, ZONE_MONSTER, 3}, {0, ZONE_SPELL, 3}, {0, ZONE_MONSTER, 35}, {2, ZONE_MONSTER, 3},
      {0, 0, 0}},
     {0, ZONE_MONSTER, 3}, "true"},
    {"ZonesToDisable", DMSG_PROMPT_ZONE_DISABLE, "Duel.SelectDisableField(tp, 2, ZONE_MONSTER, 0, 0)",
     {{0, ZONE_MONSTER, 3, 0, ZONE_MONSTER, 3}, {0, ZONE_MONSTER, 3, 0, 0, 0}},
     {0, ZONE_MONSTER, 3, 0, ZONE_MONSTER, 4}, "24"},
    {"Position", DMSG_PROMPT_POSITION, "Duel.SelectPosition(tp, Find(101), FACE_ATTACK)",
     {IntReply(FACE_ATTACK), IntReply(FACE_UP_DEFENSE), IntReply(0)}, IntReply(FACE_DOWN_ATTACK), "2"},
    {"Race", DMSG_PROMPT_RACE, "Duel.AnnounceRace(tp, 2, 7)", {IntReply(1), IntReply(7), IntReply(9)}, IntReply(5), "5"},
    {"Attribute", DMSG_PROMPT_ATTRIBUTE, "Duel.AnnounceAttribute(tp, 2, 4)", {IntReply(0), IntReply(6)}, IntReply(4), "4"},
    {"CardCode", DMSG_PROMPT_CARD_CODE, "Duel.AnnounceCard(tp, 101, AOP_CODE_EQ, AOP_NOT)",
     {IntReply(101), IntReply(105), IntReply(999)}, IntReply(102), "102"},
    {"Number", DMSG_PROMPT_NUMBER, "Duel.AnnounceNumber(tp, 7, 9)", {IntReply(2), kCancel}, IntReply(1), "9 1"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(, PromptReply, ::testing::ValuesIn(kPromptCases),
                         [](const auto& info) { return info.param.name; });

using Prompts = DuelTest;

// A prompt that no reply could satisfy would hold the duel for ever; the script learns of it instead.
TEST_F(Prompts, AQuestionWithoutAnAnswerIsAScriptErrorAndTheDuelGoesOn) {
  // Each call leaves nothing to choose from. The level case, for instance, offers 3 to 4 and then
  // excludes both 3 and 4.
  for (const char* asks : {"Duel.AnnounceRace(tp, 1, 0)", "Duel.AnnounceRace(tp, 1, 0x80000000)",
                           "Duel.AnnounceAttribute(tp, 0, ATTRIBUTE_ALL)", "Duel.AnnounceLevel(tp, 3, 4, 3, 4)"}) {
    SCOPED_TRACE(asks);
    Resolve(std::string("Note(") + asks + ")");
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("to declare")));
    // The error is raised while the argument of Note is worked out, so Note itself never runs.
    EXPECT_THAT(debug_texts, IsEmpty());
    EXPECT_EQ(Asked().type, DMSG_PROMPT_MAIN);
  }
}

// These have nothing to offer, and answer at once without asking anybody.
TEST_F(Prompts, AQuestionWithoutAChoiceIsNotAsked) {
  // With levels 3 and 4 the possible sums are 3, 4 and 7: none equals 6 and none reaches 8. Card
  // 102 may hold counters but has none, so removing one fails.
  Field(0, Monster(101).Level(3));
  Field(0, Monster(102).Level(4).With("c:EnableCounterPermit(COUNTER_EMBER)"));
  const std::pair<const char*, const char*> cases[] = {
      {"Duel.SelectField(tp, 1, ZONE_MONSTER, ZONE_MONSTER, ~0)", "0"},
      {"Duel.SelectDisableField(tp, 1, ZONE_MONSTER, 0, ~0)", ""},
      {"Duel.SelectPosition(tp, Find(101), 0)", "1"},
      {"Duel.RemoveCounter(tp, 1, 0, COUNTER_EMBER, 1, WHY_COST)", "false"},
      {"#All(101, 102):SelectWithSumEqual(tp, Card.GetLevel, 6, 1, 2)", "0"},
      {"#All(101, 102):SelectWithSumGreater(tp, Card.GetLevel, 8)", "0"},
  };
  for (const auto& [asks, answer] : cases) {
    SCOPED_TRACE(asks);
    Resolve(std::string("Note(") + asks + ")");
    EXPECT_THAT(TakeScriptErrors(), IsEmpty());
    // Emptied after each case, since all of them run in the same duel and would otherwise see the
    // earlier notes.
    EXPECT_THAT(std::exchange(debug_texts, {}), ElementsAre(answer));
    EXPECT_EQ(Asked().type, DMSG_PROMPT_MAIN);
  }
}

struct CardFilterCase {
  const char* name;
  // Operands come before their operator, as on a stack. In "100, CTYPE_MONSTER, AOP_HAS_TYPE,
  // AOP_ADD, AOP_CODE_EQ" the type test gives 1 for a monster, 100 + 1 makes 101, and the last
  // word compares that with the card's code.
  const char* words;    // of the filter program
  uint32_t declarable;  // a code that the prompt then takes; none where no card passes, and nothing may be asked
};

// GoogleTest finds this overload by the type of its argument and prints the name instead of the
// bytes of the struct.
void PrintTo(const CardFilterCase& filter, std::ostream* out) { *out << filter.name; }

class CardFilter : public DuelTest, public ::testing::WithParamInterface<CardFilterCase> {};

// The core cannot list every card, yet it must never refuse a filter that some card could pass.
TEST_P(CardFilter, IsAskedUnlessNoCardCanPass) {
  const CardFilterCase& filter = GetParam();
  // These four are what the filters are judged against: two plain monsters, one that counts as
  // 101, and a spell. The code 999 is left undefined.
  Define(Monster(101));
  Define(Monster(102));
  Define(Monster(105).Alias(101));
  Define(Spell(301));
  Resolve(std::string("Note(Duel.AnnounceCard(tp, ") + filter.words + "))");
  if (filter.declarable == 0) {
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("no card to declare")));
    EXPECT_THAT(debug_texts, IsEmpty());
    EXPECT_EQ(Asked().type, DMSG_PROMPT_MAIN);
    return;
  }
  // Stops here on any other prompt, so that the reply below cannot go to the wrong question.
  ASSERT_EQ(Asked().type, DMSG_PROMPT_CARD_CODE);
  Reply(IntReply(filter.declarable));
  EXPECT_THAT(debug_texts, ElementsAre(std::to_string(filter.declarable)));
}

// clang-format off
const CardFilterCase kCardFilterCases[] = {
    {"ACodeThatIsNoCard", "999, AOP_CODE_EQ", 0},
    {"ACardThatCountsAsAnother", "105, AOP_CODE_EQ", 0},
    {"TwoCodesAtOnce", "101, AOP_CODE_EQ, 102, AOP_CODE_EQ, AOP_AND", 0},
    {"NotAnyCard", "1, AOP_NOT", 0},
    {"Nothing", "nil", 0},
    {"DividedByZero", "CTYPE_MONSTER, AOP_HAS_TYPE, 1, 0, AOP_DIV, AOP_AND", 0},
    {"ACodeAndAWrongType", "101, AOP_CODE_EQ, CTYPE_SPELL, AOP_HAS_TYPE, AOP_AND", 0},
    {"AnyCard", "1", 101},
    {"AType", "CTYPE_SPELL, AOP_HAS_TYPE", 301},
    {"ACodeThatIsACard", "102, AOP_CODE_EQ", 102},
    {"EitherOfTwoCodes", "999, AOP_CODE_EQ, 101, AOP_CODE_EQ, AOP_OR", 101},
    {"AllButOneCode", "101, AOP_CODE_EQ, AOP_NOT", 102},
    {"ACodeComputed", "100, CTYPE_MONSTER, AOP_HAS_TYPE, AOP_ADD, AOP_CODE_EQ", 101},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(, CardFilter, ::testing::ValuesIn(kCardFilterCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(Prompts, ALongListIsCutAndHidesTheOrderOfTheDeck) {
  deck_filler = 300;
  Resolve("Duel.SelectMatchingCard(tp, nil, tp, ZONE_DECK, 0, 1, 200, nil)");
  // The 200 asked for are cut to 127, and the list to 255 of the 300 or more cards in the deck.
  EXPECT_EQ(Asked().max, 127);
  ASSERT_EQ(Asked().cards.size(), 255u);
  // The place told for each card is merely its index in the list, so it gives away nothing about
  // where the card really lies.
  for (size_t i = 0; i < Asked().cards.size(); ++i) ASSERT_EQ(Asked().cards[i].place.sequence, i);
}

TEST_F(Prompts, TheCoreCanAnswerForTheSecondPlayer) {
  options |= DOPT_AUTO_ANSWER_SECOND;
  Hand(1, Monster(201));
  Hand(1, Monster(202));
  // The test sends no reply for player 1. The answers that come are yes, the first option, one of
  // the two cards, and zone 2 in position 4; which card it was is left open.
  Resolve(R"(Note(Duel.SelectYesNo(1, 30), Duel.SelectOption(1, 30, 31))
             Duel.MoveToField(All(201, 202):Select(1, 1, 2, nil):GetFirst(), 1, 1, ZONE_MONSTER, FACE_UP, true))");
  EXPECT_THAT(debug_texts, ElementsAre("true 0"));
  EXPECT_THAT(TakeEvents({DMSG_MOVE}), ElementsAre(HasSubstr("1:monster:2:4")));
}

TEST_F(Prompts, ACardFilterSurvivesDividingByZero) {
  for (const auto& [divisor, declarable] : {std::pair{0u, false}, {~0u, false}, {2u, true}}) {
    // Calls the filter directly. As signed numbers, 0x80000000 divided by ~0u is the lowest
    // integer divided by -1, which overflows, so it must fail like a division by 0. Dividing by 2
    // gives a result other than 0, and the card passes.
    EXPECT_EQ(IsDeclarable(Monster(101).profile, std::array{0x80000000u, divisor, uint32_t{AOP_DIV}}), declarable);
  }
}

}  // namespace
}  // namespace vantor
