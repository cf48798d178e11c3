// Cards entering and leaving piles and zones, and the zones that are left for them.
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <utility>

#include "core/field/field.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Piles = DuelTest;

TEST_F(Piles, TheExtraDeckKeepsItsFaceUpCardsLast) {
  Field(0, Monster(101).Scale(1));
  Field(0, Monster(102).Markers(MARKER_TOP));
  Deck(0, Monster(103).Type(CTYPE_XYZ));
  // The order of the two calls matters. 101, a pendulum monster, goes to the extra deck face up
  // first, so 102, a link monster whose way to the hand ends in the extra deck, has to slip in
  // beneath it. With 103 there from the start, 101 ends at sequence 2.
  Resolve("Duel.Destroy(Find(101), WHY_EFFECT)  Duel.SendtoHand(Find(102), nil, WHY_EFFECT)");
  EXPECT_THAT(CardsIn(0, ZONE_EXTRA), ElementsAre(103, 102, 101));
  EXPECT_EQ(Eval("Find(101):IsFaceup(), Find(102):IsFaceup(), Find(101):GetSequence()"), "true false 2");
}

// Recorded duels depend on the order of the draws.
TEST_F(Piles, AShuffleSwapsEachPlaceWithOneAtOrAfterIt) {
  for (const uint32_t code : {101, 102, 103, 104}) Hand(0, Monster(code));
  duel()->random.seed(5489);
  duel()->random.discard(2);  // Next, 3890346734 % 4 is 2, 3586334585 % 3 is 2, and 545404204 % 2 is 0.
  duel()->field->ShuffleLocation(0, ZONE_HAND);
  // Place 0 swaps with 0 + 2, giving 103, 102, 101, 104; place 1 swaps with 1 + 2, giving 103,
  // 104, 101, 102; place 2 swaps with itself.
  EXPECT_THAT(CardsIn(0, ZONE_HAND), ElementsAre(103, 104, 101, 102));
}

TEST_F(Piles, OnlyASearchedDeckAndAHiddenArrivalAreReshuffled) {
  Deck(0, Monster(101));
  Deck(0, Monster(102));
  Resolve("Duel.Draw(tp, 1, WHY_EFFECT)");
  EXPECT_THAT(TakeEvents({DMSG_DECK_SHUFFLED, DMSG_HAND_SHUFFLED}), IsEmpty());
  Resolve("Duel.SendtoHand(Find(101), nil, WHY_EFFECT)");
  EXPECT_THAT(TakeEvents({DMSG_DECK_SHUFFLED, DMSG_HAND_SHUFFLED}),
              UnorderedElementsAre("DECK_SHUFFLED 0", HasSubstr("HAND_SHUFFLED 0")));
}

TEST_F(Piles, DeckAndGraveyardChangePlacesWithTheirEffects) {
  deck_filler = 1;
  Deck(0, Monster(101).With(R"(Add(c, {type = EFT_AREA, code = EFC_UPDATE_ATTACK, range = ZONE_GRAVE, value = 1,
                                       target_range = {ZONE_MONSTER, 0}}))"));
  Put(0, Monster(102), ZONE_GRAVE);
  Put(0, Monster(103).Type(CTYPE_FUSION), ZONE_GRAVE);
  Field(0, Monster(104));
  // The old graveyard is split: 102 becomes the deck, while 103, a fusion monster, goes to the
  // extra deck. 101 has its range in the graveyard, so its effect has to start on arrival there
  // and raise 104 from 1000 to 1001.
  Resolve("Duel.SwapDeckAndGrave(tp)");
  EXPECT_THAT(Graveyard(0), ElementsAre(kStageCode, 101));
  EXPECT_THAT(CardsIn(0, ZONE_DECK), ElementsAre(102));
  EXPECT_THAT(CardsIn(0, ZONE_EXTRA), ElementsAre(103));
  EXPECT_EQ(Eval("Find(104):GetAttack()"), "1001");
}

// A pile higher than a place byte counts is moved card by card, each taken from the same part of it, or from places
// strewn over it as an effect's order takes them: after each move, every card of every pile still has its place in its
// pile as its sequence, as the byte holds it, and a card moved to another pile remembers the place it left.
enum class Part { kBottom, kLowQuarter, kMiddle, kTop, kStrewn };

// One case of the test below. When from and to are equal, the cards move round within one pile;
// where is the sequence handed to MoveCard, and is 0 in the cases that do not end in the deck.
struct PileMove {
  const char* name;
  uint8_t from;
  uint8_t to;
  uint8_t where;
  Part part;
};

