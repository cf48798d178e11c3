// Whether some choice of cards can meet a target number. Each chosen card contributes one of the two 16-bit values of
// its `sum_value` (a high half of 0 means that it has only one). The first `forced` cards must all be chosen.
#pragma once

#include <cstdint>
#include <span>

namespace vantor {

class DuelCard;

// The values add up to exactly the target, with `min` to `max` cards chosen besides the forced ones.
bool CheckSumEqual(std::span<DuelCard* const> cards, int32_t target, int32_t min, int32_t max, int32_t forced);

// The values reach the target, but would not without the smallest one chosen before the last.
bool CheckSumGreater(std::span<DuelCard* const> cards, int32_t target, int32_t forced);

// The same two checks over the packed values themselves.
bool CheckSumEqual(std::span<const uint32_t> cards, int32_t target, int32_t min, int32_t max, int32_t forced);
bool CheckSumGreater(std::span<const uint32_t> cards, int32_t target, int32_t forced);

// These two judge a choice that has been made, so every card takes part.
// The values can add up to exactly the target, with no card counting as 0.
bool CheckSumReachable(std::span<const uint32_t> cards, int32_t target);
// The larger values reach the target, and the smaller ones would not if the smallest card were left out.
bool CheckSumJustReached(std::span<const uint32_t> cards, int32_t target);

}  // namespace vantor
