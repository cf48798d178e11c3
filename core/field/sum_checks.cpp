// Trying every choice takes exponential time, so both checks remember instead which totals the cards so far can make.
#include "core/field/sum_checks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <memory_resource>
#include <vector>

#include "core/objects/card.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

using SumValues = std::span<const uint32_t>;

constexpr uint16_t kNothingChosen = 0xffff;  // The smallest value of an empty choice.

// A word of the equal check's table, or an entry of the greater check's, is handled in about a nanosecond, and a
// script's instruction takes about four.
constexpr int64_t kTableUnitsPerInstruction = 4;
constexpr size_t kBitsPerWord = 64;

// A card with one value offers that one twice.
std::array<uint16_t, 2> ValuesOf(uint32_t packed) {
  const auto first = static_cast<uint16_t>(packed);
  const auto second = static_cast<uint16_t>(packed >> 16);
  return {first, second != 0 ? second : first};
}

int64_t LargestTotal(SumValues cards) {
  int64_t total = 0;
  for (const uint32_t card : cards) total += std::ranges::max(ValuesOf(card));
  return total;
}

// Sums of levels, which are nearly all sums, need no more memory than this.
class StackArena {
 public:
  StackArena() {}
  std::pmr::memory_resource* get() { return &resource_; }

 private:
  std::array<std::byte, 1024> buffer_;
  std::pmr::monotonic_buffer_resource resource_{buffer_.data(), buffer_.size()};
};

// Rows of one bit for each total from 0 to the target.
class TotalTable {
 public:
  TotalTable(size_t target, size_t rows) : target_(target), width_(target / kBits + 1), words_(arena_.get()) {
    words_.resize(rows * width_);
    words_[0] = 1;
  }

  bool HasTarget(size_t row) const { return (words_[row * width_ + target_ / kBits] >> target_ % kBits & 1) != 0; }

  // Adds each of the card's values to every total of row `from`, and enters the results into row `to`.
  void Offer(uint32_t card, size_t from, size_t to) { Combine(card, from, to, true, false); }
  // Replaces the totals of the first row by those that include the card.
  void Force(uint32_t card, bool zero_allowed) { Combine(card, 0, 0, false, zero_allowed); }

 private:
  static constexpr size_t kBits = kBitsPerWord;

  // Downwards, so that a row can be its own source.
  void Combine(uint32_t card, size_t from, size_t to, bool keep_old, bool zero_allowed) {
    const auto [first, second] = ValuesOf(card);
    const uint64_t* source = &words_[from * width_];
    uint64_t* result = &words_[to * width_];
    for (size_t word = width_; word-- > 0;) {
      uint64_t totals = keep_old ? result[word] : 0;
      if (first != 0 || zero_allowed) totals |= Shifted(source, word, first);
      if (second != first) totals |= Shifted(source, word, second);
      result[word] = totals;
    }
  }

  static uint64_t Shifted(const uint64_t* row, size_t word, size_t distance) {
    const size_t words = distance / kBits;
    const size_t bits = distance % kBits;
    if (word < words) return 0;
    const uint64_t carry = bits != 0 && word > words ? row[word - words - 1] >> (kBits - bits) : 0;
    return row[word - words] << bits | carry;
  }

  StackArena arena_;
  size_t target_;
  size_t width_;
  std::pmr::vector<uint64_t> words_;
};

// A forced card may count as 0, but not the last: the sum would be complete without it.
bool ForcedCardsMake(SumValues forced, size_t target) {
  TotalTable totals(target, 1);
  for (size_t i = 0; i < forced.size(); ++i) totals.Force(forced[i], i + 1 < forced.size());
  return totals.HasTarget(0);
}

