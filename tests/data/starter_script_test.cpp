// The shared scripts' summons and abilities, seen through starter cards that use them. Random duels show that the cards
// can be played; these show that they do what their texts say.
#include "tests/data/starter_cards.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

// Adds nothing to DuelTest. The name of its own groups the summoning tests, so that they can be
// run by a filter.
class StarterSummon : public DuelTest {};

TEST_F(StarterSummon, FusionOffersOnlyWhatCompletesTheRecipe) {
  for (const TestCard& card : {kKilnWelding, kKilnSentry, kCinderNewt, kMudflatHeron}) Hand(0, card);
  Field(0, kBellowsDrake);
  Extra(0, kGlazedKilnWarden);
  Activate(kKilnWelding);
  Choose({kGlazedKilnWarden});
  // The Heron is in the hand too but fits no part of the recipe. Materials come from both hand and
  // field, as the Drake shows.
  EXPECT_THAT(Offered(), UnorderedElementsAre(kKilnSentry, kCinderNewt, kBellowsDrake));
  Choose({kBellowsDrake});
  // With the Drake chosen the Newt drops out, since those two together would not complete the
  // recipe.
  EXPECT_THAT(Offered(), ElementsAre(kKilnSentry));
  Choose({kKilnSentry});
  EXPECT_THAT(Monsters(0), ElementsAre(kGlazedKilnWarden));
  EXPECT_THAT(Graveyard(0), UnorderedElementsAre(kKilnSentry, kBellowsDrake, kKilnWelding));
}

TEST_F(StarterSummon, RitualOnAFullFieldTakesItsMaterialsFromTheField) {
  for (const TestCard& card : {kRiteOfTheKiln, kPorcelainSaint, kKilnColossus}) Hand(0, card);
  // Fills each main slot, so the ritual monster has nowhere to go until a material leaves the
  // field.
  for (int i = 0; i < MAIN_SLOT_COUNT; ++i) Field(0, kCinderNewt);
  Activate(kRiteOfTheKiln);
  Choose({kPorcelainSaint});
  // The Colossus is in the hand, and giving it up would free no slot.
  EXPECT_THAT(Offered(), Not(Contains(kKilnColossus)));
  Choose({kCinderNewt, kCinderNewt});
  // Two of the five Newts paid for the Saint, which leaves three beside it.
  EXPECT_THAT(Monsters(0), ElementsAre(kPorcelainSaint, kCinderNewt, kCinderNewt, kCinderNewt));
}

TEST_F(StarterSummon, XyzMaterialsPayForASafeguard) {
  Field(0, kCinderNewt);
  Field(0, kBrineSounder);
  Field(1, kKilnColossus);
  Extra(0, kPearlMatron);
  Extra(0, kBrineDredger);
  // The Dredger waits in the same extra deck, but these two monsters cannot be its materials.
  EXPECT_THAT(Offered(MAIN_COMMAND_SPECIAL_SUMMON), ElementsAre(kPearlMatron));
  SpecialSummon(kPearlMatron);
  Choose({kCinderNewt, kBrineSounder});
  Attack(kPearlMatron, kKilnColossus);
  // Accepts the offer to save the Matron from the battle. The next choice picks the material that
  // pays for it.
  Yes();
  Choose({kCinderNewt});
  EXPECT_THAT(Monsters(0), ElementsAre(kPearlMatron));
  // Only the Newt was detached. The Sounder is still under the Matron, so it shows up neither here
  // nor among the monsters.
  EXPECT_THAT(Graveyard(0), ElementsAre(kCinderNewt));
}

TEST_F(StarterSummon, ALinkMaterialCountsAsItsRating) {
  for (const TestCard& card : {kPrismMoth, kBellowsDrake, kAlmanacReader, kKilnSentry}) Field(0, card);
  Extra(0, kOrreryEscapement);
  Extra(0, kOrreryMeridian);
  SpecialSummon(kOrreryEscapement);
  Choose({kPrismMoth, kBellowsDrake});
  // Eval gives its values as one text with a space between them. 73007 is the Almanac Reader and
  // 71002 the Kiln Sentry.
  EXPECT_EQ(Eval("Find(73007):GetAttack(), Find(71002):GetAttack()"), "1500 1700") << "only the first is pointed to";
  SpecialSummon(kOrreryMeridian);
  EXPECT_THAT(Offered(), UnorderedElementsAre(kOrreryEscapement, kAlmanacReader));
  // Two cards are enough because the Escapement counts as more than one material.
  Choose({kOrreryEscapement, kAlmanacReader});
  EXPECT_THAT(Monsters(0), ElementsAre(kKilnSentry, kOrreryMeridian));
}

TEST_F(StarterSummon, PendulumTakesLevelsStrictlyBetweenTheScalesOnceATurn) {
  for (const TestCard& card : {kOrreryMoonwheel, kOrreryCometRider, kOrreryTinker, kCinderNewt, kBellowsDrake}) {
    Hand(0, card);
  }
  Activate(kOrreryMoonwheel);
  Activate(kOrreryCometRider);
  SpecialSummon(kOrreryMoonwheel);
  // The Tinker is also in the hand but is not offered, as its level does not lie between the two
  // scales.
  EXPECT_THAT(Offered(), UnorderedElementsAre(kCinderNewt, kBellowsDrake));
  Choose({kBellowsDrake});
  // The Newt could still be added, so the selection has to be ended by hand.
  Cancel();
  EXPECT_THAT(Monsters(0), ElementsAre(kBellowsDrake));
  // The Newt is still in the hand, so it is the limit of one such summon a turn that empties the
  // offer, not a lack of monsters.
  EXPECT_THAT(Offered(MAIN_COMMAND_SPECIAL_SUMMON), IsEmpty());
}