void PrintTo(const PileMove& move, std::ostream* out) { *out << move.name; }

class APileMovedCardByCard : public Piles, public ::testing::WithParamInterface<PileMove> {};

TEST_P(APileMovedCardByCard, LeavesEachCardItsPlaceAsItsSequence) {
  // 600 takes a byte round more than twice: the cards at 0, 256 and 512 all have the sequence 0,
  // and the one at 599 has 599 - 512 = 87. Without the casts to uint8_t, the comparisons would
  // fail from index 256 on.
  constexpr int kHeight = 600;
  const PileMove& move = GetParam();
  const bool extra_deck = move.from == ZONE_EXTRA || move.to == ZONE_EXTRA;
  const TestCard card = extra_deck ? Monster(101).Type(CTYPE_FUSION) : Monster(101);
  for (int placed = 0; placed < kHeight; ++placed) Put(0, card, move.from, FACE_DOWN_DEFENSE);
  DuelField& field = *duel()->field;
  PlayerState& side = field.players[0];
  const auto misplaced = [&] {
    int count = 0;
    for (const uint8_t location : {ZONE_DECK, ZONE_HAND, ZONE_GRAVE, ZONE_REMOVED, ZONE_EXTRA}) {
      const CardVector& pile = *side.Cards(location);
      for (size_t index = 0; index < pile.size(); ++index) {
        count += pile[index]->Sequence() != static_cast<uint8_t>(index);
      }
    }
    return count;
  };
  for (int moved = 0; moved < kHeight; ++moved) {
    const CardVector& pile = *side.Cards(move.from);
    // The index is worked out from the present height. Between two piles the source still holds
    // 600 - moved cards, at least one, so neither the remainder nor size() - 1 meets an empty
    // pile. For strewn cards, move 20 takes 740 % 580 = 160 from a shrinking pile and 740 % 600 =
    // 140 from one that keeps its height. 37 and 600 share no factor, so within one pile the 600
    // moves take each index once.
    const size_t index = move.part == Part::kBottom       ? 0
                         : move.part == Part::kLowQuarter ? pile.size() / 4
                         : move.part == Part::kMiddle     ? pile.size() / 2
                         : move.part == Part::kStrewn     ? moved * 37 % pile.size()
                                                          : pile.size() - 1;
    // Fetched before the move, because afterwards the same index may hold another card or lie past
    // the end.
    DuelCard* const moving = pile[index];
    field.MoveCard(0, moving, move.to, move.where);
    ASSERT_EQ(misplaced(), 0) << "after " << moved + 1 << " moves";
    if (move.from != move.to) {
      ASSERT_EQ(moving->previous.sequence, static_cast<uint8_t>(index)) << "after " << moved + 1 << " moves";
    }
  }
  EXPECT_EQ(side.Cards(move.to)->size(), static_cast<size_t>(kHeight));
}

// The prefix is empty, and the function at the end names each test after its case. GoogleTest
// wants such names to be unique and made of letters, digits and underscores, which a new row has
// to respect.
INSTANTIATE_TEST_SUITE_P(
    , APileMovedCardByCard,
    ::testing::Values(PileMove{"BanishedIntoTheDeck", ZONE_REMOVED, ZONE_DECK, SEQ_DECK_SHUFFLE, Part::kBottom},
                      PileMove{"GraveOntoTheDeck", ZONE_GRAVE, ZONE_DECK, SEQ_DECK_TOP, Part::kMiddle},
                      PileMove{"GraveLowIntoTheDeck", ZONE_GRAVE, ZONE_DECK, SEQ_DECK_SHUFFLE, Part::kLowQuarter},
                      PileMove{"DeckLowToItsBottom", ZONE_DECK, ZONE_DECK, SEQ_DECK_BOTTOM, Part::kLowQuarter},
                      PileMove{"DeckBottomToItsTop", ZONE_DECK, ZONE_DECK, SEQ_DECK_TOP, Part::kBottom},
                      PileMove{"DeckTopToItsBottom", ZONE_DECK, ZONE_DECK, SEQ_DECK_BOTTOM, Part::kTop},
                      PileMove{"HandToTheGrave", ZONE_HAND, ZONE_GRAVE, 0, Part::kMiddle},
                      PileMove{"ExtraDeckToTheBanished", ZONE_EXTRA, ZONE_REMOVED, 0, Part::kBottom},
                      PileMove{"BanishedIntoTheExtraDeck", ZONE_REMOVED, ZONE_EXTRA, 0, Part::kMiddle},
                      PileMove{"DeckTopToTheHand", ZONE_DECK, ZONE_HAND, 0, Part::kTop},
                      PileMove{"BanishedStrewnIntoTheDeck", ZONE_REMOVED, ZONE_DECK, SEQ_DECK_SHUFFLE, Part::kStrewn},
                      PileMove{"DeckStrewnToItsBottom", ZONE_DECK, ZONE_DECK, SEQ_DECK_BOTTOM, Part::kStrewn},
                      PileMove{"DeckStrewnToItsTop", ZONE_DECK, ZONE_DECK, SEQ_DECK_TOP, Part::kStrewn},
                      PileMove{"GraveStrewnToTheBanished", ZONE_GRAVE, ZONE_REMOVED, 0, Part::kStrewn}),
    [](const auto& info) { return info.param.name; });

