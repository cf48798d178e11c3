// A deck in memory: three ordered lists of cards that the card database owns.
#pragma once

#include <cstddef>
#include <vector>

#include "content/card_record.h"

namespace vantor {

inline constexpr size_t kMinMainDeckSize = 40;
inline constexpr size_t kMaxMainDeckSize = 60;
inline constexpr size_t kMaxExtraDeckSize = 15;
inline constexpr size_t kMaxSideDeckSize = 15;

struct DeckList {
  using Cards = std::vector<const CardRecord*>;

  Cards main_deck;
  Cards extra_deck;
  Cards side_deck;

  bool operator==(const DeckList&) const = default;
};

}  // namespace vantor
