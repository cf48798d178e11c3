/*
 * Maps a ZONE_ location to the vector and the numbering that belong to it, and finds where the
 * face-up extra deck begins.
 */
#include "core/field/player_state.h"

#include <algorithm>

namespace vantor {

CardVector* PlayerState::Cards(uint32_t location) {
  switch (location) {
    case ZONE_DECK: return &deck;
    case ZONE_HAND: return &hand;
    case ZONE_MONSTER: return &monster_slots;
    case ZONE_SPELL: return &spell_slots;
    case ZONE_GRAVE: return &grave;
    case ZONE_REMOVED: return &removed;
    case ZONE_EXTRA: return &extra;
    default: return nullptr;
  }
}

PileNumbering* PlayerState::PileBase(uint32_t location) {
  switch (location) {
    case ZONE_DECK: return &pile_bases[0];
    case ZONE_GRAVE: return &pile_bases[1];
    case ZONE_HAND: return &pile_bases[2];
    case ZONE_REMOVED: return &pile_bases[3];
    case ZONE_EXTRA: return &pile_bases[4];
    default: return nullptr;
  }
}

size_t PlayerState::FaceDownExtraCount() const {
  // The min keeps the unsigned subtraction from wrapping. With 15 cards, 4 of them face up, the
  // result is 11.
  return extra.size() - std::min(extra.size(), static_cast<size_t>(extra_faceup_count));
}

}  // namespace vantor
