// The counters on a card, with the permits and limits that govern them.
#include <algorithm>
#include <optional>

#include "core/constants/effect_codes.h"
#include "core/constants/event_codes.h"
#include "core/constants/messages.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/effect.h"

namespace vantor {
namespace {

// Real cards hold counters of one kind or two: this keeps what scripts can pile onto a card small.
constexpr size_t kMostCounterKinds = 64;

bool NeedsPermit(uint16_t type) { return (type & COUNTER_NEEDS_NO_PERMIT) == 0; }

bool HasPermit(DuelCard& card, uint16_t type, uint32_t location) {
  // Location 0 accepts any permit that applies to the card; otherwise the permit's range must
  // include the location asked about.
  return std::ranges::any_of(card.CollectEffects(EFC_COUNTER_PERMIT_BASE + type), [&](const DuelEffect* permit) {
    return location == 0 || (permit->range & location) != 0;
  });
}

// 0 when there is no limit. Every limit's script runs, and the newest counts: not one whose value fails, which would
// lift the limit.
int32_t CounterLimit(DuelCard& card, uint16_t type) {
  int32_t limit = 0;
  AskEachOf(card.duel, card.CollectEffects(EFC_COUNTER_LIMIT_BASE + type), WalkCalls::kValue,
            [&](DuelEffect& effect, const auto& counts) {
              const std::optional<int32_t> value = effect.TryEvaluateInt();
              if (value && counts()) limit = *value;
              // Answering false keeps the walk going, so a later limit overwrites an earlier one.
              return false;
            });
  return limit;
}

}  // namespace

void DuelCard::SetTurnCounter(uint16_t value) {
  turn_counter = value;
  WriteHint(CARD_HINT_TURN_COUNTER, value);
}

bool DuelCard::HasRoomForCounter(uint16_t type) const {
  // The cap stops only new kinds. With 64 kinds on the card, a 65th is refused while each of the
  // 64 can still grow.
  return counters.size() < kMostCounterKinds || counters.contains(type);
}

uint32_t DuelCard::GetCounter(uint16_t type) const {
  // Looks the kind up without creating it, since an empty entry would use up one of the kinds
  // allowed by HasRoomForCounter.
  const auto entry = counters.find(type);
  return entry == counters.end() ? 0 : entry->second.Total();
}

void DuelCard::CollectCounterPermits(uint32_t code, EffectList& list, bool sort) const {
  // Reads the effect lists directly, without asking whether an effect is in force, so permits are
  // found on a card that is not on the field as well.
  for (DuelEffect* effect : EffectsWithCode(single_effects, code)) {
    if (effect->HasProperty(EFP_NEEDS_RANGE)) list.Add(effect);
  }
  for (const DuelCard* material : overlay_materials) {
    for (DuelEffect* effect : EffectsWithCode(material->material_effects, code)) {
      if (!effect->HasType(EFT_AREA)) list.Add(effect);
    }
  }
  if (sort) list.Sort();
}

bool DuelCard::IsCanHaveCounter(uint16_t type) {
  if (!NeedsPermit(type)) return false;
  EffectList permits;
  CollectCounterPermits(EFC_COUNTER_PERMIT_BASE + type, permits);
  // On the field a permit must be active; elsewhere having one is enough.
  return IsLocation(ZONE_ONFIELD) ? std::ranges::any_of(permits, &DuelEffect::IsOwnCardEffectActive) : !permits.empty();
}

bool DuelCard::IsCanAddCounter(uint8_t player, uint16_t type, uint16_t count, bool singly, uint32_t location) {
  if (!field().IsPlayerCanAddCounter(player, this)) return false;
  // Location 0 means the card as it lies now, which must be face-up on the field. Any other
  // location is judged by the permit's range alone.
  if (location == 0 && !(IsLocation(ZONE_ONFIELD) && IsPosition(FACE_UP))) return false;
  if (NeedsPermit(type) && !HasPermit(*this, type, location)) return false;
  if (!HasRoomForCounter(type)) return false;
  // With `singly`, room for one counter is enough. At a limit of 5 with 4 present, adding 3 gives
  // 5 and passes, and AddCounter then trims the count to 1; without `singly` the total is 7 and
  // nothing is added.
  const uint32_t total = GetCounter(type) + (singly ? 1 : count);
  const int32_t limit = CounterLimit(*this, type);
  // The test for zero or less comes first, so a negative limit is never turned into a huge
  // unsigned one.
  return limit <= 0 || total <= static_cast<uint32_t>(limit);
}

bool DuelCard::AddCounter(uint8_t player, uint16_t type, uint16_t count, bool singly) {
  if (!IsCanAddCounter(player, type, count, singly, 0)) return false;
  if (const auto limit = static_cast<uint16_t>(singly ? CounterLimit(*this, type) : 0); limit != 0) {
    count = std::min(count, static_cast<uint16_t>(limit - GetCounter(type)));
  }
  counters[type].Add(type, count);
  WriteCounterMessage(DMSG_COUNTER_ADDED, type, count);
  // The event, like the message, carries the count after trimming, so listeners learn what was
  // really added.
  field().RaiseSingleEvent(this, EVC_ADD_COUNTER_BASE + type, field().reason_effect, WHY_EFFECT, player, player, count);
  field().ProcessSingleEvents();
  return true;
}

bool DuelCard::RemoveCounter(uint16_t type, uint16_t count) {
  const auto entry = counters.find(type);
  if (entry == counters.end()) return false;
  CounterCounts& counts = entry->second;
  // Erasing the entry, rather than leaving it at zero, frees its place among the kinds.
  if (count >= counts.Total()) {
    counters.erase(entry);
  } else {
    // The removable counters go first and the kept ones cover the rest. Taking 4 from 2 removable
    // and 3 kept leaves 0 and 1.
    const uint16_t removable = std::min(count, counts.removable);
    counts.removable -= removable;
    counts.kept -= count - removable;
  }
  WriteCounterMessage(DMSG_COUNTER_REMOVED, type, count);
  return true;
}

void DuelCard::WriteCounterMessage(uint8_t message_type, uint16_t type, uint32_t count) const {
  // The count goes out in sixteen bits, which the counts passed by AddCounter and RemoveCounter
  // fit.
  duel.Write(message_type).U16(type).U8(current.controller).U8(current.location).U8(Sequence()).U16(count);
}

}  // namespace vantor
