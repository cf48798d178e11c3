#include "core/field/effect_registry.h"

#include "core/objects/effect.h"

namespace vantor {
namespace {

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
    entry->second = Entry{*kind, by_kind_[static_cast<size_t>(*kind)].emplace(effect->code, effect)};
  }
  return true;
}

bool EffectRegistry::Remove(DuelEffect* effect) {
  const auto entry = effect_entries_.find(effect);
  if (entry == effect_entries_.end()) return false;
  if (entry->second && !entry->second->aside) {
    by_kind_[static_cast<size_t>(entry->second->kind)].erase(entry->second->position);
  }
  effect_entries_.erase(entry);
  ++removals_;
  return true;
}

bool EffectRegistry::SetAside(DuelEffect* effect) {
  const auto entry = effect_entries_.find(effect);
  if (entry == effect_entries_.end() || !entry->second || entry->second->aside) return false;
  by_kind_[static_cast<size_t>(entry->second->kind)].erase(entry->second->position);
  entry->second->aside = true;
  return true;
}

bool EffectRegistry::Restore(DuelEffect* effect) {
  const auto entry = effect_entries_.find(effect);
  if (entry == effect_entries_.end() || !entry->second || !entry->second->aside) return false;
  Entry& filed = *entry->second;
  filed = Entry{filed.kind, by_kind_[static_cast<size_t>(filed.kind)].emplace(effect->code, effect)};
  return true;
}

}  // namespace vantor