// Cards leave long piles from anywhere in them and join them at either end, or under the extra deck's face-up cards,
// in an order that mixes all of these: after each move, every card of every pile has its index as its sequence.
TEST_F(Piles, MixedMovesAmongLongPilesLeaveEveryCardItsIndexAsItsSequence) {
  for (int placed = 0; placed < 150; ++placed) {
    Put(0, Monster(101), ZONE_DECK, FACE_DOWN_DEFENSE);
    Put(0, Monster(102), ZONE_GRAVE);
    Put(0, Monster(103).Type(CTYPE_FUSION), ZONE_EXTRA, FACE_DOWN_DEFENSE);
  }
  for (const uint32_t code : {104, 105, 106}) Field(0, Monster(code).Scale(1));
  Resolve("Duel.Destroy(All(104, 105, 106), WHY_EFFECT)");
  DuelField& field = *duel()->field;
  PlayerState& side = field.players[0];
  ASSERT_EQ(side.extra_faceup_count, 3);
  // ZONE_EXTRA has to stay last: the choice of a destination below takes the first four entries
  // for cards that do not belong in the extra deck.
  constexpr uint8_t kPiles[] = {ZONE_DECK, ZONE_HAND, ZONE_GRAVE, ZONE_REMOVED, ZONE_EXTRA};
  const auto misplaced = [&] {
    int count = 0;
    for (const uint8_t location : kPiles) {
      const CardVector& pile = *side.Cards(location);
      for (size_t index = 0; index < pile.size(); ++index)
        count += pile[index]->Sequence() != static_cast<uint8_t>(index);
    }
    return count;
  };
  std::minstd_rand random(7);
  for (int moved = 0; moved < 3000; ++moved) {
    const uint8_t from = kPiles[random() % std::size(kPiles)];
    const CardVector& pile = *side.Cards(from);
    // The face-up cards stay on the extra deck's top.
    const size_t movable = from == ZONE_EXTRA ? side.FaceDownExtraCount() : pile.size();
    // An empty pile uses up one turn of the loop. Going on would take a remainder by zero or wrap
    // movable - 1 round.
    if (movable == 0) continue;
    // About one move in three takes an end, index 0 or movable - 1, and the others any index. With
    // 150 face-down cards under 3 face-up ones, the highest index is 149.
    const size_t index = random() % 3 == 0 ? (random() % 2) * (movable - 1) : random() % movable;
    DuelCard* const moving = pile[index];
    const bool fusion = moving->HasPrintedType(CTYPE_FUSION);
    // Fusion monsters go back and forth between the extra deck and the banished cards. The others
    // go to one of the first four piles, which may be the one they are in, so this also mixes in
    // moves within a pile.
    const uint8_t to = fusion ? (from == ZONE_EXTRA ? ZONE_REMOVED : ZONE_EXTRA) : kPiles[random() % 4];
    field.MoveCard(0, moving, to, random() % 2 == 0 ? SEQ_DECK_TOP : SEQ_DECK_BOTTOM);
    ASSERT_EQ(misplaced(), 0) << "after " << moved + 1 << " moves";
  }
}

