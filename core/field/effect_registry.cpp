/*
 * Files each effect by kind, then by code and order of filing, and keeps a map from the effect to
 * its place so that it can be removed or moved without a search through the lists. An effect set
 * aside moves to another list and can be restored to its old place. Asking for changes to an
 * unknown effect does nothing and answers false.
 */
#include "core/field/effect_registry.h"

#include "core/objects/effect.h"

namespace vantor {
namespace {

// The first match wins, so the order of the tests decides for effects of several types. One that
// matches none has no kind: Add still records it, but puts it in no list.
std::optional<EffectKind> KindOf(const DuelEffect& effect) {
  if (!effect.HasType(EFT_HAS_ACTION)) return EffectKind::kPassive;
  if (effect.HasType(EFT_IGNITION)) return EffectKind::kIgnition;
  if (effect.HasType(EFT_AREA) && effect.HasType(EFT_TRIGGER_OPTIONAL)) return EffectKind::kOptionalTrigger;
  if (effect.HasType(EFT_AREA) && effect.HasType(EFT_TRIGGER_FORCED)) return EffectKind::kForcedTrigger;
  if (effect.HasType(EFT_QUICK_OPTIONAL)) return EffectKind::kOptionalQuick;
  if (effect.HasType(EFT_QUICK_FORCED)) return EffectKind::kForcedQuick;
  if (effect.HasType(EFT_CARD_ACTIVATION)) return EffectKind::kCardActivation;
  if (effect.HasType(EFT_CONTINUOUS)) return EffectKind::kContinuous;
  return std::nullopt;
}

}  // namespace

bool EffectRegistry::Add(DuelEffect* effect) {
  const auto [entry, added] = effect_entries_.try_emplace(effect);
  if (!added) return false;
  if (const auto kind = KindOf(*effect)) {
    // The running number keeps effects of one code from sharing a key.
    const EffectPlace place{effect->code, ++filed_};
    entry->second = Entry{*kind, by_kind_[static_cast<size_t>(*kind)].emplace(place, effect).first};
  }
  return true;
}

bool EffectRegistry::Remove(DuelEffect* effect) {
  const auto entry = effect_entries_.find(effect);
  if (entry == effect_entries_.end()) return false;
  // The list is cleared first, since the entry holds the only position to erase by.
  if (entry->second) ListOf(*entry->second).erase(entry->second->position);
  effect_entries_.erase(entry);
  ++removals_;
  return true;
}

void EffectRegistry::Move(Entry& entry, bool aside) {
  // Taken out before the flag changes, because ListOf picks the list by it. The node keeps its
  // key, so a restored effect regains its former place.
  auto node = ListOf(entry).extract(entry.position);
  entry.aside = aside;
  entry.position = ListOf(entry).insert(std::move(node)).position;
}

bool EffectRegistry::SetAside(DuelEffect* effect) {
  const auto entry = effect_entries_.find(effect);
  if (entry == effect_entries_.end() || !entry->second || entry->second->aside) return false;
  Move(*entry->second, true);
  // Numbers grow with each setting aside, so they tell which effect was set aside later.
  entry->second->aside_at = ++asides_;
  return true;
}

bool EffectRegistry::Restore(DuelEffect* effect) {
  const auto entry = effect_entries_.find(effect);
  if (entry == effect_entries_.end() || !entry->second || !entry->second->aside) return false;
  Move(*entry->second, false);
  return true;
}

std::optional<uint64_t> EffectRegistry::SetAsideAt(const DuelEffect* effect) const {
  const auto entry = effect_entries_.find(effect);
  if (entry == effect_entries_.end() || !entry->second || !entry->second->aside) return std::nullopt;
  return entry->second->aside_at;
}

}  // namespace vantor
