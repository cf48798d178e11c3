// Building chains from activations and triggers, and resolving them.
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Chains = DuelTest;

// A monster that notes its code when its trigger on a normal summon resolves.
TestCard Watcher(uint32_t code, const std::string& type) {
  return Monster(code).With("Add(c, {type = EFT_AREA | " + type + R"(, code = EVC_SUMMON_SUCCESS, range = ZONE_MONSTER,
                             operation = function() Note(c:GetCode()) end}))");
}

TEST_F(Chains, ResolveBackwardsAndSkipANegatedLink) {
  Hand(0, Spell(101).Does("Note('first')"));
  Backrow(1, Trap(102).With(R"(Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_CHAINING,
                                       operation = function() Note('second') end}))"));
  Backrow(0, Trap(103).With(R"(Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_CHAINING,
                                       operation = function() Note('third') Duel.NegateActivation(2) end}))"));
  Start();
  TakeEvents();
  Activate(101);
  Chain(102);
  Chain(103);
  EXPECT_THAT(debug_texts, ElementsAre("third", "first"));
  EXPECT_THAT(TakeEvents(),
              ElementsAre(HasSubstr("MOVE 101 0:hand"), HasSubstr("CHAIN_ADDING 101"), "CHAIN_ADDED 1",
                          HasSubstr("POSITION_CHANGE 102"), HasSubstr("CHAIN_ADDING 102"), "CHAIN_ADDED 2",
                          HasSubstr("POSITION_CHANGE 103"), HasSubstr("CHAIN_ADDING 103"), "CHAIN_ADDED 3",
                          "CHAIN_RESOLVING 3", "ACTIVATION_NEGATED 2", "CHAIN_RESOLVED 3", "CHAIN_RESOLVING 2",
                          "CHAIN_RESOLVING 1", "CHAIN_RESOLVED 1", HasSubstr(":grave:"), HasSubstr(":grave:"),
                          HasSubstr(":grave:"), "CHAIN_FINISHED"));
  EXPECT_THAT(Graveyard(0), UnorderedElementsAre(101, 103));
  EXPECT_THAT(Graveyard(1), ElementsAre(102));
}

// A spell whose cost puts an effect on its player that is bound to the activation.
TestCard BindingSpell(uint32_t code, uint32_t bound) {
  return Spell(code).With(R"(Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_FREE_CHAIN, operation = function() end,
      cost = function(e, tp, eg, ep, ev, re, r, rp, chk)
        if chk == 0 then return true end
        Add(tp, {code = )" +
                          std::to_string(bound) +
                          R"(, property = EFP_CREATOR_BOUND | EFP_TARGETS_PLAYERS, target_range = {1, 0}})
      end}))");
}

// Of two spells that bind an effect to their activation, the one that resolves keeps its effect, and the one whose
// activation is negated takes its effect with it.
TEST_F(Chains, ANegatedActivationTakesTheEffectsBoundToItWithIt) {
  Hand(0, BindingSpell(101, 501));
  Hand(0, BindingSpell(103, 503));
  Backrow(1, Trap(102).With(R"(Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_CHAINING,
                                       operation = function() Duel.NegateActivation(1) end}))"));
  Start();
  Activate(101);
  PassAll();
  Activate(103);
  Chain(102);
  PassAll();
  EXPECT_EQ(Eval("Duel.IsPlayerAffectedByEffect(0, 501) ~= nil, Duel.IsPlayerAffectedByEffect(0, 503) ~= nil"),
            "true false");
}

TEST_F(Chains, ForcedTriggersComeBeforeOptionalOnesAndTheTurnPlayersFirst) {
  Field(1, Watcher(104, "EFT_TRIGGER_OPTIONAL"));
  Field(0, Watcher(103, "EFT_TRIGGER_OPTIONAL"));
  Field(1, Watcher(102, "EFT_TRIGGER_FORCED"));
  Field(0, Watcher(101, "EFT_TRIGGER_FORCED"));
  Hand(0, Monster(105));
  Start();
  TakeEvents();
  Summon(105);
  Chain(103);
  Chain(104);
  EXPECT_THAT(
      TakeEvents(),
      ElementsAre(HasSubstr("MOVE 105"), HasSubstr("SUMMONING 105"), "SUMMONED", HasSubstr("CHAIN_ADDING 101"),
                  "CHAIN_ADDED 1", HasSubstr("CHAIN_ADDING 102"), "CHAIN_ADDED 2", HasSubstr("CHAIN_ADDING 103"),
                  "CHAIN_ADDED 3", HasSubstr("CHAIN_ADDING 104"), "CHAIN_ADDED 4", "CHAIN_RESOLVING 4",
                  "CHAIN_RESOLVED 4", "CHAIN_RESOLVING 3", "CHAIN_RESOLVED 3", "CHAIN_RESOLVING 2", "CHAIN_RESOLVED 2",
                  "CHAIN_RESOLVING 1", "CHAIN_RESOLVED 1", "CHAIN_FINISHED"));
  EXPECT_THAT(debug_texts, ElementsAre("104", "103", "102", "101"));
}

