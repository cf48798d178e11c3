/*
 * Checks the rules for adding cards and the geometry of the deck screen, without a window.
 * CanAddCard is asked about copies and limits, and InsertCard about kinds and sizes. DeckGrid is
 * checked in both directions: the corner it gives for an index must lead back to the same part and
 * index.
 */
#include "shell/deck_editor/deck_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "core/constants/cards.h"
#include "shell/deck_editor/deck_grid.h"

namespace vantor {
namespace {

using enum DeckPart;

const CardRecord kMonster = {.code = 1, .type = CTYPE_MONSTER};
// The alias makes this count as card 1, so both share one limit.
const CardRecord kOtherArt = {.code = 2, .alias_code = 1, .type = CTYPE_MONSTER};
const CardRecord kFusion = {.code = 3, .type = CTYPE_MONSTER | CTYPE_FUSION};

TEST(DeckRules, ArtworksShareOneAllowanceAcrossTheParts) {
  DeckList deck = {.main_deck = {&kMonster}, .side_deck = {&kOtherArt}};
  EXPECT_TRUE(CanAddCard(deck, kOtherArt, {}));
  // Two copies are held, one of each art. A limit of 2 given under the alias code refuses the
  // next, while without a limit a third is allowed and a fourth is not.
  EXPECT_FALSE(CanAddCard(deck, kOtherArt, {{kMonster.code, 2}}));
  EXPECT_FALSE(CanAddCard(deck, kFusion, {{kFusion.code, 0}}));
  deck.main_deck.push_back(&kOtherArt);
  EXPECT_FALSE(CanAddCard(deck, kMonster, {}));
}

TEST(DeckRules, EachPartTakesItsOwnKindUpToItsSize) {
  // The two numbers are the sizes reached while building and then while side decking.
  const std::tuple<DeckPart, CardRecord, int, int> cases[] = {
      {kMain, kMonster, 60, 64}, {kMain, kFusion, 0, 0},   {kExtra, kFusion, 15, 20}, {kExtra, kMonster, 0, 0},
      {kSide, kMonster, 15, 20}, {kSide, kFusion, 15, 20}, {kResults, kMonster, 0, 0}};
  for (const auto& [part, card, building, side_decking] : cases) {
    DeckList deck;
    // Carried over from the first loop to the second: a main deck stops at 60, and side decking
    // adds four more to reach 64.
    int held = 0;
    while (InsertCard(deck, part, card, kAtEnd, false)) ++held;
    EXPECT_EQ(held, building);
    while (InsertCard(deck, part, card, kAtEnd, true)) ++held;
    EXPECT_EQ(held, side_decking);
  }
}

// Of a card that its neighbour overlaps, only the left edge shows.
TEST(DeckGrid, EveryCardIsHitWhereItIsDrawn) {
  for (int count = 0; count <= 130; ++count) {
    // The counts stop at what side decking allows, 64 and 20, and the side deck runs through 0 to
    // 20 again and again.
    const DeckGrid deck = {std::min(count, 64), std::min(count, 20), count % 21, count, false, 0, count / 2};
    const DeckGrid pack = {.main_count = count, .pack_view = true, .first_pack_row = count > 96 ? 2 : 0};
    for (const DeckGrid& screen : {deck, pack}) {
      for (const DeckPart part : {kMain, kExtra, kSide, kResults}) {
        const CardGrid grid = screen.GridOf(part);
        // Only the indexes in view are tried; cards scrolled out have no place to hit.
        for (int index = grid.first; index < grid.end; ++index) {
          ASSERT_EQ(screen.SpotAt(grid.CornerOf(index) + Point(1, 60)), DeckSpot(part, index))
              << count << ": " << index;
        }
      }
    }
  }
}

TEST(DeckGrid, EmptyPlacesRowEndsAndThePackScrollBar) {
  const DeckGrid deck = {.main_count = 41, .extra_count = 15, .side_count = 3};
  EXPECT_EQ(deck.GridOf(kMain).CornerOf(10), Point(750, 164));
  // Inside the main deck but past its last card, so the spot names the part without an index.
  EXPECT_EQ(deck.SpotAt({790, 430}), DeckSpot(kMain));
  EXPECT_EQ(deck.SpotAt({771, 500}), DeckSpot(kExtra, 14, false));
  // One pixel further right, the last extra card is still hit but the flag changes. The same x in
  // a side deck of three finds no card.
  EXPECT_EQ(deck.SpotAt({772, 500}), DeckSpot(kExtra, 14, true));
  EXPECT_EQ(deck.SpotAt({772, 600}), DeckSpot(kSide));
  EXPECT_EQ(deck.SpotAt({500, 450}), DeckSpot());

  const auto pack_of = [](int count) { return DeckGrid{.main_count = count, .pack_view = true}; };
  // At twelve cards to a row, 84 fill seven rows, and 97 need nine, two of them hidden. The point
  // that hit card 11 then hits no card.
  EXPECT_EQ(pack_of(84).HiddenPackRows(), 0);
  EXPECT_EQ(pack_of(84).SpotAt({780, 170}), DeckSpot(kMain, 11));
  EXPECT_EQ(pack_of(97).HiddenPackRows(), 2);
  EXPECT_EQ(pack_of(97).SpotAt({780, 170}), DeckSpot());
}

}  // namespace
}  // namespace vantor
