// The effects, counters and ties that a card carries, and what ends them.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using CardEffects = DuelTest;

// The count of 2 falls only at the end of the owner's turns. The first end leaves one to go, the
// opponent's end leaves the count alone, and the owner's second end removes the bonus: 1001, 1001,
// then 1000.
TEST_F(CardEffects, APhaseResetCountsOnlyTheTurnsItNames) {
  Field(0, Monster(101));
  Resolve(
      "Add(Find(101), {code = EFC_UPDATE_ATTACK, value = 1, reset = {RSTF_AT_PHASE | RSTF_OWN_TURNS | STEP_END, 2}})");
  for (const char* attack : {"1001", "1001", "1000"}) {
    EndTurn();
    EXPECT_EQ(Eval("Find(101):GetAttack()"), attack);
  }
}

// Both bonuses carry the same reset flags and differ only in their owner. The +1 that 101 gave
// itself ends when it is disabled, while the +20 owned by 102 stays. The two counters of kind 5,
// which rest on the permit, go as well, but the one of kind 0x1005 remains.
TEST_F(CardEffects, DisablingEndsWhatACardGaveItselfAndItsPermittedCounters) {
  Field(0, Monster(101).With("c:EnableCounterPermit(5)"));
  Field(0, Monster(102));
  Resolve(R"(local c = Find(101)
             local own = Add(c, {code = EFC_UPDATE_ATTACK, value = 1, reset = RSTF_KIND_EVENT | RSTF_DISABLE})
             local given = Effect.CreateEffect(Find(102))
             given:SetType(EFT_OWN_CARD)
             given:SetCode(EFC_UPDATE_ATTACK)
             given:SetValue(20)
             given:SetReset(RSTF_KIND_EVENT | RSTF_DISABLE)
             c:RegisterEffect(given)
             c:AddCounter(5, 2)
             c:AddCounter(0x1005, 1))");
  // The disabling lasts only until the end step, so the check after the turn finds 101 enabled
  // again. What it lost does not return: 1000 + 20 = 1020, without the 1.
  Resolve("Add(0, {code = EFC_DISABLE, target_range = {ZONE_MONSTER, 0}, reset = RSTF_AT_PHASE | STEP_END})");
  EndTurn();
  EXPECT_THAT(TakeEvents({DMSG_COUNTER_REMOVED}), ElementsAre("COUNTER_REMOVED 5 0:monster:0 2"));
  EXPECT_EQ(Eval("Find(101):IsDisabled(), Find(101):GetAttack(), Find(101):GetCounter(0x1005)"), "false 1020 1");
}

// The card refuses effects whose label is 1. The bonus of 1 is refused, the 20 has label 0 and
// applies, and the 300 has label 1 but pierces: 1000 + 20 + 300 = 1320. The amounts use different
// digits, so a wrong sum shows which bonus was misjudged.
TEST_F(CardEffects, ImmunityStopsAreaEffectsThatDoNotPierceIt) {
  Field(0, Monster(101).With("Add(c, {code = EFC_IMMUNE, value = function(_, e) return e:GetLabel() == 1 end})"));
  RunLua(R"(local function Boost(value, label, property)
              Add(1, {code = EFC_UPDATE_ATTACK, value = value, label = label, property = property,
                      target_range = {0, ZONE_MONSTER}})
            end
            Boost(1, 1, 0)  Boost(20, 0, 0)  Boost(300, 1, EFP_PIERCES_IMMUNITY))");
  EXPECT_EQ(Eval("Find(101):GetAttack()"), "1320");
}

// Kind 6 has no permit and is refused. Two of kind 5 fit under the limit of 3, but five more would
// make 7, so that call adds none. With the last argument true the same call adds as many as fit,
// here 1.
TEST_F(CardEffects, CountersNeedAPermitAndStopAtTheLimit) {
  Field(0, Monster(101).With("c:EnableCounterPermit(5)  c:SetCounterLimit(5, 3)"));
  // Ending the permit at the close of the script also takes off all 3 counters, which is why a
  // single removal follows the two additions.
  Resolve(R"(local c = Find(101)
             Note(c:AddCounter(6, 1), c:AddCounter(5, 2), c:AddCounter(5, 5), c:AddCounter(5, 5, true))
             c:ResetEffect(EFC_COUNTER_PERMIT_BASE + 5, RSTF_KIND_CODE))");
  EXPECT_THAT(debug_texts, ElementsAre("false true false true"));
  EXPECT_THAT(
      TakeEvents({DMSG_COUNTER_ADDED, DMSG_COUNTER_REMOVED}),
      ElementsAre("COUNTER_ADDED 5 0:monster:0 2", "COUNTER_ADDED 5 0:monster:0 1", "COUNTER_REMOVED 5 0:monster:0 3"));
}

