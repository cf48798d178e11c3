// The topics of the `Card` library, and the shapes that many of its functions share.
#pragma once

#include <cstdint>
#include <functional>

#include "core/scriptlib/binding.h"

namespace vantor {

LibraryTable CardIdentityFunctions();
LibraryTable CardStatFunctions();
LibraryTable CardPlaceFunctions();
LibraryTable CardAbilityFunctions();
LibraryTable CardEffectFunctions();
LibraryTable CardRelationFunctions();
LibraryTable CardCounterFunctions();

// In these, `kProperty` is a member or a method of the card, or a function of it.

template <auto kProperty>
auto CardValue(DuelCard* card) {
  return std::invoke(kProperty, card);
}

template <auto kProperty>
bool HasAnyOf(DuelCard* card, uint32_t bits) {
  return (std::invoke(kProperty, card) & bits) != 0;
}

template <auto kProperty>
bool HasAllOf(DuelCard* card, uint32_t bits) {
  return (std::invoke(kProperty, card) & bits) == bits;
}

template <auto kProperty>
auto CountOf(DuelCard* card) {
  return std::invoke(kProperty, card).size();
}

template <auto kMember>
auto Current(DuelCard* card) {
  return card->current.*kMember;
}

template <auto kMember>
auto Previous(DuelCard* card) {
  return card->previous.*kMember;
}

template <uint32_t kStatus>
bool HasStatus(DuelCard* card) {
  return card->TestStatus(kStatus);
}

// The player on whose behalf the script runs; PLAYER_NONE outside any effect.
inline uint8_t ReasonPlayer(const DuelCard* card) { return card->field().reason_player; }

// Asks a method that takes a player about the reason player.
template <auto kMethod>
auto ForReasonPlayer(DuelCard* card) {
  return (card->*kMethod)(ReasonPlayer(card));
}

// The same, unless the script names another player.
template <auto kMethod>
auto ForPlayer(DuelCard* card, NilAble<uint8_t> player) {
  return (card->*kMethod)(player.Or(ReasonPlayer(card)));
}

}  // namespace vantor
