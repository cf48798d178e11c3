// Whether some choice of cards can meet a target number. Each chosen card contributes one of the two 16-bit values of
// its `sum_value` (a high half of 0 means that it has only one). The first `forced` cards must all be chosen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantor {

class DuelCard;
class DuelInstance;

// Over cards, a check that would take longer than a script's whole budget answers false, wherever it is asked.
// The values add up to exactly the target, with `min` to `max` cards chosen besides the forced ones.
bool CheckSumEqual(std::span<DuelCard* const> cards, int32_t target, int32_t min, int32_t max, int32_t forced);

// The values reach the target, but would not without the smallest one chosen before the last.
bool CheckSumGreater(std::span<DuelCard* const> cards, int32_t target, int32_t forced);

// The same two checks over the packed values themselves.
bool CheckSumEqual(std::span<const uint32_t> cards, int32_t target, int32_t min, int32_t max, int32_t forced);
bool CheckSumGreater(std::span<const uint32_t> cards, int32_t target, int32_t forced);

// What a check of CheckSumEqual or CheckSumGreater will take: its work, in the instructions of a script that take as
// long, and the bytes of its table. Both grow with the target and the number of cards, so a script's check is charged
// for them before it starts.
struct SumCheckCost {
  int64_t instructions = 0;
  size_t table_bytes = 0;
};
SumCheckCost SumEqualCost(std::span<DuelCard* const> cards, int32_t target, int32_t min, int32_t max, int32_t forced);
SumCheckCost SumGreaterCost(std::span<DuelCard* const> cards, int32_t target, int32_t forced);

// Charges the library function that asks for a check, before the check runs, and holds the memory of its table for as
// long as the check runs. The script error is raised, and nothing is held, when either would pass the script's bounds.
// A check that the core makes on its own is not charged.
class SumCheckLease {
 public:
  SumCheckLease(DuelInstance& duel, SumCheckCost cost);
  ~SumCheckLease();
  SumCheckLease(const SumCheckLease&) = delete;
  SumCheckLease& operator=(const SumCheckLease&) = delete;

 private:
  DuelInstance& duel_;
  size_t bytes_ = 0;
};

// These two judge a choice that has been made, so every card takes part.
// The values can add up to exactly the target, with no card counting as 0.
bool CheckSumReachable(std::span<const uint32_t> cards, int32_t target);
// The larger values reach the target, and the smaller ones would not if the smallest card were left out.
bool CheckSumJustReached(std::span<const uint32_t> cards, int32_t target);

}  // namespace vantor
