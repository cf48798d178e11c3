// How a prompt lists the effects of many cards that offer the same thing, such as the permits for an activation or the
// ways of a summon. A card's first few are all that a real card has, so the rest of a hoard of clones are neither asked
// nor listed; and when more are left than a prompt lists, every card's first ones come before any card's second, so
// that the full shares of many hostile cards push no honest card's effect out of the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/objects/duel.h"
#include "core/script/owners.h"

namespace vantor {

// Counts the effects met of each card, known by the script that holds them (see HolderOfEffect).
class CardShares {
 public:
  explicit CardShares(const ScriptOwners& owners) : owners_(owners) {}

  // The effect's place among its card's met so far, from 1.
  int64_t Meet(const DuelEffect& effect);
  // Meets the effect, and answers whether it is within its card's share, the few that are asked and listed.
  bool Admits(const DuelEffect& effect) { return Meet(effect) <= kRaisersShareOfACardsEffects; }

 private:
  const ScriptOwners& owners_;
  std::vector<std::pair<ScriptOwner, int64_t>> met_;
};

// Orders the effects that a prompt lists for the card `card`, to be chosen by `player`, when there are more than
// `room`: by their place among their card's, and at each place the card's own first, then those of the player's
// cards, since many scripts that each hold one would otherwise fill the list. Fewer keep their order.
void OrderForAPrompt(const ScriptOwners& owners, std::span<DuelEffect*> effects, size_t room, const DuelCard* card,
                     uint8_t player);

}  // namespace vantor