// A newer limit whose value raises an error lifts none: the older one still holds.
TEST_F(CardEffects, ACounterLimitWhoseValueErrsLeavesTheOlderOneToHold) {
  Field(0, Monster(101).With("c:EnableCounterPermit(5)  c:SetCounterLimit(5, 3)"));
  // Five counters exceed the older limit of 3, so the answer is false. Had the failed value lifted
  // the limit, the permit alone would have let all five on and the answer would be true.
  Resolve(
      "Add(Find(101), {code = EFC_COUNTER_LIMIT_BASE + 5, value = function() error('no answer') end}) "
      "Note(Find(101):AddCounter(5, 5))");
  EXPECT_THAT(debug_texts, ElementsAre("false"));
  // The limit may be asked for more than once, so the check fixes what each logged error says and
  // not how many there are.
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(HasSubstr("no answer"))));
}

// Copying its own code gives 101 nothing and answers -1. From 102 it takes the +1 but not the +20,
// which is marked as never copied, so its attack is 1001; with the copy it also counts as an
// effect monster.
TEST_F(CardEffects, ACopyLastsUntilItsIdIsReset) {
  Field(0, Monster(101));
  Define(Monster(102).With(R"(Add(c, {code = EFC_UPDATE_ATTACK, value = 1})
                              Add(c, {code = EFC_UPDATE_ATTACK, value = 20, property = EFP_NEVER_COPIED}))"));
  // Both c and copy are Lua globals, because the later calls need the same card and the id that
  // the copy returned.
  Resolve("c = Find(101)  Note(c:CopyEffect(101, 0))  copy = c:CopyEffect(102, RSTF_KIND_EVENT | RSTF_STANDARD)");
  EXPECT_THAT(debug_texts, ElementsAre("-1"));
  EXPECT_EQ(Eval("c:GetAttack(), c:IsType(CTYPE_EFFECT)"), "1001 true");
  // With the copy kind the first argument is the id of a copy, not an effect code. All that came
  // with that copy ends together.
  Resolve("c:ResetEffect(copy, RSTF_KIND_COPY)");
  EXPECT_EQ(Eval("c:GetAttack()"), "1000");
}

// While replaced, the card's own +1 is silent and the two borrowed bonuses give 1000 + 20 + 300 =
// 1320. After the end step its own effect must return a single time: 1001, where a second
// registration would give 1002.
TEST_F(CardEffects, ReplacedEffectsComeBackOnce) {
  Field(0, Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = 1})"));
  Define(
      Monster(102).With("for _, value in ipairs({20, 300}) do Add(c, {code = EFC_UPDATE_ATTACK, value = value}) end"));
  Resolve("Find(101):ReplaceEffect(102, RSTF_AT_PHASE | RSTF_EVERY_TURN | STEP_END, 1)");
  EXPECT_EQ(Eval("Find(101):GetAttack()"), "1320");
  EndTurn();
  EXPECT_EQ(Eval("Find(101):GetAttack()"), "1001");
}

// Both cards carry the same two redirects, with the one to the hand registered last, so age does
// not decide. Removal outranks the hand for 101. 102 cannot be removed, so the next redirect
// applies and it goes to the hand instead of the graveyard.
TEST_F(CardEffects, OfSeveralRedirectsTheFarthestPermittedWins) {
  const char* redirects = R"(Add(c, {code = EFC_LEAVE_FIELD_REDIRECT, value = ZONE_REMOVED})
                             Add(c, {code = EFC_LEAVE_FIELD_REDIRECT, value = ZONE_HAND}))";
  Field(0, Monster(101).With(redirects));
  Field(0, Monster(102).With(redirects).With("Add(c, {code = EFC_CANNOT_REMOVE})"));
  Resolve("Duel.Destroy(All(101, 102), WHY_EFFECT)");
  EXPECT_THAT(CardsIn(0, ZONE_REMOVED), ElementsAre(101));
  EXPECT_THAT(CardsIn(0, ZONE_HAND), ElementsAre(102));
}

