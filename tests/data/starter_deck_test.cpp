/*
 * Loads the starter cards and their ban list, then reads each listed deck from its file and checks
 * its size and legality.
 */
#include <gtest/gtest.h>

#include "content/card_database.h"
#include "content/deck_store.h"
#include "tests/support/content/null_engine.h"
#include "tests/support/duel/starter_set.h"
#include "tests/support/files/build_paths.h"

namespace vantor {
namespace {

TEST(StarterDecks, AreLegalUnderTheStarterBanListInBothStandardPools) {
  constexpr uint32_t kBothStandardPools = 4;
  const NullEngine engine;
  ASSERT_TRUE(card_database.LoadCardFile((StarterDataFolder() / "cards.cdb").wstring()));
  DeckStore store;
  store.ParseBanListFile(StarterDataFolder() / "lflist.conf");
  ASSERT_EQ(store.ban_lists.size(), 1u);
  // An empty set would skip the loop and pass without checking a deck.
  ASSERT_EQ(StarterSet::Get().decks().size(), 3u);

  for (const StarterDeck& listed : StarterSet::Get().decks()) {
    SCOPED_TRACE(listed.name);
    DeckList deck;
    ASSERT_TRUE(DeckStore::ReadDeckFile(deck, (StarterDataFolder() / "deck" / (listed.name + ".vtd")).wstring()));
    // The sizes are compared with the listing because a deck that lost a card in reading might
    // still be legal.
    EXPECT_EQ(deck.main_deck.size(), listed.main.size());
    EXPECT_EQ(deck.extra_deck.size(), listed.extra.size());
    EXPECT_EQ(deck.side_deck.size(), listed.side.size());
    // Zero is the result that stands for a legal deck.
    EXPECT_EQ(store.ValidateDeck(deck, store.ban_lists.front().hash, kBothStandardPools), 0u);
  }
}

}  // namespace
}  // namespace vantor
