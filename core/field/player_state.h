// One player's side of the field: life points, zones and piles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>

#include "core/constants/cards.h"
#include "core/objects/card_set.h"
#include "core/objects/card_state.h"

namespace vantor {

// The player and then the opponent, each only when asked for. Nobody for PLAYER_NONE.
inline std::span<const uint8_t> Sides(uint8_t player, bool own, bool opponent) {
  static constexpr std::array<uint8_t, 3> kInTurn{0, 1, 0};
  if (player >= PLAYER_NONE) return {};
  return std::span(kInTurn).subspan(player + !own, own + opponent);
}

struct PlayerState {
  // The slots or the pile of exactly one ZONE_ location; null for any other value.
  CardVector* Cards(uint32_t location);
  // How the pile of `location` numbers its cards; null for the zones and any other value.
  PileNumbering* PileBase(uint32_t location);

  // The cards of a zone in slot order, without the empty slots. The walk sees changes made while it runs.
  static auto Occupied(const CardVector& slots) {
    return slots | std::views::filter([](const DuelCard* card) { return card != nullptr; });
  }
  auto Monsters() const { return Occupied(monster_slots); }
  auto Spells() const { return Occupied(spell_slots); }

  uint32_t BlockedZones() const { return used_zones | disabled_zones; }
  // Also the index at which the face-up part of the extra deck begins.
  size_t FaceDownExtraCount() const;

  int32_t lp = 8000;
  int32_t start_count = 5;
  int32_t draw_count = 1;
  uint32_t used_zones = 0;  // Zone masks seen from this player; only the low half is used.
  uint32_t disabled_zones = 0;
  int32_t extra_faceup_count = 0;
  int32_t partner_extra_faceup_count = 0;
  CardVector monster_slots = CardVector(MONSTER_SLOT_COUNT);
  CardVector spell_slots = CardVector(SPELL_SLOT_COUNT);
  // In a pile a card's sequence is its index, and the top is the last element.
  CardVector deck;
  CardVector grave;
  CardVector hand;
  CardVector removed;
  CardVector extra;                           // The face-up cards are at the end.
  std::array<PileNumbering, 5> pile_bases{};  // Deck, grave, hand, removed and extra.
  // The waiting tag partner's piles.
  CardVector partner_deck;
  CardVector partner_hand;
  CardVector partner_extra;
};

}  // namespace vantor
