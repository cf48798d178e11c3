// What the lists of cards hold, and in which order.
#include "client/field/deck_order.h"
#include "client/field/declarable_cards.h"
#include "content/card_database.h"
#include "core/constants/announce_ops.h"
#include "tests/client/field/field_fixture.h"

namespace vantor {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using SelectionOrder = FieldModelTest;

// The expected order is on-field monsters, the grave, materials by host, the other side's hand,
// and last the picked card, although it lies in player 0's own hand. In the grave the two chain
// cards lead and the rest follow from the top down.
TEST_F(SelectionOrder, GoesBySideAndPlaceWithTheChainsCardsFirstInAPile) {
  CardView& targeted = Put(0, ZONE_GRAVE);
  CardView& chained = Put(0, ZONE_GRAVE);
  CardView& lower = Put(0, ZONE_GRAVE);
  CardView& top = Put(0, ZONE_GRAVE);
  CardView& left = Put(0, ZONE_MONSTER, 0);
  CardView& right = Put(0, ZONE_MONSTER, 3);
  CardView& picked = Put(0, ZONE_HAND);
  picked.picked = true;
  // One entry names its card and the other only a target, so both roles have to lift a card within
  // its pile.
  field.chain_entries = {{.card = &chained}, {.targets = {&targeted}}};

  // A braced list is evaluated from left to right, so the first material under `left` is also the
  // one attached first.
  const CardViewList expected = {&left,           &right,          &targeted,        &chained,           &top,   &lower,
                                 &PutUnder(left), &PutUnder(left), &PutUnder(right), &Put(1, ZONE_HAND), &picked};
  CardViewList cards(expected.rbegin(), expected.rend());
  field.SortCardPointers(cards);
  EXPECT_EQ(cards, expected);
}

// By kind, the fusion monster 4 trails the other monsters despite its level 9. By attack, 7 and 6
// tie at 100 and 7 goes first with the higher defense, while the -2 of card 4 ranks below them.
TEST(DeckOrder, MonstersComeFirstAndEachOrderRanksThemItsOwnWay) {
  std::vector<CardRecord> cards = {
      {.code = 1, .type = CTYPE_TRAP},
      {.code = 2, .type = CTYPE_SPELL | CTYPE_EQUIP},
      {.code = 3, .type = CTYPE_SPELL},
      {.code = 4, .type = CTYPE_MONSTER | CTYPE_FUSION | CTYPE_NORMAL, .level = 9, .attack = -2, .defense = 3000},
      {.code = 5, .type = CTYPE_MONSTER | CTYPE_EFFECT, .level = 4, .attack = 1900, .defense = 100},
      {.code = 6, .type = CTYPE_MONSTER | CTYPE_EFFECT | CTYPE_TUNER, .level = 8, .attack = 100, .defense = 200},
      {.code = 7, .type = CTYPE_MONSTER | CTYPE_NORMAL, .level = 1, .attack = 100, .defense = 300},
  };
  // Sorts the shared vector in place, so each call starts from the order the previous one left;
  // the expected order may not depend on the input.
  const auto sorted = [&cards](auto order) {
    std::ranges::sort(cards, order);
    std::vector<uint32_t> codes;
    for (const CardRecord& card : cards) codes.push_back(card.code);
    return codes;
  };
  EXPECT_THAT(sorted(DeckOrderByKind), ElementsAre(7, 6, 5, 4, 3, 2, 1));
  EXPECT_THAT(sorted(DeckOrderByAttack), ElementsAre(5, 7, 6, 4, 3, 2, 1));
  EXPECT_THAT(sorted(DeckOrderByDefense), ElementsAre(4, 7, 6, 5, 3, 2, 1));
}

TEST(DeclarableCards, AreFilteredByTheProgramAndTheTypedText) {
  CardDatabase database;
  database.StoreCard({.code = 10, .type = CTYPE_MONSTER}, {.name = L"Elder Drake"});
  database.StoreCard({.code = 11, .type = CTYPE_MONSTER}, {.name = L"Drake"});
  database.StoreCard({.code = 12, .type = CTYPE_MONSTER}, {.name = L"Unit 13"});
  database.StoreCard({.code = 13, .type = CTYPE_SPELL}, {.name = L"Drake Call"});
  database.StoreCard({.code = 14, .alias_code = 11, .type = CTYPE_MONSTER}, {.name = L"Drake"});
  // A postfix program: the operand is pushed first and the operator then tests it. It rejects the
  // spell 13, while 14 passes as a monster but stays out as an alias of 11.
  const std::vector<uint32_t> monsters = {CTYPE_MONSTER, AOP_HAS_TYPE};
  const auto list = [&](std::wstring_view typed, uint32_t selected = 0) {
    return ListDeclarableCards(database, monsters, typed, selected);
  };

  EXPECT_THAT(list(L""), UnorderedElementsAre(10, 11, 12));
  // An exact name goes before a partial match, even when the partial one is the selected card.
  EXPECT_THAT(list(L"Drake", 10), ElementsAre(11, 10));
  EXPECT_THAT(list(L"drake"), IsEmpty());
  // Digits that are the code of a declarable card find that card, although no name here contains
  // 10.
  EXPECT_THAT(list(L"10"), ElementsAre(10));
  EXPECT_THAT(list(L"13"), ElementsAre(12));  // The code is a spell's, so the digits count as a name.
  for (const uint32_t selected : {10, 11, 12}) EXPECT_EQ(list(L"", selected).front(), selected);
}

}  // namespace
}  // namespace vantor
