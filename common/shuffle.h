// The one way in which decks are shuffled. Unlike std::shuffle, it gives the same order with every standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <utility>

namespace vantor {

template <typename Card>
void ShuffleCards(std::mt19937& engine, std::span<Card> cards) {
  for (size_t i = 0; i + 1 < cards.size(); ++i) {
    const auto choices = static_cast<uint32_t>(cards.size() - i);
    const uint32_t unbiased_limit = UINT32_MAX - UINT32_MAX % choices;
    uint32_t drawn = engine();
    while (drawn >= unbiased_limit) drawn = engine();
    std::swap(cards[i], cards[i + drawn % choices]);
  }
}

}  // namespace vantor
