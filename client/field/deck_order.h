// The orders in which the deck builder sorts decks and search results. All are strict weak orders.
#pragma once

#include "content/card_record.h"

namespace vantor {

// Monsters, then spells, then traps; the three differ in what counts first among monsters.
bool DeckOrderByKind(const CardRecord& a, const CardRecord& b);
bool DeckOrderByAttack(const CardRecord& a, const CardRecord& b);
bool DeckOrderByDefense(const CardRecord& a, const CardRecord& b);

bool DeckOrderByName(const CardRecord& a, const CardRecord& b);

}  // namespace vantor