using Overlays = DuelTest;

// The holder is on the other player's side, so the materials change sides as they are attached.
// They take places 0 and 1 in the order of the group, and only then does the equip card, having
// lost its monster, go to the graveyard.
TEST_F(Overlays, AMaterialActsForItsHolderAndLosesItsEquips) {
  Field(1, Monster(101), FACE_UP_ATTACK, 2);
  Field(0, Monster(102).With("Add(c, {type = EFT_AS_MATERIAL, code = EFC_UPDATE_ATTACK, value = 1})"));
  Put(0, Monster(103), ZONE_GRAVE);
  Backrow(0, Spell(104).Type(CTYPE_EQUIP).With("Add(c, {code = EFC_EQUIP_LIMIT, value = 1})"), FACE_UP);
  RunLua("Debug.PreEquip(Find(104), Find(102))");
  Resolve("Duel.Overlay(Find(101), All(102, 103))");
  EXPECT_THAT(TakeEvents({DMSG_MOVE}),
              ElementsAre("MOVE 102 0:monster:0:1 1:overlay:2:0 0x200008",
                          "MOVE 103 0:grave:0:1 1:overlay:2:1 0x200008", "MOVE 104 0:spell:0:5 0:grave:0:5 0x601"));
  // The +1 is registered on 102 with the material type, yet it is the holder's attack that rises,
  // from 1000 to 1001.
  EXPECT_EQ(Eval("Find(101):GetAttack()"), "1001");
  Resolve("Duel.SendtoGrave(Find(102), WHY_EFFECT)");
  // When 102 leaves, its bonus goes with it and 103 moves down from place 1 to place 0, so the
  // places stay without a gap.
  EXPECT_EQ(Eval("Find(101):GetAttack(), Find(103):GetSequence()"), "1000 0");
}

// 102 lies face up under 103 and 104. Attaching those two uncovers it, and the event must name 102
// as the new top card. The shuffle check is turned off first, so that the deck keeps its order
// while the cards are taken.
TEST_F(Overlays, TakingTheDeckTopShowsTheFaceUpCardBelow) {
  Field(0, Monster(101));
  for (const uint32_t code : {102, 103, 104}) Deck(0, Monster(code));
  Resolve(R"(Duel.EnableGlobalFlag(GFLAG_DECK_REVERSAL)
             Find(102):ReverseInDeck()
             Duel.DisableShuffleCheck()
             Duel.Overlay(Find(101), All(103, 104)))");
  EXPECT_THAT(TakeEvents({DMSG_DECK_TOP}), ElementsAre("DECK_TOP 0 2 102^"));
}

// Shared by the tests that ask what may be activated, and when. Its helper serves those where many
// permits compete for one trap.
class Activation : public DuelTest {
 protected:
  // Activates the trap 102 through its honest permit, the option of description 9, wherever the prompt lists it.
  void ActivateWithTheHonestPermit() {
    Activate(102);
    // The helper looks for the description and not for a fixed place, since how many other permits
    // come before it differs from test to test.
    const std::vector<uint32_t> listed = Await(DMSG_PROMPT_OPTION).options;
    const auto honest = std::ranges::find(listed, 9u);
    // A failed assertion leaves only this helper, not the test that called it. It also keeps the
    // end of the list from being used as a choice.
    ASSERT_NE(honest, listed.end());
    // Earlier events are dropped here, so that the one hint expected below can only come from the
    // option chosen next.
    TakeTranscript();
    // The answer is an index into the list, not the description: for a list 7, 7, 9 the choice is
    // 2.
    ChooseOption(static_cast<int>(honest - listed.begin()));
    EXPECT_THAT(TakeEvents({DMSG_HINT}), ElementsAre("HINT 4 0 9"));
  }
};

// From the hand only 102 is offered, since the permit of 103 concerns the turn it is set. Once
// set, 103 is offered too, its permit being marked to work face down. 101 has no permit and is
// offered in neither place.
TEST_F(Activation, TrapsNeedAPermitFromTheHandAndInTheTurnTheyAreSet) {
  Hand(0, Trap(101).Does(""));
  Hand(0, Trap(102).Does("").With("Add(c, {code = EFC_TRAP_FROM_HAND})"));
  Hand(0, Trap(103).Does("").With("Add(c, {code = EFC_TRAP_IN_SET_TURN, property = EFP_FACEDOWN_TOO})"));
  EXPECT_THAT(Offered(MAIN_COMMAND_ACTIVATE), ElementsAre(102));
  SetSpellTrap(101);
  SetSpellTrap(103);
  EXPECT_THAT(Offered(MAIN_COMMAND_ACTIVATE), UnorderedElementsAre(102, 103));
}

