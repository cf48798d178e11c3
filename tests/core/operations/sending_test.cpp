// Sending cards to piles, drawing them, and the events that this raises.
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

class Sending : public DuelTest {
 protected:
  // Notes the name of each of these events as it is raised.
  void Watch(const Texts& events) {
    for (const std::string& event : events) {
      RunLua("Add(0, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_" + event + ", operation = function() Note('" +
             event + "') end})");
    }
  }
};

TEST_F(Sending, ADestroyedMonsterRaisesItsEventsInOrder) {
  Field(0, Monster(101, 1500).With("Add(c, {code = EFC_SET_ATTACK, value = 2500, reset = WHILE_FACE_UP})"));
  Watch({"MOVED", "DESTROYED", "TO_GRAVE", "LEFT_FIELD", "LEAVING_FIELD", "DESTROYING"});
  Resolve("Duel.Destroy(Find(101), WHY_EFFECT)");
  EXPECT_THAT(debug_texts, ElementsAre("DESTROYING", "LEAVING_FIELD", "LEFT_FIELD", "TO_GRAVE", "DESTROYED", "MOVED"));
  EXPECT_EQ(Eval("Find(101):GetPreviousAttackOnField(), Find(101):GetAttack()"), "2500 1500");
}

TEST_F(Sending, ATokenVanishesAndABanishedCardOnlyReturns) {
  Field(0, Monster(101).Type(CTYPE_TOKEN));
  Put(0, Monster(102), ZONE_REMOVED);
  Watch({"LEFT_FIELD", "TO_GRAVE"});
  Resolve("Note(Duel.SendtoGrave(All(101, 102), WHY_EFFECT))");
  EXPECT_THAT(debug_texts, ElementsAre("LEFT_FIELD", "2"));
  EXPECT_THAT(TakeEvents({DMSG_MOVE}),
              ElementsAre("MOVE 101 0:monster:0:1 none 0x40", "MOVE 102 0:removed:0:1 0:grave:0:5 0x20040"));
}

TEST_F(Sending, ARedirectChangesThePileAndTurnsABanishedCardFaceUp) {
  Field(0, Monster(101).With("Add(c, {code = EFC_LEAVE_FIELD_REDIRECT, value = ZONE_REMOVED})"));
  Resolve("Duel.Remove(Find(101), FACE_DOWN, WHY_EFFECT | WHY_TEMPORARY)");
  EXPECT_THAT(TakeEvents({DMSG_MOVE}), ElementsAre("MOVE 101 0:monster:0:1 0:removed:0:5 0x4000040"));
}

TEST_F(Sending, EquipsAndMaterialsFollowTheirMonsterByRule) {
  Field(0, Monster(101));
  Hand(0, Monster(102));
  Hand(0, Monster(103).With("Add(c, {code = EFC_EQUIP_LIMIT, value = 1})"));
  Resolve("Duel.Overlay(Find(101), Find(102)) Duel.Equip(tp, Find(103), Find(101))");
  TakeEvents();
  Resolve("Duel.SendtoHand(Find(101), nil, WHY_EFFECT)");
  EXPECT_THAT(TakeEvents({DMSG_MOVE}),
              ElementsAre("MOVE 101 0:monster:0:1 0:hand:0:10 0x40", "MOVE 103 0:spell:0:5 0:grave:0:5 0x601",
                          "MOVE 102 0:overlay:0:0 0:grave:1:5 0x20000400"));
}

TEST_F(Sending, AMonsterMayBePlacedAsASpellInsteadOfGoingToTheGraveyard) {
  Field(0, Monster(101).With("Add(c, {code = EFC_PLACE_AS_SPELL, operation = function() Note('placed') end})"));
  Resolve("Duel.Destroy(Find(101), WHY_EFFECT)");
  Yes();
  EXPECT_THAT(TakeEvents({DMSG_MOVE}), Contains("MOVE 101 0:monster:0:1 0:spell:0:5 0x41"));
  EXPECT_THAT(debug_texts, ElementsAre("placed"));
}

TEST_F(Sending, ATemporarilyBanishedMonsterReturnsOnlyForItsBanisher) {
  Field(0, Monster(101));
  Hand(0, Spell(102).Does("Note(Duel.ReturnToField(Find(101)))"));
  Resolve("Duel.Remove(Find(101), 0, WHY_EFFECT | WHY_TEMPORARY)");
  Activate(102);
  Resolve("Note(Duel.ReturnToField(Find(101)))");
  EXPECT_THAT(debug_texts, ElementsAre("false", "true"));
  EXPECT_THAT(Monsters(0), ElementsAre(101));
}

TEST_F(Sending, DiscardingFromTheDeckStopsAtItsEnd) {
  Resolve("Note(Duel.DiscardDeck(1, 3, WHY_EFFECT)) Note(Duel.DiscardDeck(1, 30, WHY_EFFECT))");
  EXPECT_THAT(debug_texts, ElementsAre("3", "7"));
  EXPECT_EQ(Graveyard(1).size(), 10u);
}

TEST_F(Sending, DrawingListsTheCardsFromTheTopAndLosesOnAnEmptyDeck) {
  Deck(1, Monster(101));
  Deck(1, Monster(102));
  Resolve("Note(Duel.Draw(1, 2, WHY_EFFECT))");
  EXPECT_THAT(TakeEvents({DMSG_DRAW}), ElementsAre("DRAW 1 [102, 101]"));
  Resolve("Note(Duel.Draw(1, 11, WHY_EFFECT))");
  EXPECT_THAT(debug_texts, ElementsAre("2", "10"));
  EXPECT_EQ(winner(), 0);
}

// A count byte tells at most 255 cards, so a larger draw is told in parts. From a reversed deck both players see every
// card drawn, and the top that the draw leaves is named at its depth below the cards still to be told.
TEST_F(Sending, ADrawPastACountBytesReachShowsEveryCardAndTheTopItLeaves) {
  for (int card = 0; card < 300; ++card) Deck(0, Monster(101));
  Resolve("Duel.EnableGlobalFlag(GFLAG_DECK_REVERSAL) Add(0, {code = EFC_DECKS_REVERSED})");
  TakeEvents();
  Resolve("Duel.Draw(0, 300, WHY_EFFECT)");
  // Each message as its kind and the number of cards it names; the deck's top as its player and depth.
  std::vector<std::string> told;
  for (const std::string& event : TakeEvents({DMSG_DRAW, DMSG_DECK_TOP, DMSG_REVEAL_CARDS})) {
    const std::string kind = event.substr(0, event.find(' '));
    told.push_back(kind == "DECK_TOP" ? event.substr(0, event.rfind(' '))
                                      : kind + " " + std::to_string(std::ranges::count(event, ',') + 1));
  }
  EXPECT_THAT(told, ElementsAre("DRAW 255", "DECK_TOP 0 45", "DRAW 45", "REVEAL_CARDS 255", "REVEAL_CARDS 45"));
}

}  // namespace
}  // namespace vantor
