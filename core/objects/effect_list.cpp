#include "core/objects/effect_list.h"

#include "core/objects/effect.h"

namespace vantor {

void EffectList::Sort() {
  if (!many_.empty()) {
    std::stable_sort(many_.begin(), many_.end(), EffectIdLess());
    return;
  }
  // An insertion sort: stable without allocating, and the lists in place are short and nearly in order. Both sorts keep
  // equal ids in their order, so they give the same list.
  for (size_t next = 1; next < count_; ++next) {
    DuelEffect** const effect = begin() + next;
    std::rotate(std::upper_bound(begin(), effect, *effect, EffectIdLess()), effect, effect + 1);
  }
}

void EffectList::Spill(DuelEffect* effect) {
  many_.reserve(2 * kCapacity);
  many_.assign(few_.begin(), few_.end());
  many_.push_back(effect);
}

}  // namespace vantor
