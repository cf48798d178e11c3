#include "core/objects/effect_list.h"

#include "core/objects/effect.h"

namespace vantor {

void EffectList::Sort() {
  // An insertion sort: stable without allocating, and the lists are short and nearly in order.
  for (size_t next = 1; next < count_; ++next) {
    DuelEffect** const effect = begin() + next;
    std::rotate(std::upper_bound(begin(), effect, *effect, EffectIdLess()), effect, effect + 1);
  }
}

void EffectsWithCode::Add(DuelEffect* effect) {
  if (few_.size() < EffectList::kCapacity) {
    few_.Add(effect);
    return;
  }
  if (many_.empty()) many_.assign(few_.begin(), few_.end());
  many_.push_back(effect);
}

}  // namespace vantor
