// The sets of effects that the field walks when a phase, a chain or a turn ends, or an effect's creator is undone.
#pragma once

#include "core/field/field.h"

namespace vantor {

inline void ForgetCreatorOf(DuelField& field, DuelEffect* effect) {
  const auto entry = field.effect_creators.find(effect);
  if (entry == field.effect_creators.end()) return;
  if (const auto created = field.created_effects.find(entry->second); created != field.created_effects.end()) {
    created->second.erase(effect);
    if (created->second.empty()) field.created_effects.erase(created);
  }
  field.effect_creators.erase(entry);
}

inline void WatchEffect(DuelField& field, DuelEffect* effect) {
  // One that has ended and is registered again must not be deleted next turn.
  field.flow.removed_effects.erase(effect);
  if (effect->HasProperty(EFP_CREATOR_BOUND)) {
    ForgetCreatorOf(field, effect);
    field.effect_creators[effect] = field.reason_effect;
    if (field.reason_effect) field.created_effects[field.reason_effect].insert(effect);
  }
  if ((effect->reset_flags & RSTF_AT_PHASE) != 0) field.phase_reset_effects.insert(effect);
  if ((effect->reset_flags & RSTF_CHAIN_END) != 0) field.chain_reset_effects.insert(effect);
  if (effect->HasProperty(EFP_COUNT_LIMITED)) field.count_limited_effects.insert(effect);
}

// Leaves the effect for deletion next turn. Its flags are not asked: a script may have changed them meanwhile.
inline void RetireEffect(DuelField& field, DuelEffect* effect) {
  ForgetCreatorOf(field, effect);
  field.phase_reset_effects.erase(effect);
  field.chain_reset_effects.erase(effect);
  field.count_limited_effects.erase(effect);
  field.flow.removed_effects.insert(effect);
}

}  // namespace vantor
