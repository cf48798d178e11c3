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
    const EffectPlace place{effect->code, ++filed_};
    entry->second = Entry{*kind, by_kind_[static_cast<size_t>(*kind)].emplace(place, effect).first};
  }
  return true;
}

bool EffectRegistry::Remove(DuelEffect* effect) {
  const auto entry = effect_entries_.find(effect);
  if (entry == effect_entries_.end()) return false;
  if (entry->second) ListOf(*entry->second).erase(entry->second->position);
  effect_entries_.erase(entry);
  ++removals_;
  return true;
}

void EffectRegistry::Move(Entry& entry, bool aside) {
  auto node = ListOf(entry).extract(entry.position);
  entry.aside = aside;
  entry.position = ListOf(entry).insert(std::move(node)).position;
}

bool EffectRegistry::SetAside(DuelEffect* effect) {
  const auto entry = effect_entries_.find(effect);
  if (entry == effect_entries_.end() || !entry->second || entry->second->aside) return false;
  Move(*entry->second, true);
  return true;
}

bool EffectRegistry::Restore(DuelEffect* effect) {
  const auto entry = effect_entries_.find(effect);
  if (entry == effect_entries_.end() || !entry->second || !entry->second->aside) return false;
  Move(*entry->second, false);
  return true;
}

EffectVector EffectRegistry::FindWithSetAside(EffectKind kind, uint32_t code) const {
  const auto [listed, listed_end] = by_kind_[static_cast<size_t>(kind)].equal_range(code);
  const auto [aside, aside_end] = aside_by_kind_[static_cast<size_t>(kind)].equal_range(code);
  EffectVector effects;
  for (auto next = listed, next_aside = aside; next != listed_end || next_aside != aside_end;) {
    const bool take_aside =
        next == listed_end || (next_aside != aside_end && EffectPlaceLess()(next_aside->first, next->first));
    effects.push_back((take_aside ? next_aside++ : next++)->second);
  }
  return effects;
}

}  // namespace vantor
