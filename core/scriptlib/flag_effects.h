// What the libraries share about resets and flags: effects without a rule, which scripts put on a card or a player to
// remember something until a reset.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/constants/effect_codes.h"
#include "core/constants/effects.h"
#include "core/scriptlib/script_call.h"

namespace vantor {

// A reset as a script gives it. A phase reset that names neither player's turns counts in both, and at least once.
struct ScriptReset {
  ScriptReset(uint32_t given_flags, uint16_t given_count)
      : flags(given_flags), count(std::max<uint16_t>(given_count, 1)) {
    if ((flags & (RSTF_AT_PHASE | RSTF_EVERY_TURN)) == RSTF_AT_PHASE) flags |= RSTF_EVERY_TURN;
  }

  void ApplyTo(DuelEffect* effect) const {
    effect->reset_flags = flags;
    effect->reset_count = count;
  }

  uint32_t flags;
  uint16_t count;
};

inline uint32_t FlagEffectCode(uint32_t flag) { return (flag & EFC_FLAG_MASK) | EFC_FLAG_BASE; }

// Labels the first of the flag effects; false when there is none.
template <typename Effects>
bool SetFirstFlagLabel(const Effects& flags, uint32_t label) {
  if (flags.empty()) return false;
  (*flags.begin())->labels = {label};
  return true;
}

// Pushes the first label of each flag effect, or nil when there is none.
template <typename Effects>
void PushFlagLabels(ScriptCall& call, const Effects& flags) {
  if (flags.empty()) call.Push(nullptr);
  for (const DuelEffect* flag : flags) call.Push(flag->labels.empty() ? 0 : flag->labels.front());
}

}  // namespace vantor
