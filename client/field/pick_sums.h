// The arithmetic of choosing cards by value: whether a choice is complete, and which further cards can lead to one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace vantor {

// What a card counts as: either of two values, which are equal for most cards.
struct PickValue {
  // The first value is the low half of the word; the high half is a second one unless it is 0.
  static constexpr PickValue FromWord(uint32_t word) {
    const int first = static_cast<int>(word & 0xffff);
    const int second = word > 0xffff ? static_cast<int>(word >> 16) : first;
    return {std::min(first, second), std::max(first, second)};
  }

  int small = 0;
  int big = 0;
};

using PickValues = std::span<const PickValue>;

struct PickVerdict {
  bool satisfied = false;     // by the picked cards as they are
  std::vector<bool> addable;  // for each candidate: some complete choice holds it and the picked cards
};

// Values too large to search within a frame or two give a generous verdict instead: the core checks every reply.

// The values must add up to `target`, with `min_more` to `max_more` cards beyond those picked.
PickVerdict CheckExactSum(PickValues picked, PickValues candidates, int target, int min_more, int max_more);
// The values must reach `target`, and no card may be superfluous.
PickVerdict CheckAtLeastSum(PickValues picked, PickValues candidates, int target);
// The values must add up to anything from `min` to `max`.
PickVerdict CheckTributeSum(PickValues picked, PickValues candidates, int min, int max);

}  // namespace vantor
