/*
 * Moves cards between the field model's containers and checks that order, numbering, drawn places
 * and links between cards stay in step. Put and PutUnder fill the field, after which cards are
 * taken, inserted, detached, deleted or moved to the other side. The central rule is that a card's
 * sequence equals its index, so FindCard and Sequence undo each other. The deletion and reset
 * tests check that no list, pointer or link still names a card that has gone.
 */
#include <array>
#include <utility>

#include "tests/client/field/field_fixture.h"

namespace vantor {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Containers = FieldModelTest;

TEST_F(Containers, PilesKeepTheirOrderAndNumbering) {
  CardView& middle = Put(0, ZONE_DECK);
  // A sequence beyond the end puts the card on top, while 0 puts a deck card at the bottom and
  // moves the others up.
  CardView& top = Put(0, ZONE_DECK, 5);
  CardView& bottom = Put(0, ZONE_DECK, 0);
  EXPECT_THAT(field.deck_pile[0], ElementsAre(&bottom, &middle, &top));
  EXPECT_EQ(top.Sequence(), 2);

  field.RelayoutAll();
  EXPECT_EQ(field.TakeCard(0, ZONE_DECK, 1), &middle);
  // Location 0 marks a card that is in no container, which is also how a refused insertion leaves
  // it.
  EXPECT_EQ(middle.location, 0u);
  EXPECT_EQ(top.Sequence(), 1);
  // A pile card lies at 0.01 times its index plus one. The top card dropped from index 2 to 1, so
  // its drawn matrix has to follow from 0.03 to 0.02.
  EXPECT_FLOAT_EQ(top.world_matrix.getTranslation().Z, 0.02f);
}

// Cards come and go at a pile's or a hand's bottom, top and middle, the extra deck's face-down cards below its face-up
// ones, and whole containers change sides: every card's sequence is its index whenever it is read, also that of a card
// just taken out.
TEST_F(Containers, EachCardsSequenceIsItsIndexWhereverCardsComeAndGo) {
  // Checks both directions, card to index and index to card. A failed ASSERT inside a lambda
  // leaves only the lambda, so the steps after it still run; the trace tells which change came
  // before.
  const auto expect_numbered = [this](const char* after) {
    SCOPED_TRACE(after);
    for (const int side : kSides) {
      for (const uint32_t location : {ZONE_DECK, ZONE_HAND, ZONE_GRAVE, ZONE_REMOVED, ZONE_EXTRA}) {
        const CardViewList& cards = *field.Container(side, location);
        for (size_t index = 0; index < cards.size(); ++index) {
          ASSERT_EQ(cards[index]->Sequence(), static_cast<int>(index)) << side << " " << location;
          ASSERT_EQ(field.FindCard(side, location, cards[index]->Sequence()), cards[index]);
        }
      }
    }
  };
  for (int card = 0; card < 40; ++card) {
    Put(0, ZONE_DECK);
    Put(1, ZONE_HAND);
    // Every third card is face up, 14 of 40, so the extra deck holds both groups from the start.
    Put(0, ZONE_EXTRA, 0, card % 3 == 0 ? FACE_UP_DEFENSE : FACE_DOWN_DEFENSE);
  }
  expect_numbered("filling");
  // From the bottom, a quarter of the way up, the middle, three quarters and the top, into the bottom or the top of
  // any of the containers, again and again.
  constexpr std::array kPiles = {ZONE_DECK, ZONE_HAND, ZONE_GRAVE, ZONE_REMOVED, ZONE_EXTRA};
  // The different divisors of `step` keep changing the combination without a random source. Step
  // 137 takes from side 1, pile 137 / 2 % 5 = 3, ZONE_REMOVED, at three quarters of its height,
  // and puts the card on top of side 1's deck, as 137 / 3 % 5 is 0.
  for (uint32_t step = 0; step < 600; ++step) {
    const int side = static_cast<int>(step % 2);
    const uint32_t from = kPiles[step / 2 % kPiles.size()];
    const int count = field.CardCount(side, from);
    if (count == 0) continue;
    const int place = std::array{0, count / 4, count / 2, 3 * count / 4, count - 1}[step / 10 % 5];
    CardView* taken = field.TakeCard(side, from, place);
    ASSERT_NE(taken, nullptr);
    // The taken card still reports the place it had, although the cards above it have already
    // moved down.
    EXPECT_EQ(taken->Sequence(), place);
    expect_numbered("a card taken");
    const int to_side = static_cast<int>(step / 7 % 2);
    const uint32_t to = kPiles[step / 3 % kPiles.size()];
    // 5000 is far more than the 120 cards in play, so it means the top of whichever container is
    // chosen.
    ASSERT_TRUE(field.InsertCard(*taken, to_side, to, step % 4 == 0 ? 0 : 5000));
    expect_numbered("a card put");
    // Comes up at steps 199, 399 and 599, so the numbering is also tested on containers that have
    // changed sides and are then used further.
    if (step % 200 == 199) {
      field.SwapSides();
      expect_numbered("a swap of sides");
    }
  }
  field.DeleteCard(*field.deck_pile[0].front());
  field.DeleteCard(*field.hand_row[1][field.hand_row[1].size() / 3]);
  expect_numbered("deletions");
  // Taking from an empty deck gives null, which ends the loop. The cards put in afterwards must be
  // numbered from 0 again, with nothing left over from the old deck.
  for (const int side : kSides) {
    while (field.TakeCard(side, ZONE_DECK, 0)) continue;
  }
  Put(0, ZONE_DECK);
  Put(0, ZONE_DECK, 0);
  expect_numbered("an emptied deck filled again");
}

// A face-down card goes in below the face-up ones even when it comes later, which moves `face_up`
// from index 1 to 2 and its place to 0.03. Taking it out must lower the count as well, since the
// count decides where the next face-down card goes.
TEST_F(Containers, FaceUpExtraDeckCardsStayOnTop) {
  CardView& first = Put(0, ZONE_EXTRA, 0, FACE_DOWN_DEFENSE);
  CardView& face_up = Put(0, ZONE_EXTRA, 0, FACE_UP_DEFENSE);
  CardView& second = Put(0, ZONE_EXTRA, 0, FACE_DOWN_DEFENSE);
  EXPECT_THAT(field.extra_pile[0], ElementsAre(&first, &second, &face_up));
  EXPECT_FLOAT_EQ(face_up.place_xyz.Z, 0.03f);
  EXPECT_EQ(field.extra_face_up_count[0], 1);
  field.TakeCard(0, ZONE_EXTRA, 2);
  EXPECT_EQ(field.extra_face_up_count[0], 0);

  field.extra_face_up_count[0] = 200;  // As a server may claim.
  // A count of 200 with only two cards would put the insertion point below zero; it has to stop at
  // index 0.
  EXPECT_EQ(Put(0, ZONE_EXTRA, 0, FACE_DOWN_DEFENSE).Sequence(), 0);
}

TEST_F(Containers, PlacesThatDoNotExistOrAreTakenChangeNothing) {
  CardView& host = Put(0, ZONE_MONSTER, 2);
  PutUnder(host);
  CardView& second_material = PutUnder(host);
  // With ZONE_OVERLAY added, the third argument is the host's slot and the fourth the material's
  // index beneath it.
  EXPECT_EQ(field.FindCard(0, ZONE_MONSTER | ZONE_OVERLAY, 2, 1), &second_material);
  EXPECT_EQ(field.FindCard(0, ZONE_MONSTER | ZONE_OVERLAY, 2, 2), nullptr);
  EXPECT_EQ(field.FindCard(0, ZONE_MONSTER | ZONE_OVERLAY, 3, 0), nullptr);
  EXPECT_EQ(field.FindPlayerCard(2, ZONE_MONSTER, 2), nullptr);

  CardView& card = *field.NewCard();
  EXPECT_FALSE(field.InsertCard(card, 0, ZONE_MONSTER, 2));
  // Sides other than 0 and 1, sequences out of range, a location with two bits set, one with none,
  // and 0x80 by itself. Find, take and insert must refuse each of them alike.
  for (const auto& [side, location, sequence] :
       {std::array{2, 4, 0}, {-1, 4, 0}, {0, 4, 7}, {0, 8, 8}, {0, 4, -1}, {0, 6, 0}, {0, 0, 0}, {0, 0x80, 0}}) {
    EXPECT_EQ(field.FindCard(side, location, sequence), nullptr);
    EXPECT_EQ(field.TakeCard(side, location, sequence), nullptr);
    EXPECT_FALSE(field.InsertCard(card, side, location, sequence));
  }
  EXPECT_EQ(card.location, 0u);
  EXPECT_EQ(field.monster_slots[0][2], &host);
}

// Puts `token` and `other` into each list and points each pointer at `token`. The members below
// are initialized before the constructor body runs, so the body can already use both cards and
// both tables.
class Forgetting : public FieldModelTest {
 protected:
  Forgetting() {
    for (CardViewList* list : lists) *list = {&token, &other};
    for (CardView** pointer : pointers) *pointer = &token;
    field.sort_numbers = {1, 2};
    field.activate_list = {{&token, 10}, {&other, 20}};
    field.pending_chain_entry = {.card = &token, .targets = {&token, &other}};
    field.chain_entries = {field.pending_chain_entry};
  }

