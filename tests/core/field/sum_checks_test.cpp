// The sum checks remember totals instead of trying every choice. Here they are held against trying every choice.
#include "core/field/sum_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace vantor {
namespace {

using Cards = std::vector<uint32_t>;
using Choice = std::vector<int>;  // The values used, in the order of the cards.

// Tries each card from `next` on with its low half, its high half and, from index `forced` on,
// left out. `accepts` judges a choice only once it is complete, and the first one accepted ends
// the search. Six cards give at most 3^6 = 729 choices.
bool AnyChoice(const Cards& cards, size_t forced, const std::function<bool(const Choice&)>& accepts, size_t next = 0,
               const Choice& chosen = {}) {
  if (next == cards.size()) return accepts(chosen);
  const auto with = [&](uint32_t value) {
    Choice longer = chosen;
    longer.push_back(static_cast<int>(value));
    // A half of 0 is no value, so a card without a second value is not counted as used for 0.
    return value != 0 && AnyChoice(cards, forced, accepts, next + 1, longer);
  };
  return with(cards[next] & 0xffff) || with(cards[next] >> 16) ||
         (next >= forced && AnyChoice(cards, forced, accepts, next + 1, chosen));
}

int Total(const Choice& choice) { return std::accumulate(choice.begin(), choice.end(), 0); }

TEST(SumChecks, AgreeWithTryingEveryChoice) {
  std::mt19937 random(1);
  const auto below = [&](size_t bound) { return static_cast<int>(random() % bound); };
  for (int round = 0; round < 2000; ++round) {
    const int scale = round % 2 == 0 ? 1 : 30;  // Large totals span several words of the table.
    Cards cards(1 + below(6));
    // The largest halves are 6 * 30 = 180 and 8 * 30 = 240, so neither spills out of its 16 bits.
    for (uint32_t& card : cards) card = (1 + below(6)) * scale | (below(3) == 0 ? below(9) * scale << 16 : 0);
    const int target = (1 + below(16)) * scale;
    const int forced = below(std::min<size_t>(cards.size(), 2) + 1);
    const int min = below(3);
    const int max = min + below(5);

    const auto is_exact = [&](const Choice& choice) {
      // Forced cards are in every choice, so what exceeds their number is free.
      const auto free_cards = std::ssize(choice) - forced;
      return Total(choice) == target && free_cards >= min && free_cards <= max;
    };
    ASSERT_EQ(CheckSumEqual(cards, target, min, max, forced), AnyChoice(cards, forced, is_exact)) << round;

    const auto just_reaches = [&](const Choice& choice) {
      if (Total(choice) < target) return false;
      // Leaving the last value out of the minimum changes no answer: if only that one could go,
      // the choice without it would be accepted itself.
      return choice.size() == 1 || Total(choice) - *std::min_element(choice.begin(), choice.end() - 1) < target;
    };
    ASSERT_EQ(CheckSumGreater(cards, target, 0), AnyChoice(cards, 0, just_reaches)) << round;
  }
}

TEST(SumChecks, ZeroesAndForcedCards) {
  EXPECT_TRUE(CheckSumEqual(Cards{3}, 0, 0, 1, 0));
  EXPECT_FALSE(CheckSumEqual(Cards{3}, 0, 1, 1, 0));
  // The card worth 0 cannot be used, so 4 is reached with one card and never with two.
  EXPECT_TRUE(CheckSumEqual(Cards{0, 4}, 4, 1, 2, 0));
  EXPECT_FALSE(CheckSumEqual(Cards{0, 4}, 4, 2, 2, 0));
  EXPECT_TRUE(CheckSumGreater(Cards{3, 4}, 5, 1));
  EXPECT_FALSE(CheckSumGreater(Cards{1, 9}, 5, 1));  // The forced card would be superfluous.
}

}  // namespace
}  // namespace vantor