// With `min` (at least 1) to `max` free cards, and no card counting as 0.
bool ForcedAndFreeCardsMake(SumValues forced, SumValues free_cards, size_t target, size_t min, size_t max) {
  // Row n holds the totals with n free cards. When there is no real maximum, the last row holds "min or more".
  const bool open_ended = max >= std::min(free_cards.size(), target);
  const size_t last_row = open_ended ? min : max;
  TotalTable totals(target, last_row + 1);
  for (const uint32_t card : forced) totals.Force(card, false);
  for (size_t seen = 0; seen < free_cards.size(); ++seen) {
    if (open_ended) totals.Offer(free_cards[seen], last_row, last_row);
    for (size_t row = std::min(seen + 1, last_row); row > 0; --row) totals.Offer(free_cards[seen], row - 1, row);
    for (size_t row = min; row <= last_row; ++row) {
      if (totals.HasTarget(row)) return true;
    }
  }
  return false;
}

// For each total, the choice that makes it with the largest smallest value: that choice may overshoot the most.
// 0 stands for a total that cannot be made, or only with a card that adds nothing.
class SmallestValueTable {
 public:
  SmallestValueTable(size_t target, size_t size)
      : target_(target), smallest_(size, 0, arena_.get()), next_(size, 0, arena_.get()) {
    smallest_[0] = kNothingChosen;
  }

  void Offer(uint32_t card) {
    next_ = smallest_;
    Spread(card);
  }
  void Force(uint32_t card) {
    std::ranges::fill(next_, 0);
    Spread(card);
  }
  void DropTotalsAtTarget() { std::fill(smallest_.begin() + static_cast<ptrdiff_t>(target_), smallest_.end(), 0); }

  // Whether adding the value to some choice reaches the target and overshoots by less than that choice's smallest.
  bool IsCompletedBy(size_t value) const {
    for (size_t total = target_ - std::min(target_, value); total < smallest_.size(); ++total) {
      if (total + value - target_ < smallest_[total]) return true;
    }
    return false;
  }

 private:
  void Spread(uint32_t card) {
    for (const uint16_t value : ValuesOf(card)) {
      for (size_t total = value; total < next_.size(); ++total) {
        next_[total] = std::max(next_[total], std::min(smallest_[total - value], value));
      }
    }
    smallest_.swap(next_);
  }

  StackArena arena_;
  size_t target_;
  std::pmr::vector<uint16_t> smallest_;
  std::pmr::vector<uint16_t> next_;
};

std::pmr::vector<uint32_t> SumValuesOf(std::span<DuelCard* const> cards, StackArena& arena) {
  std::pmr::vector<uint32_t> values(cards.size(), arena.get());
  std::ranges::transform(cards, values.begin(), &DuelCard::sum_value);
  return values;
}

}  // namespace

bool CheckSumEqual(SumValues cards, int32_t target, int32_t min, int32_t max, int32_t forced) {
  if (forced < 0 || forced > std::ssize(cards) || target < 0 || target > LargestTotal(cards)) return false;
  const SumValues forced_cards = cards.first(forced);
  const SumValues free_cards = cards.subspan(forced);
  if (min <= 0 && max >= 0 && ForcedCardsMake(forced_cards, target)) return true;
  min = std::max(min, 1);
  if (min > max || min > std::ssize(free_cards)) return false;
  return ForcedAndFreeCardsMake(forced_cards, free_cards, target, min, max);
}

bool CheckSumGreater(SumValues cards, int32_t target, int32_t forced) {
  if (target <= 0) return forced == 0 && target + kNothingChosen > 0;
  if (forced < 0 || forced > std::ssize(cards) || target > LargestTotal(cards)) return false;
  size_t largest_value = 0;
  for (const uint32_t card : cards) largest_value = std::max<size_t>(largest_value, std::ranges::max(ValuesOf(card)));

  SmallestValueTable table(target, target + largest_value);
  for (const uint32_t card : cards.first(forced)) {
    // Only the last forced card may reach the target.
    table.DropTotalsAtTarget();
    table.Force(card);
  }
  if (table.IsCompletedBy(0)) return true;
  table.DropTotalsAtTarget();
  for (const uint32_t card : cards.subspan(forced)) {
    if (std::ranges::any_of(ValuesOf(card), [&](uint16_t value) { return table.IsCompletedBy(value); })) return true;
    table.Offer(card);
  }
  return false;
}

