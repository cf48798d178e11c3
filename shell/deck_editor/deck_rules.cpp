/*
 * Decides which cards a part of the deck takes and how many, and puts them there. PlacesFor folds
 * kind and size into one number that InsertCard compares with the part's size, while CanAddCard
 * counts copies over all three parts. The two tests are separate, so code that brings in a new
 * card has to ask CanAddCard before it inserts.
 */
#include "shell/deck_editor/deck_rules.h"

#include <algorithm>
#include <cstddef>

#include "client/field/deck_order.h"

namespace vantor {
namespace {

constexpr size_t kSpareMainPlaces = 4;
constexpr size_t kSpareRowPlaces = 5;

// 0 when the card does not belong in the part.
size_t PlacesFor(const CardRecord& card, DeckPart part, bool side_decking) {
  switch (part) {
    // The bool counts as 0 or 1, so the 4 spare places are added only while side decking.
    case DeckPart::kMain: return card.IsExtraDeckCard() ? 0 : kMaxMainDeckSize + side_decking * kSpareMainPlaces;
    case DeckPart::kExtra: return card.IsExtraDeckCard() ? kMaxExtraDeckSize + side_decking * kSpareRowPlaces : 0;
    case DeckPart::kSide: return kMaxSideDeckSize + side_decking * kSpareRowPlaces;
    default: return 0;
  }
}

}  // namespace

DeckList::Cards* CardsOf(DeckList& deck, DeckPart part) {
  switch (part) {
    case DeckPart::kMain: return &deck.main_deck;
    case DeckPart::kExtra: return &deck.extra_deck;
    case DeckPart::kSide: return &deck.side_deck;
    default: return nullptr;
  }
}

bool CanAddCard(const DeckList& deck, const CardRecord& card, const BanList::Limits& limits) {
  const uint32_t key = card.CountedCode();
  const auto copies_in = [key](const DeckList::Cards& cards) {
    // A card counts by its own code or its alias, so versions of one card share a limit. With a
    // limit of 1, a copy in the side deck gives 1 < 1 and blocks another.
    return std::ranges::count_if(
        cards, [key](const CardRecord* held) { return held->code == key || held->alias_code == key; });
  };
  const auto limit = limits.find(key);
  const int allowed = limit == limits.end() ? kMaxCardCopies : limit->second;
  return copies_in(deck.main_deck) + copies_in(deck.extra_deck) + copies_in(deck.side_deck) < allowed;
}

bool InsertCard(DeckList& deck, DeckPart part, const CardRecord& card, int index, bool side_decking) {
  DeckList::Cards* cards = CardsOf(deck, part);
  // A card of the wrong kind has 0 places, so even an empty part counts as full for it.
  if (!cards || cards->size() >= PlacesFor(card, part, side_decking)) return false;
  cards->insert(index >= 0 && index < std::ssize(*cards) ? cards->begin() + index : cards->end(), &card);
  return true;
}

void SortDeck(DeckList& deck) {
  for (const DeckPart part : kDeckParts) {
    // kDeckParts holds only real parts, so CardsOf is not null here.
    std::ranges::sort(*CardsOf(deck, part),
                      [](const CardRecord* a, const CardRecord* b) { return DeckOrderByKind(*a, *b); });
  }
}

}  // namespace vantor
