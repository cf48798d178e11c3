// The fixture of the deck tests: a card database in which a code tells what its card is.
#pragma once

#include <numeric>
#include <vector>

#include "content/deck_store.h"
#include "core/constants/cards.h"
#include "tests/content/content_test.h"

namespace vantor {

class DeckTest : public ContentTest {
 protected:
  using Codes = std::vector<uint32_t>;

  static constexpr uint32_t kFirstMain = 1000;   // and the 399 codes after it
  static constexpr uint32_t kFirstExtra = 2000;  // and the 19 after it
  static constexpr uint32_t kToken = 3000;
  static constexpr uint32_t kOtherArtwork = 3001;  // of kFirstMain

  DeckTest() {
    constexpr uint32_t kExtraKinds[] = {CTYPE_FUSION, CTYPE_SYNCHRO, CTYPE_XYZ, CTYPE_LINK};
    for (const uint32_t code : Range(kFirstMain, 400)) AddCard(code, 0);
    for (const uint32_t code : Range(kFirstExtra, 20)) AddCard(code, kExtraKinds[code % 4]);
    AddCard(kToken, CTYPE_TOKEN);
    AddCard(kOtherArtwork, 0, kFirstMain);
  }

  static Codes Range(uint32_t first, size_t count) {
    Codes codes(count);
    std::iota(codes.begin(), codes.end(), first);
    return codes;
  }

  static Codes Join(std::initializer_list<Codes> parts) {
    Codes codes;
    for (const Codes& part : parts) codes.insert(codes.end(), part.begin(), part.end());
    return codes;
  }

  // Takes the cards as they are, whatever the deck rules say.
  static DeckList Deck(const Codes& main, const Codes& extra = {}, const Codes& side = {}) {
    return {CardsOf(main), CardsOf(extra), CardsOf(side)};
  }

 private:
  static void AddCard(uint32_t code, uint32_t type, uint32_t alias = 0) {
    card_database.StoreCard({.code = code, .alias_code = alias, .type = CTYPE_MONSTER | type, .ot = 0xf}, {});
  }

  static DeckList::Cards CardsOf(const Codes& codes) {
    DeckList::Cards cards;
    for (const uint32_t code : codes) cards.push_back(&card_database.all_records().at(code));
    return cards;
  }
};

}  // namespace vantor