class StarterAbility : public DuelTest {};

TEST_F(StarterAbility, CountersFromSeveralCardsSaveAMonster) {
  Hand(0, kTheGreatKiln);
  Hand(0, kKilnStoker);
  Field(1, kKilnColossus);
  Activate(kTheGreatKiln);
  Summon(kKilnStoker);
  Attack(kKilnStoker, kKilnColossus);
  Yes();
  // Takes two counters from one card and one from the other. The count of 0 at the end shows that
  // these three were all there were.
  Answer(DMSG_PROMPT_COUNTERS, CounterReply({2, 1}));
  EXPECT_THAT(Monsters(0), ElementsAre(kKilnStoker));
  // Saving the monster does not save its player's life points, which still fall by 1000 from 8000.
  EXPECT_EQ(LifePoints(0), 7000);
  EXPECT_EQ(Eval("Duel.GetCounter(0, 1, 0, COUNTER_EMBER)"), "0");
}

TEST_F(StarterAbility, AnEffectWhoseTargetHasGoneDoesNothingAndTheBanishedComeBack) {
  Hand(0, kSirensBargain);
  Field(1, kKilnSentry);
  Backrow(1, kEclipseShutter);
  Activate(kSirensBargain);
  Choose({kKilnSentry});
  // The last card chained resolves first, so the Shutter banishes the Sentry before the Bargain
  // looks for its target.
  Chain(kEclipseShutter);
  Choose({kKilnSentry});
  EXPECT_THAT(CardsIn(1, ZONE_REMOVED), ElementsAre(kKilnSentry));
  EXPECT_EQ(LifePoints(1), 8000);
  EndTurn();
  EXPECT_THAT(Monsters(1), ElementsAre(kKilnSentry));
}

TEST_F(StarterAbility, CounterTrapsAnswerASummonAndEachOther) {
  Hand(0, kKilnSentry);
  Hand(1, kCinderNewt);
  Backrow(0, kSealedWrit);
  Backrow(1, kSlackWater);
  Summon(kKilnSentry);
  Chain(kSlackWater);
  Choose({kCinderNewt});
  Chain(kSealedWrit);
  EXPECT_THAT(Monsters(0), ElementsAre(kKilnSentry));
  // The Newt lies before Slack Water because it was given up to activate the trap, while the trap
  // itself followed after the chain.
  EXPECT_THAT(Graveyard(1), ElementsAre(kCinderNewt, kSlackWater));
  EXPECT_EQ(LifePoints(0), 7100);
}

TEST_F(StarterAbility, ANegatedSummonGoesBackToTheHand) {
  Hand(0, kKilnSentry);
  Hand(1, kCinderNewt);
  Backrow(1, kSlackWater);
  Summon(kKilnSentry);
  Chain(kSlackWater);
  Choose({kCinderNewt});
  EXPECT_THAT(CardsIn(0, ZONE_HAND), ElementsAre(kKilnSentry));
  // The Sentry is back in the hand, yet the negated attempt has used up the turn's summon.
  EXPECT_THAT(Offered(MAIN_COMMAND_SUMMON), IsEmpty());
}

TEST_F(StarterAbility, ATrapMonsterFightsAndARedirectBanishesIt) {
  Backrow(0, kAshenShroud, FACE_UP);
  Field(0, kKilnColossus);
  Backrow(1, kClayDecoy);
  Chain(kClayDecoy);
  // The Decoy has a level and a defense like a monster and still counts as a trap.
  EXPECT_EQ(Eval("Find(71016):GetLevel(), Find(71016):GetDefense(), Find(71016):IsType(CTYPE_TRAP)"), "4 2100 true");
  Attack(kKilnColossus, kClayDecoy);
  EXPECT_EQ(LifePoints(1), 6100);
  // The face-up Shroud sends the beaten Decoy here instead of to the graveyard.
  EXPECT_THAT(CardsIn(1, ZONE_REMOVED), ElementsAre(kClayDecoy));
}

TEST_F(StarterAbility, WhatIsGivenForATurnEndsWithIt) {
  Field(0, kOrreryMeridian);
  Field(1, kOldTollkeeper);
  Hand(0, kFlashover);
  Activate(kFlashover);
  Choose({kOrreryMeridian});
  Activate(kOrreryMeridian);
  Choose({kOldTollkeeper});
  // Kept as one text so that the same question is asked before and after the turn ends.
  const std::string state = "Find(73011):GetAttack(), Find(70007):IsDisabled()";
  EXPECT_EQ(Eval(state), "3300 true");
  EndTurn();
  // The Tollkeeper can act again once it is no longer disabled, and its effect takes the 200 life
  // points missing below.
  Chain(kOldTollkeeper);
  PassAll();
  EXPECT_EQ(Eval(state), "2500 false");
  EXPECT_EQ(LifePoints(0), 7800);
}

}  // namespace
}  // namespace vantor
