// What may be put where while a deck is being built. Whether the finished deck is legal is for the room to say.
#pragma once

#include "content/ban_list.h"
#include "content/deck_list.h"

namespace vantor {

// Where a card on the deck screen can be.
enum class DeckPart { kNone, kMain, kExtra, kSide, kResults };

inline constexpr DeckPart kDeckParts[] = {DeckPart::kMain, DeckPart::kExtra, DeckPart::kSide};
inline constexpr int kAtEnd = -1;

// Null for what is no part of a deck.
DeckList::Cards* CardsOf(DeckList& deck, DeckPart part);

// Whether the copy limit leaves room for one more.
bool CanAddCard(const DeckList& deck, const CardRecord& card, const BanList::Limits& limits);

// Inserts before `index`, or at the end if no card is there. False when the part is full or not for this kind of card.
// The copy limit is not checked, since a card may only be moving. While side decking, the parts hold a few cards more
// so that there is room to swap.
bool InsertCard(DeckList& deck, DeckPart part, const CardRecord& card, int index, bool side_decking);

void SortDeck(DeckList& deck);

}  // namespace vantor