// A hostile card's permits by the hundred, which reach every hand and come first, still let the player choose the
// honest card's own, and use it.
TEST_F(Activation, AHoardOfPermitsLeavesTheHonestOneToChoose) {
  // The original and its 300 clones make 301 permits, and the range of both hands lets them reach
  // the trap of player 0.
  Field(1, Monster(101).With("local e = Add(c, {type = EFT_AREA, range = ZONE_MONSTER, code = EFC_TRAP_FROM_HAND, "
                             "target_range = {ZONE_HAND, ZONE_HAND}, description = 7})  "
                             "for i = 1, 300 do c:RegisterEffect(e:Clone()) end"));
  Hand(0, Trap(102).Does("").With("Add(c, {code = EFC_TRAP_FROM_HAND, description = 9})"));
  Activate(102);
  Await(DMSG_PROMPT_OPTION);
  const std::vector<std::string> prompts = TakeEvents({DMSG_PROMPT_OPTION});
  ASSERT_THAT(prompts, ElementsAre(::testing::EndsWith(" 7, 9]")));
  // The honest option is last, so its index equals the number of commas in the printed prompt: 7,
  // 7, 9 has two commas and the 9 stands at index 2.
  ChooseOption(static_cast<int>(std::ranges::count(prompts[0], ',')));
  EXPECT_THAT(TakeEvents({DMSG_HINT}), ElementsAre("HINT 4 0 9"));
}

// Seventeen hostile cards in the graveyard, each with as many permits as a card may have listed, come before the
// honest card's own, which the prompt still lists and lets the player use: more permits than a prompt can list are
// ordered by their place among their card's, so that each card's first ones come first.
TEST_F(Activation, PermitsOfManyHostileCardsLeaveTheHonestOneToChoose) {
  // Each card registers one permit and 15 clones, 16 in all. Seventeen cards make 272, and the
  // honest one is the 273rd.
  for (uint32_t code = 201; code <= 217; ++code) {
    Put(1,
        Monster(code).With("local e = Add(c, {type = EFT_AREA, range = ZONE_GRAVE, code = EFC_TRAP_FROM_HAND, "
                           "target_range = {ZONE_HAND, ZONE_HAND}, description = 7})  "
                           "for i = 2, 16 do c:RegisterEffect(e:Clone()) end"),
        ZONE_GRAVE);
  }
  Hand(0, Trap(102).Does("").With("Add(c, {code = EFC_TRAP_FROM_HAND, description = 9})"));
  ActivateWithTheHonestPermit();
}

// More hostile cards of their own scripts than a prompt lists in the graveyard, each with one permit, come before the
// honest permit: past what a prompt lists, at each place among their cards' the activated card's own permits come
// first, then those of its player's cards, so that the prompt still lists the honest one and lets the player use it.
struct HonestPermit {
  // Also the suffix of the test's name, so it must be unique and keep to letters, digits and
  // underscores, as googletest demands.
  const char* name;
  // Its code has to be 102, the one that the shared helper activates.
  TestCard trap;
  std::optional<TestCard> giver;  // of the player's, on the field
};

// Googletest finds this by its signature and prints the name for a failing case, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const HonestPermit& permit, std::ostream* out) { *out << permit.name; }

// The fixture already is a test class, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class PermitsOfMoreScriptsThanAPromptLists : public Activation, public ::testing::WithParamInterface<HonestPermit> {};

TEST_P(PermitsOfMoreScriptsThanAPromptLists, LeaveTheHonestOneToChoose) {
  // The 270 codes differ, so each card has a script of its own, with its one permit in first
  // place. Order within a card therefore cannot put the honest permit ahead; whose card gives it
  // has to.
  for (uint32_t code = 201; code <= 470; ++code) {
    Put(1,
        Monster(code).With("Add(c, {type = EFT_AREA, range = ZONE_GRAVE, code = EFC_TRAP_FROM_HAND, "
                           "target_range = {ZONE_HAND, ZONE_HAND}, description = 7})"),
        ZONE_GRAVE);
  }
  if (GetParam().giver) Field(0, *GetParam().giver);
  Hand(0, GetParam().trap);
  ActivateWithTheHonestPermit();
}