TEST_F(Chains, AnOptionalTriggerMissesItsMomentUnlessItIsDelayed) {
  const std::string trigger =
      "Add(c, {type = EFT_OWN_CARD | EFT_TRIGGER_OPTIONAL, code = EVC_TO_GRAVE, "
      "operation = function() Note(c:GetCode()) end";
  Field(0, Monster(101).With(trigger + "})"));
  Field(0, Monster(102).With(trigger + ", property = EFP_DELAYED})"));
  Resolve("Duel.Destroy(All(101, 102), WHY_EFFECT) Duel.BreakEffect() Duel.Damage(1, 100, WHY_EFFECT)");
  Yes();
  EXPECT_THAT(debug_texts, ElementsAre("102"));
  EXPECT_THAT(TakeEvents({DMSG_TRIGGER_MISSED}), ElementsAre(HasSubstr(" 101")));
}

// A prompt lists 255 triggers at most. A player who passes it also gives up the triggers of the listed cards that the
// list had no room for, so that three hundred clones on one card take one pass, while another card's trigger that the
// list left out is offered after it.
TEST_F(Chains, APassGivesUpTheTriggersOfTheListedCardsThatTheListHadNoRoomFor) {
  Field(0, Monster(101).With(R"(
    local e = Add(c, {type = EFT_AREA | EFT_TRIGGER_OPTIONAL, code = EVC_SUMMON_SUCCESS, range = ZONE_MONSTER,
                      operation = function() Note('clone') end})
    for i = 2, 300 do c:RegisterEffect(e:Clone()) end)"));
  Field(0, Watcher(103, "EFT_TRIGGER_OPTIONAL"));
  Hand(0, Monster(105));
  Start();
  Summon(105);
  EXPECT_EQ(Asked().cards.size(), 255u);
  EXPECT_THAT(Asked().cards, ::testing::Each(::testing::Field(&OfferedCard::code, 101u)));
  Pass();
  EXPECT_EQ(Asked().type, DMSG_PROMPT_EFFECT_YESNO);
  Yes();
  EXPECT_THAT(debug_texts, ElementsAre("103"));
}

// Another card may give a card clones of a trigger whose text sorts before the card's own, to push that trigger out
// of the list: the pass gives up the clones, which look like what the list showed, and the card's own trigger, which
// the player never saw, is offered after it.
TEST_F(Chains, APassKeepsATriggerOfAListedCardThatLooksLikeNoneOfTheListedOnes) {
  Field(0, Monster(101).With(R"(Add(c, {type = EFT_AREA | EFT_TRIGGER_OPTIONAL, code = EVC_SUMMON_SUCCESS,
                                        range = ZONE_MONSTER, description = 5, operation = function() Note('own') end}))"));
  Field(1, Monster(201).With(R"(
    local e = Effect.CreateEffect(c)
    e:SetType(EFT_AREA | EFT_TRIGGER_OPTIONAL)
    e:SetCode(EVC_SUMMON_SUCCESS)
    e:SetRange(ZONE_MONSTER)
    e:SetOperation(function() Note('given') end)
    local target = Find(101)
    for i = 1, 300 do target:RegisterEffect(e:Clone()) end)"));
  Hand(0, Monster(105));
  Start();
  Summon(105);
  EXPECT_EQ(Asked().cards.size(), 255u);
  Pass();
  EXPECT_EQ(Asked().type, DMSG_PROMPT_EFFECT_YESNO);
  Yes();
  EXPECT_THAT(debug_texts, ElementsAre("own"));
}

TEST_F(Chains, AReplacedOperationLastsForOneLinkAlsoWhenTheEffectHasNone) {
  Field(0, Monster(101).With("Add(c, {type = EFT_IGNITION, range = ZONE_MONSTER})"));
  Backrow(1, Trap(102).Does("Duel.ChangeChainOperation(1, function() Note('replaced') end)"));
  Activate(101);
  Chain(102);
  Activate(101);
  EXPECT_THAT(debug_texts, ElementsAre("replaced"));
}

}  // namespace
}  // namespace vantor