  CardView& token = Put(0, ZONE_MONSTER, 0);
  CardView& other = Put(0, ZONE_MONSTER, 1);
  const std::vector<CardViewList*> lists = {&field.summon_list,     &field.spsummon_list,      &field.mset_list,
                                            &field.sset_list,       &field.attack_list,        &field.viewer_cards,
                                            &field.reposition_list, &field.marker_activations, &field.pickable_cards,
                                            &field.picked_cards,    &field.sum_candidates,     &field.addable_cards};
  const std::vector<CardView**> pointers = {&field.prompt_card, &field.hovered_card,  &field.clicked_card,
                                            &field.menu_card,   &field.attacker_card, &field.attacked_card};
};

TEST_F(Forgetting, ADeletedCardLeavesEveryListAndLink) {
  CardView& equipment = Put(0, ZONE_SPELL, 0);
  CardView& material = PutUnder(token);
  equipment.EquipTo(token);
  // Targets run both ways, so the deletion has to clean the card's own targets as well as the
  // entries that others keep about it.
  token.LinkTarget(other);
  other.LinkTarget(token);
  field.MarkRelations(token, true);
  ASSERT_TRUE(equipment.equip_mark && other.target_mark && other.chain_target_mark);

  field.DeleteCard(token);
  EXPECT_EQ(field.monster_slots[0][0], nullptr);
  for (const CardViewList* list : lists) EXPECT_THAT(*list, ElementsAre(&other));
  for (CardView** pointer : pointers) EXPECT_EQ(*pointer, nullptr);
  // This list holds numbers, not cards, and goes by position: the number 1 belonged to `token` and
  // has to leave with it.
  EXPECT_THAT(field.sort_numbers, ElementsAre(2));
  EXPECT_THAT(field.activate_list, ElementsAre(testing::Field(&Activation::description, 20)));
  // The chain entry itself stays, with a null card, so the links after it keep their position in
  // the chain.
  for (const ClientChainEntry& entry : {field.chain_entries[0], field.pending_chain_entry}) {
    EXPECT_EQ(entry.card, nullptr);
    EXPECT_THAT(entry.targets, ElementsAre(&other));
  }
  EXPECT_TRUE(other.targets.empty() && other.targeted_by.empty() && !equipment.equip_host && !material.overlay_host);
  EXPECT_FALSE(equipment.equip_mark || other.target_mark || other.chain_target_mark);

  // The link without a card and the material without a host stay usable.
  field.MarkRelations(other, true);
  field.SwapSides();
  EXPECT_TRUE(field.SelectListLess(other, material));
}

TEST_F(Forgetting, AResetForgetsEveryCard) {
  PutUnder(token);
  field.ResetField();
  for (const CardViewList* list : lists) EXPECT_THAT(*list, IsEmpty());
  for (CardView** pointer : pointers) EXPECT_EQ(*pointer, nullptr);
  EXPECT_TRUE(field.activate_list.empty() && field.chain_entries.empty() && field.overlay_pool.empty());
  EXPECT_TRUE(!field.pending_chain_entry.card && field.pending_chain_entry.targets.empty());
  // The monster zone keeps its seven slots, now null. An empty list would leave no slot to look up
  // or fill.
  EXPECT_EQ(field.monster_slots[0], CardViewList(7));
}

TEST_F(Containers, DetachingAMaterialClosesTheGap) {
  CardView& host = Put(0, ZONE_MONSTER);
  CardView& first = PutUnder(host);
  CardView& second = PutUnder(host);
  field.DetachMaterial(first);
  EXPECT_THAT(field.overlay_pool, ElementsAre(&second));
  // `second` is found through its own sequence, so its number must have closed up along with the
  // host's list.
  EXPECT_EQ(field.FindCard(0, ZONE_MONSTER | ZONE_OVERLAY, host.Sequence(), second.Sequence()), &second);
}

// The hidden grave is a flag for side 0 but an ordinary hint for side 1, so the swap turns one
// into the other. The disabled zones swap their 16-bit halves, 0x10002 becoming 0x20001.
TEST_F(Containers, SwappingSidesSwapsOwnersHintsAndPlayers) {
  CardView& monster = Put(0, ZONE_MONSTER, 0);
  CardView& material = PutUnder(monster);
  // A copy, because the swap moves the material. The second swap must bring it back to exactly
  // this place.
  const irr::core::vector3df first_place = material.place_xyz;
  field.player_desc_hints[0][77] = 1;
  field.grave_hidden = true;
  field.disabled_zones = 0x10002;
  screen.life_points = {100, 200};
  screen.tag_partner_active = {true, false};

  field.SwapSides();
  EXPECT_EQ(field.FindPlayerCard(0, ZONE_MONSTER, 0), &monster);
  EXPECT_EQ(field.monster_slots[1][0], &monster);
  EXPECT_TRUE(monster.controller == 1 && monster.owner == 1 && material.owner == 1);
  EXPECT_LT(material.place_xyz.Y, 0);
  EXPECT_THAT(field.player_desc_hints[1], ElementsAre(testing::Key(77), testing::Key(kGraveHiddenHint)));
  EXPECT_FALSE(field.grave_hidden);
  EXPECT_EQ(field.disabled_zones, 0x20001u);
  EXPECT_THAT(screen.life_points, ElementsAre(200, 100));
  EXPECT_THAT(screen.tag_partner_active, ElementsAre(false, true));

  field.SwapSides();
  EXPECT_EQ(material.place_xyz, first_place);
  EXPECT_TRUE(field.grave_hidden);
  EXPECT_THAT(field.player_desc_hints[0], ElementsAre(testing::Key(77)));
}

}  // namespace
}  // namespace vantor