// Every way that a pile's order or cards change, one after another on one small field: after each, every card of every
// pile has its index in it as its sequence, a material its place under its holder and a zone card its slot, and a card
// that left for another place remembers the one it had.
TEST_F(Piles, EachWayOfChangingAPileLeavesEveryCardItsIndexAsItsSequence) {
  options = DOPT_FIRST_TURN_BATTLE | DOPT_TAG;
  deck_filler = 3;
  for (const uint32_t code : {101, 102, 103, 104}) Deck(0, Monster(code));
  for (const uint32_t code : {111, 112, 113}) Hand(0, Monster(code));
  for (const uint32_t code : {121, 122, 123, 124}) Put(0, Monster(code), ZONE_GRAVE);
  for (const uint32_t code : {131, 132}) Put(0, Monster(code), ZONE_REMOVED);
  Extra(0, Monster(141).Type(CTYPE_FUSION));
  Extra(0, Monster(142).Type(CTYPE_FUSION));
  Field(0, Monster(151).Type(CTYPE_XYZ));
  Field(0, Monster(152));
  Field(0, Monster(153).Scale(1));
  Field(1, Monster(161));
  for (const uint32_t code : {201, 202}) Deck(1, Monster(code));
  for (const uint32_t code : {211, 212}) Put(1, Monster(code), ZONE_GRAVE);
  Put(1, Monster(213).Type(CTYPE_FUSION), ZONE_GRAVE);
  Define(Monster(171));
  Define(Monster(301));
  Define(Monster(311).Type(CTYPE_FUSION));
  for (int added = 0; added < 3; ++added) CoreAddPartnerCard(duel(), 301, 1, ZONE_DECK);
  CoreAddPartnerCard(duel(), 311, 1, ZONE_EXTRA);

  // Where a card was found by looking through the piles, as opposed to what the card says of
  // itself. The holder is null except for a material, which has PLAYER_NONE as its controller.
  struct Place {
    uint8_t controller;
    uint8_t location;
    uint8_t sequence;
    const DuelCard* holder;
  };
  const auto places = [&] {
    std::map<const DuelCard*, Place> found;
    for (const uint8_t player : {0, 1}) {
      PlayerState& side = duel()->field->players[player];
      for (const uint8_t location :
           {ZONE_DECK, ZONE_HAND, ZONE_GRAVE, ZONE_REMOVED, ZONE_EXTRA, ZONE_MONSTER, ZONE_SPELL}) {
        const CardVector& cards = *side.Cards(location);
        for (size_t index = 0; index < cards.size(); ++index) {
          const DuelCard* card = cards[index];
          // Zones keep their empty slots as null entries, so the index is the slot number.
          if (!card) continue;
          found[card] = {player, location, static_cast<uint8_t>(index), nullptr};
          for (size_t under = 0; under < card->overlay_materials.size(); ++under) {
            found[card->overlay_materials[under]] = {PLAYER_NONE, ZONE_OVERLAY, static_cast<uint8_t>(under), card};
          }
        }
      }
    }
    return found;
  };
  // Most changes are one effect that the test card resolves.
  const auto resolving = [&](const char* lua) -> std::function<void()> { return [&, lua] { Resolve(lua); }; };
  // The order counts, as changes build on earlier ones: 153 must be face up in the extra deck
  // before 141 goes back under it, 124 must be attached before it is detached, 161 comes to player
  // 0 by the control swap before it changes zones with 151, and the effect kept in the Lua global
  // reversal is reset by the entry after it.
  const std::pair<const char*, std::function<void()>> kChanges[] = {
      {"the deck shuffled", resolving("Duel.ShuffleDeck(0)")},
      {"the hand shuffled", resolving("Duel.ShuffleHand(0)")},
      {"a pendulum destroyed to the extra deck", resolving("Duel.Destroy(Find(153), WHY_EFFECT)")},
      {"the extra deck shuffled", resolving("Duel.ShuffleExtra(0)")},
      {"the deck's top sorted",
       [&] {
         Resolve("Duel.SortDecktop(0, 0, 3)");
         Reply({2, 0, 1});
       }},
      {"the deck's top confirmed", resolving("Duel.ConfirmDecktop(0, 2)")},
      {"a deck card to its bottom", resolving("Duel.MoveSequence(Find(103), SEQ_DECK_BOTTOM)")},
      {"a deck card to its top", resolving("Duel.MoveSequence(Find(101), SEQ_DECK_TOP)")},
      {"a graveyard card to its top", resolving("Duel.MoveSequence(Find(122), 0)")},
      {"a hand card to the graveyard", resolving("Duel.SendtoGrave(Find(112), WHY_EFFECT)")},
      {"a deck card banished", resolving("Duel.Remove(Find(102), FACE_UP, WHY_EFFECT)")},
      {"a graveyard card shuffled into the deck",
       resolving("Duel.SendtoDeck(Find(121), nil, SEQ_DECK_SHUFFLE, WHY_EFFECT)")},
      {"a banished card to the deck's bottom",
       resolving("Duel.SendtoDeck(Find(131), nil, SEQ_DECK_BOTTOM, WHY_EFFECT)")},
      {"an extra deck card banished", resolving("Duel.Remove(Find(141), FACE_UP, WHY_EFFECT)")},
      {"a banished card back into the extra deck, under its face-up card",
       resolving("Duel.SendtoDeck(Find(141), nil, SEQ_DECK_SHUFFLE, WHY_EFFECT)")},
      {"graveyard cards attached", resolving("Duel.Overlay(Find(151), All(122, 124))")},
      {"a hand card attached", resolving("Duel.Overlay(Find(151), Find(113))")},
      {"a material detached", resolving("Duel.SendtoGrave(Find(124), WHY_EFFECT)")},
      {"control swapped", resolving("Duel.SwapControl(Find(152), Find(161))")},
      {"zones swapped", resolving("Duel.SwapSequence(Find(151), Find(161))")},
      {"a monster to another zone", resolving("Duel.MoveSequence(Find(151), 4)")},
      {"the decks reversed",
       resolving("Duel.EnableGlobalFlag(GFLAG_DECK_REVERSAL) reversal = Add(0, {code = EFC_DECKS_REVERSED})")},
      {"the decks turned back", resolving("reversal:Reset()")},
      {"cards added by the puzzle's library", resolving(R"(Debug.AddCard(171, 0, 0, ZONE_DECK, SEQ_DECK_TOP, FACE_DOWN)
                    Debug.AddCard(171, 0, 0, ZONE_DECK, SEQ_DECK_BOTTOM, FACE_DOWN)
                    Debug.AddCard(171, 0, 0, ZONE_HAND, 0, FACE_DOWN) Debug.AddCard(171, 0, 0, ZONE_GRAVE, 0, FACE_UP))")},
      {"a draw", resolving("Duel.Draw(1, 1, WHY_EFFECT)")},
      {"the deck's top discarded", resolving("Duel.DiscardDeck(1, 1, WHY_EFFECT)")},
      {"deck and graveyard exchanged", resolving("Duel.SwapDeckAndGrave(1)")},
      {"tag partners swapped", [&] { EndTurn(); }},
  };
  for (const auto& [name, change] : kChanges) {
    SCOPED_TRACE(name);
    const std::map<const DuelCard*, Place> before = places();
    change();
    for (const auto& [card, place] : places()) {
      EXPECT_EQ(card->Sequence(), place.sequence) << card->profile.code << " at " << int{place.location};
      const auto was = before.find(card);
      // Cards that came in with the change, such as the copies of 171 or the partner's cards, have
      // no earlier place to remember.
      if (was == before.end()) continue;
      const Place& old = was->second;
      // A new index in the same pile, as after a shuffle, is not a departure. The holder is
      // compared too, since materials under different cards share controller and location.
      if (old.controller == place.controller && old.location == place.location && old.holder == place.holder) continue;
      EXPECT_EQ(card->previous.location, old.location) << card->profile.code;
      EXPECT_EQ(card->previous.sequence, old.sequence) << card->profile.code;
    }
  }
  // Shows that the last change did bring in the partner's deck.
  EXPECT_THAT(CardsIn(1, ZONE_DECK), ElementsAre(301, 301, 301));
}

TEST_F(Piles, APromptDoesNotGiveTheOrderOfTheDeckAway) {
  Deck(0, Monster(101).Level(2));
  Deck(0, Trap(102));
  Deck(0, Monster(103).Level(8));
  Deck(0, Monster(104).Level(2));
  Resolve("All(101, 102, 103, 104):Select(tp, 1, 1, nil)");
  // The offer does not follow the deck, and the places shown are numbered by the offer: 104 has 1
  // and 103 has 3, although 104 was put into the deck after 103.
  EXPECT_THAT(Offered(), ElementsAre(102, 104, 101, 103));
  for (size_t i = 0; i < Asked().cards.size(); ++i) EXPECT_EQ(Asked().cards[i].place.sequence, i);
}

using Zones = DuelTest;

TEST_F(Zones, MovesAndSwapsFreeTheSlotsThatTheyLeave) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  // After the swap, 102 is in slot 0 and 101 in slot 1. The move to slot 0 finds 102 there and
  // sends no event; the move to slot 4 goes through.
  Resolve("Duel.SwapSequence(Find(101), Find(102))  Duel.MoveSequence(Find(101), 0)  Duel.MoveSequence(Find(101), 4)");
  EXPECT_THAT(
      TakeEvents({DMSG_MOVE, DMSG_CARDS_SWAPPED}),
      ElementsAre("CARDS_SWAPPED 101 0:monster:0:1 102 0:monster:1:1", "MOVE 101 0:monster:1:1 0:monster:4:1 0x0"));
  // Slots 1, 2 and 3 are free. The second result has a bit for each slot that cannot be used: 0x71
  // is slots 0 and 4, which are taken, and the extra monster zones 5 and 6.
  EXPECT_EQ(Eval("Duel.GetLocationCount(0, ZONE_MONSTER)"), "3 " + std::to_string(0x71));
}