// The permit comes from the trap itself in one case and from 103 on its player's field in the
// other, where it reaches only that player's hand. Both use description 9, which the helper
// searches for.
INSTANTIATE_TEST_SUITE_P(
    , PermitsOfMoreScriptsThanAPromptLists,
    ::testing::Values(HonestPermit{"TheCardsOwn",
                                   Trap(102).Does("").With("Add(c, {code = EFC_TRAP_FROM_HAND, description = 9})"),
                                   std::nullopt},
                      HonestPermit{"OfItsPlayersCard", Trap(102).Does(""),
                                   Monster(103).With("Add(c, {type = EFT_AREA, range = ZONE_MONSTER, "
                                                     "code = EFC_TRAP_FROM_HAND, target_range = {ZONE_HAND, 0}, "
                                                     "description = 9})")}),
    [](const auto& info) { return std::string(info.param.name); });

// A normal spell cannot answer, so 102 is missing from the first offer while all three traps may
// reply to 101. Once the counter trap 104 is the last link, the normal trap 103 is too slow and
// only the other counter trap remains.
TEST_F(Activation, OnlyAnEffectAsFastAsTheLastLinkMayAnswer) {
  Hand(0, Spell(101).Does(""));
  Backrow(1, Spell(102).Does(""));
  Backrow(1, Trap(103).Does(""));
  Backrow(1, Trap(104).Type(CTYPE_COUNTER).Does(""));
  Backrow(1, Trap(105).Type(CTYPE_COUNTER).Does(""));
  Activate(101);
  EXPECT_THAT(Offered(), UnorderedElementsAre(103, 104, 105));
  Chain(104);
  EXPECT_THAT(Offered(), ElementsAre(105));
}

// Using 101 also spends 102, which shares the code 77. 103 and 104 count for each card, so 104
// stays usable after 103. Two turn ends bring the player's next turn, when all return but 105,
// whose limit is for the whole duel.
TEST_F(Activation, ACountLimitIsSharedByItsCodeAndReturnsNextTurn) {
  const auto limited = [](uint32_t code, const std::string& limit) {
    return Monster(code).With("Add(c, {type = EFT_IGNITION, range = ZONE_MONSTER, count_limit = " + limit + "})");
  };
  Field(0, limited(101, "{1, 77}"));
  Field(0, limited(102, "{1, 77}"));
  Field(0, limited(103, "{1, COUNT_PER_CARD}"));
  Field(0, limited(104, "{1, COUNT_PER_CARD}"));
  Field(0, limited(105, "{1, 78 | COUNT_PER_DUEL}"));
  for (const uint32_t code : {101, 103, 105}) Activate(code);
  EXPECT_THAT(Offered(MAIN_COMMAND_ACTIVATE), ElementsAre(104));
  EndTurn();
  EndTurn();
  EXPECT_THAT(Offered(MAIN_COMMAND_ACTIVATE), ElementsAre(101, 102, 103, 104));
}

// Each card but 103 meets one refusal: the condition of 101, the cost of 102, the ban on label 1
// for 104. 105 has label 0, so it is being face down that holds it back, not the ban. 103 passes
// only if its target is asked with the cost marked as checked.
TEST_F(Activation, EachScriptAndEachBanCanRefuse) {
  const auto with = [](uint32_t code, const std::string& setting) {
    return Monster(code).With("Add(c, {type = EFT_IGNITION, range = ZONE_MONSTER, " + setting + "})");
  };
  Field(0, with(101, "condition = function() return false end"));
  Field(0, with(102, "cost = function() return false end"));
  Field(0, with(103, "target = function(e) return e:IsCostChecked() end"));
  Field(0, with(104, "label = 1"));
  Field(0, with(105, "label = 0"), FACE_DOWN_DEFENSE);
  RunLua(R"(Add(0, {code = EFC_CANNOT_ACTIVATE, property = EFP_TARGETS_PLAYERS, target_range = {1, 0},
                    value = function(_, e) return e:GetLabel() == 1 end}))");
  EXPECT_THAT(Offered(MAIN_COMMAND_ACTIVATE), ElementsAre(103));
}

}  // namespace
}  // namespace vantor
