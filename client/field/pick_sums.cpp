// Trying every subset would take time exponential in the number of cards. These checks track the totals that can be
// reached instead, as sets of bits.
#include "client/field/pick_sums.h"

#include <limits>
#include <utility>

namespace vantor {
namespace {

constexpr int kWordBits = 64;

// A set of totals from 0 to a limit.
class Totals {
 public:
  explicit Totals(int limit) : limit_(limit), words_(static_cast<size_t>(limit / kWordBits + 1)) {}

  // The totals that the cards give when every one of them counts.
  static Totals OfAll(PickValues cards, int limit) {
    Totals totals(limit);
    totals.words_[0] = 1;
    for (const PickValue card : cards) {
      const Totals before = std::exchange(totals, Totals(limit));
      totals.AddPlus(before, card);
    }
    return totals;
  }

  // Adds each total of `from`, raised by either value of the card.
  void AddPlus(const Totals& from, PickValue card) {
    AddShifted(from, card.small);
    if (card.big != card.small) AddShifted(from, card.big);
  }
  void AddOptional(PickValue card) { AddPlus(Totals(*this), card); }
  void Remove(int total) { words_[total / kWordBits] &= ~(uint64_t{1} << total % kWordBits); }

  bool Has(int total) const {
    return total >= 0 && total <= limit_ && (words_[total / kWordBits] >> total % kWordBits & 1);
  }
  bool HasAny(int low, int high) const {
    for (int total = std::max(low, 0); total <= std::min(high, limit_); ++total) {
      if (Has(total)) return true;
    }
    return false;
  }

 private:
  void AddShifted(const Totals& from, int shift) {
    const auto word_shift = static_cast<size_t>(shift / kWordBits);
    const int bit_shift = shift % kWordBits;
    uint64_t carry = 0;
    for (size_t i = word_shift; i < words_.size(); ++i) {
      const uint64_t word = from.words_[i - word_shift];
      words_[i] |= word << bit_shift | carry;
      carry = bit_shift == 0 ? 0 : word >> (kWordBits - bit_shift);
    }
  }

  int limit_;
  std::vector<uint64_t> words_;
};

// Totals by the number of optional cards that went into them.
struct CountedTotals {
  void AddOptional(PickValue card) {
    for (size_t count = by_count.size() - 1; count > 0; --count) by_count[count].AddPlus(by_count[count - 1], card);
  }

  std::vector<Totals> by_count;
};

// Totals in which every card counts with its smaller value.
struct SmallTotals {
  void AddOptional(PickValue card) { totals.AddOptional({card.small, card.small}); }

  Totals totals;
};

// Appends, for each card, what `test` says of it and of `table` with all the other cards added. Halving the list lets
// the cards share that work.
template <typename Table, typename Test>
void TestAgainstOthers(PickValues cards, Table table, const Test& test, std::vector<bool>& results) {
  if (cards.empty()) return;
  if (cards.size() == 1) return results.push_back(test(cards[0].small, table) || test(cards[0].big, table));
  const PickValues first = cards.first(cards.size() / 2);
  const PickValues second = cards.subspan(first.size());
  Table with_second = table;
  for (const PickValue card : second) with_second.AddOptional(card);
  TestAgainstOthers(first, std::move(with_second), test, results);
  for (const PickValue card : first) table.AddOptional(card);
  TestAgainstOthers(second, std::move(table), test, results);
}

int Sum(PickValues cards, int PickValue::*value) {
  int sum = 0;
  for (const PickValue& card : cards) sum += card.*value;
  return sum;
}

int Least(PickValues cards, int PickValue::*value) {
  return cards.empty() ? std::numeric_limits<int>::max() : std::ranges::min(cards, {}, value).*value;
}

bool TooLargeToSearch(size_t set_updates, int limit) {
  constexpr size_t kWordBudget = size_t{1} << 21;
  return set_updates * static_cast<size_t>(limit / kWordBits + 1) > kWordBudget;
}

PickVerdict AllOrNone(bool satisfied, PickValues candidates, bool addable) {
  return {satisfied, std::vector<bool>(candidates.size(), addable)};
}

}  // namespace

PickVerdict CheckExactSum(PickValues picked, PickValues candidates, int target, int min_more, int max_more) {
  const int picked_small = Sum(picked, &PickValue::small);
  const int picked_big = Sum(picked, &PickValue::big);
  if (target < picked_small || target > picked_big + Sum(candidates, &PickValue::big)) {
    return AllOrNone(false, candidates, false);
  }
  const bool count_fits = min_more <= 0 && 0 <= max_more;
  // Beside the card under test, from none to one less than this many others may be added.
  const auto counts = static_cast<size_t>(std::clamp(max_more, 0, static_cast<int>(candidates.size())));
  if (TooLargeToSearch(picked.size() + candidates.size() * counts, target)) {
    return AllOrNone(count_fits && target <= picked_big, candidates, counts > 0 && target > picked_small);
  }

  Totals start = Totals::OfAll(picked, target);
  PickVerdict verdict{.satisfied = count_fits && start.Has(target)};
  if (counts == 0) return AllOrNone(verdict.satisfied, candidates, false);
  start.Remove(target);  // A sum that is complete takes no further card, not even one that counts as 0.
  CountedTotals table{std::vector(counts, Totals(target))};
  table.by_count[0] = std::move(start);
  const auto completes = [&](int value, const CountedTotals& others) {
    for (auto count = static_cast<size_t>(std::max(min_more - 1, 0)); count < counts; ++count) {
      if (others.by_count[count].Has(target - value)) return true;
    }
    return false;
  };
  TestAgainstOthers(candidates, std::move(table), completes, verdict.addable);
  return verdict;
}

PickVerdict CheckAtLeastSum(PickValues picked, PickValues candidates, int target) {
  const int picked_small = Sum(picked, &PickValue::small);
  if (target <= picked_small) return AllOrNone(true, candidates, false);
  const int picked_big = Sum(picked, &PickValue::big);
  PickVerdict verdict{.satisfied = target <= picked_big && picked_big - Least(picked, &PickValue::big) < target};

  const int missing = target - picked_small;
  const int limit = std::min(missing, Sum(candidates, &PickValue::small));
  if (TooLargeToSearch(candidates.size(), limit)) return AllOrNone(verdict.satisfied, candidates, true);

  // The total may pass the target by less than the least card. The other candidates count with their smaller values.
  const int least_picked = Least(picked, &PickValue::small);
  const auto completes = [&](int value, const SmallTotals& others) {
    const int rest = missing - value;
    return others.totals.HasAny(rest, rest + std::min(least_picked, value) - 1);
  };
  TestAgainstOthers(candidates, SmallTotals{Totals::OfAll({}, limit)}, completes, verdict.addable);
  return verdict;
}

PickVerdict CheckTributeSum(PickValues picked, PickValues candidates, int min, int max) {
  Totals start = Totals::OfAll(picked, std::max(max, 0));
  PickVerdict verdict{.satisfied = start.HasAny(min, max)};
  const auto completes = [&](int value, const Totals& others) { return others.HasAny(min - value, max - value); };
  TestAgainstOthers(candidates, std::move(start), completes, verdict.addable);
  return verdict;
}

}  // namespace vantor
