// What the link markers on the field point to.
#include <bit>

#include "core/field/field.h"

namespace vantor {

uint32_t DuelField::GetLinkedZone(uint8_t player) {
  uint32_t zones = 0;
  for (const DuelCard* card : players[player].Monsters()) zones |= card->GetLinkedZone() & ZMASK_ANY_SLOT;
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
    zone >>= 1;
  }
}

bool DuelField::IsExtraZoneLinked(uint8_t player) {
  const CardVector& slots = players[player].monster_slots;
  if (!slots[SEQ_EXTRA_MONSTER_LEFT] || !slots[SEQ_EXTRA_MONSTER_RIGHT]) return false;
  uint32_t reached = 1u << SEQ_EXTRA_MONSTER_LEFT;
  uint32_t visited = 0;
  while (!(reached & 1u << SEQ_EXTRA_MONSTER_RIGHT)) {
    if (reached == visited) return false;
    const uint32_t bit = std::countr_zero(reached & ~visited);
    visited |= 1u << bit;
    const bool own_side = bit < ZMASK_OPPONENT_SHIFT;
    const DuelCard* card = GetFieldCard(own_side ? player : 1 - player, ZONE_MONSTER, bit % ZMASK_OPPONENT_SHIFT);
    if (!card) continue;
    // The opponent's monsters see the two halves of the mask the other way round.
    reached |= std::rotl(card->GetMutualLinkedZone(), own_side ? 0 : ZMASK_OPPONENT_SHIFT);
  }
  return true;
}

}  // namespace vantor