TEST_F(Zones, TheRuleDecidesWhereAMonsterFromTheExtraDeckMayGo) {
  Extra(0, Monster(101).Type(CTYPE_XYZ));
  Extra(0, Monster(102).Markers(MARKER_TOP));
  Field(1, Monster(103).Markers(MARKER_TOP), FACE_UP_ATTACK, 5);  // Takes zone 6 and points at zone 3.
  // blocked has one bit for each of the zones 0 to 6. 0x60 leaves the five main zones; 0x57 leaves
  // 3, at which the opposing link points, and the extra zone 5; 0x40 leaves all but 6, which the
  // opponent's monster takes. Rule 5 frees the main zones for the Xyz monster 101, while the link
  // monster 102 gets the same two as under rule 4.
  const struct {
    int rule;
    const char* card;
    int count;
    uint32_t blocked;
  } kCases[] = {{3, "101", 5, 0x60}, {4, "101", 2, 0x57}, {5, "101", 6, 0x40}, {5, "102", 2, 0x57}};
  for (const auto& [rule_number, card, count, blocked] : kCases) {
    duel()->field->rule = rule_number;
    EXPECT_EQ(Eval(std::string("Duel.GetLocationCountFromEx(0, 0, nil, Find(") + card + "))"),
              std::to_string(count) + " " + std::to_string(blocked));
  }
}

