// What the link markers on the field point to.
#include "core/field/field.h"

namespace vantor {

// Works out as bit masks which zones the monsters' link markers point to, and gathers the cards
// standing there. GetLinkedZone joins the markers of both sides into one player's mask, and
// GetLinkedGroup passes that mask for each wanted side to CollectZoneCards.
uint32_t DuelField::GetLinkedZone(uint8_t player) {
  uint32_t zones = 0;
  for (const DuelCard* card : players[player].Monsters()) zones |= card->GetLinkedZone() & ZMASK_ANY_SLOT;
  // An opposing monster's mask holds this player's zones in its upper bits, so they are shifted
  // down to line up.
  for (const DuelCard* card : players[1 - player].Monsters()) zones |= card->GetLinkedZone() >> ZMASK_OPPONENT_SHIFT;
  return zones;
}

void DuelField::GetLinkedGroup(uint8_t player, bool own, bool opponent, CardSet& cards) {
  cards.clear();
  for (const uint8_t side : Sides(player, own, opponent)) {
    CollectZoneCards(cards, side, ZONE_MONSTER, GetLinkedZone(side));
  }
}

void DuelField::CollectZoneCards(CardSet& cards, uint8_t player, uint32_t location, uint32_t zone) {
  if (!(location & ZONE_ONFIELD)) return;
  for (DuelCard* card : location == ZONE_MONSTER ? players[player].monster_slots : players[player].spell_slots) {
    if (card && (zone & 1)) cards.insert(card);
    // Empty slots use up a bit too, so bit n stays with slot n: a mask of binary 100 takes only
    // slot 2.
    zone >>= 1;
  }
}

bool DuelField::IsExtraZoneLinked(uint8_t player) {
  const CardVector& slots = players[player].monster_slots;
  DuelCard* const left = slots[SEQ_EXTRA_MONSTER_LEFT];
  return left && slots[SEQ_EXTRA_MONSTER_RIGHT] && left->IsExtraLinkState();
}

}  // namespace vantor