SumCheckCost SumEqualCost(std::span<DuelCard* const> cards, int32_t target, int32_t min, int32_t max, int32_t forced) {
  StackArena arena;
  const std::pmr::vector<uint32_t> values = SumValuesOf(cards, arena);
  if (forced < 0 || forced > std::ssize(values) || target < 0 || target > LargestTotal(values)) return {};
  // As ForcedCardsMake and ForcedAndFreeCardsMake go: the forced cards into one row, then each free card into every
  // row of a count it can be part of.
  const auto width = static_cast<int64_t>(target) / kBitsPerWord + 1;
  const int64_t free_count = std::ssize(values) - forced;
  int64_t rows = 1;
  min = std::max(min, 1);
  if (min <= max && min <= free_count) {
    const bool open_ended = max >= std::min<int64_t>(free_count, target);
    rows = (open_ended ? min : max) + int64_t{1};
  }
  const int64_t words = (forced + free_count * rows) * width;
  return {words / kTableUnitsPerInstruction, static_cast<size_t>(rows * width) * sizeof(uint64_t)};
}

SumCheckCost SumGreaterCost(std::span<DuelCard* const> cards, int32_t target, int32_t forced) {
  StackArena arena;
  const std::pmr::vector<uint32_t> values = SumValuesOf(cards, arena);
  if (target <= 0 || forced < 0 || forced > std::ssize(values) || target > LargestTotal(values)) return {};
  int64_t largest_value = 0;
  for (const uint32_t card : values) largest_value = std::max<int64_t>(largest_value, std::ranges::max(ValuesOf(card)));
  // Each card copies the table once and spreads two values over it; the table has two rows of 16 bits.
  const int64_t entries = target + largest_value;
  constexpr int64_t kPassesPerCard = 3;
  return {std::ssize(values) * kPassesPerCard * entries / kTableUnitsPerInstruction,
          static_cast<size_t>(entries) * 2 * sizeof(uint16_t)};
}

SumCheckLease::SumCheckLease(DuelInstance& duel, SumCheckCost cost) : duel_(duel) {
  lua_State* state = duel_.library_call_state;
  if (!state) return;
  duel_.ChargeScriptWork(cost.instructions);
  duel_.script_host.budget.ReserveCoreMemory(state, cost.table_bytes);
  bytes_ = cost.table_bytes;
}

SumCheckLease::~SumCheckLease() { duel_.script_host.budget.ReleaseCoreMemory(bytes_); }

bool CheckSumReachable(SumValues cards, int32_t target) {
  if (target <= 0 || target > LargestTotal(cards)) return false;
  TotalTable totals(target, 1);
  for (const uint32_t card : cards) totals.Force(card, false);
  return totals.HasTarget(0);
}

bool CheckSumJustReached(SumValues cards, int32_t target) {
  int64_t smallest_total = 0;
  uint16_t smallest = kNothingChosen;
  for (const uint32_t card : cards) {
    const uint16_t value = std::ranges::min(ValuesOf(card));
    smallest_total += value;
    smallest = std::min(smallest, value);
  }
  return LargestTotal(cards) >= target && smallest_total - smallest < target;
}

bool CheckSumEqual(std::span<DuelCard* const> cards, int32_t target, int32_t min, int32_t max, int32_t forced) {
  if (SumEqualCost(cards, target, min, max, forced).instructions > kScriptInstructionBudget) return false;
  StackArena arena;
  return CheckSumEqual(SumValuesOf(cards, arena), target, min, max, forced);
}

bool CheckSumGreater(std::span<DuelCard* const> cards, int32_t target, int32_t forced) {
  if (SumGreaterCost(cards, target, forced).instructions > kScriptInstructionBudget) return false;
  StackArena arena;
  return CheckSumGreater(SumValuesOf(cards, arena), target, forced);
}

}  // namespace vantor