TEST_F(Zones, TheSecondExtraZoneOpensOnlyForALinkThatJoinsThem) {
  Field(0, Monster(101).Markers(MARKER_BOTTOM_RIGHT), FACE_UP_ATTACK, 5);
  Field(0, Monster(102).Markers(MARKER_TOP_LEFT | MARKER_TOP_RIGHT), FACE_UP_ATTACK, 2);
  Extra(0, Monster(103).Markers(MARKER_BOTTOM_LEFT));
  Extra(0, Monster(104).Markers(MARKER_BOTTOM));
  // 101 in the extra zone 5 and 102 in slot 2 point at each other, and 102 also points at zone 6.
  // From there 103 would point back at 102 and join both extra zones, while 104 would point
  // straight down at slot 3. The inner parentheses keep the first of Lua's results, the count.
  EXPECT_EQ(Eval("(Duel.GetLocationCountFromEx(0, 0, nil, Find(103)))"), "1");
  EXPECT_EQ(Eval("(Duel.GetLocationCountFromEx(0, 0, nil, Find(104)))"), "0");
}

TEST_F(Zones, LimitsAndRestrictionsLowerTheCount) {
  Field(0, Monster(101));
  Field(0, Monster(102));
  RunLua(
      "rule = Add(1, {code = EFC_ZONE_RESTRICTION, property = EFP_TARGETS_PLAYERS, target_range = {0, 1}, value = "
      "0xe0000})");
  // Of the three empty slots, the restriction leaves player 0 two. With 2 as the last argument it
  // is not applied, and the count is 3.
  EXPECT_EQ(Eval("(Duel.GetLocationCount(0, ZONE_MONSTER, 0)), (Duel.GetLocationCount(0, ZONE_MONSTER, 2))"), "2 3");
  RunLua(
      "rule:Reset()  Add(0, {code = EFC_MONSTER_ZONE_LIMIT, property = EFP_TARGETS_PLAYERS, target_range = {1, 0}, "
      "value = 1})");
  // Two monsters under a limit of 1 give 1 - 2 = -1, so a caller has to test for a count above
  // zero, not merely for one other than zero.
  EXPECT_EQ(Eval("(Duel.GetLocationCount(0, ZONE_MONSTER, 0))"), "-1");
}

}  // namespace
}  // namespace vantor
