// Which trigger candidates may still be offered, and which of its own effects a continuous trap may use at once when
// it is activated.
#include <algorithm>

#include "core/constants/event_codes.h"
#include "core/field/field.h"

namespace vantor {
namespace {

// From this rule on, every trigger needs its card to have stayed where it was.
constexpr int32_t kStrictTriggerRule = 5;

bool IsPlainContinuousTrapActivation(const DuelEffect* effect) {
  const DuelCard* trap = effect->GetHandler();
  return trap && trap->profile.type == (CTYPE_TRAP | CTYPE_CONTINUOUS) && effect->HasType(EFT_CARD_ACTIVATION) &&
         effect->code == EVC_FREE_CHAIN && effect->cost == 0 && effect->target == 0 && effect->operation == 0;
}

// Offers `accept` each effect of the trap with each event that it could answer now, until `accept` answers true.
template <typename Accept>
bool FindTrapTrigger(DuelField& field, DuelCard* trap, uint8_t player, const Accept& accept) {
  for (const auto& [place, trigger] : Snapshot(trap->field_effects)) {
    const uint32_t code = place.code;
    if (!trigger->HasType(EFT_TRIGGER_MASK | EFT_QUICK_OPTIONAL) || !trigger->CoversCardLocation(trap)) continue;
    const auto answers = [&, effect = trigger](const RaisedEvent& event) {
      return event.code == effect->code && effect->IsActivatable(player, event, {.face_up_test = true}) &&
             accept(effect, event);
    };
    const bool needs_no_event = code == EVC_FREE_CHAIN || code == EVC_PHASE_WINDOW_BASE + field.phase;
    if (needs_no_event ? answers({.code = code})
                       : std::ranges::any_of(field.flow.window_events, answers) ||
                             std::ranges::any_of(field.flow.new_events, answers)) {
      return true;
    }
  }
  return false;
}

bool SummonsItselfFromHiding(const ChainLink& link) {
  return (link.effect->status & DuelEffect::kSummonsOwnCard) && (link.flags & CHAIN_DEFERRED);
}

}  // namespace

bool DuelField::CollectTrapActivationTriggers(DuelEffect* effect, uint8_t player, bool collect) {
  if (!IsPlainContinuousTrapActivation(effect)) return false;
  if (!collect) {
    return FindTrapTrigger(*this, effect->GetHandler(), player, [](DuelEffect*, const RaisedEvent&) { return true; });
  }
  flow.select_chains.clear();
  flow.select_options.clear();
  FindTrapTrigger(*this, effect->GetHandler(), player, [this](DuelEffect* trigger, const RaisedEvent& event) {
    flow.select_chains.push_back({.effect = trigger, .event = event});
    flow.select_options.push_back(trigger->description);
    return false;
  });
  return !flow.select_chains.empty();
}

bool DuelField::HasTrapActivationTriggers(DuelEffect* effect, uint8_t player) {
  return IsPlainContinuousTrapActivation(effect) &&
         FindTrapTrigger(*this, effect->GetHandler(), player, [this](DuelEffect* trigger, const RaisedEvent& event) {
           return event.code != EVC_FREE_CHAIN || MatchesHintTiming(trigger);
         });
}

// A trigger in the deck or the hand is kept for the quick window, so that offering it does not give the card away.
bool DuelField::DeferTrigger(ChainLink& link) {
  constexpr uint32_t kHidden = ZONE_DECK | ZONE_HAND;
  const DuelEffect* effect = link.effect;
  if (effect->HasProperty(EFP_OWNER_RELATIVE)) return true;
  const DuelCard* handler = effect->GetHandler();
  if (!handler) return false;
  const uint16_t location = link.handler_state.location;
  const bool arrived_hidden = effect->HasType(EFT_OWN_CARD) && !effect->HasProperty(EFP_NEEDS_RANGE) &&
                              handler->IsRelateToChain(link) && (location & kHidden);
  if (!arrived_hidden && !(effect->range & kHidden)) return true;

  link.flags |= CHAIN_DEFERRED;
  std::optional<WaitingLink> deferred = HoldWaitingLink(link);
  if (!deferred) return false;
  flow.deferred_triggers.push_back(std::move(*deferred));
  if (location == ZONE_DECK || (location == ZONE_HAND && handler->IsPosition(FACE_DOWN))) return false;
  return effect->range == 0 || effect->CoversLocation(link.handler_state);
}

bool DuelField::IsTriggerStillValid(const ChainLink& link) {
  constexpr uint32_t kPrivatePiles = ZONE_DECK | ZONE_HAND | ZONE_EXTRA;
  const DuelCard* handler = link.effect->GetHandler();
  if (!handler) return false;
  if (rule >= kStrictTriggerRule || link.effect->HasType(EFT_AREA)) return handler->IsRelateToChain(link);
  if ((link.handler_state.location & kPrivatePiles) && (link.handler_state.position & FACE_DOWN)) return true;
  return !handler->IsLocation(kPrivatePiles) || handler->IsPosition(FACE_UP);
}

// A player may put only one trigger into a chain that summons its own card from the deck or the hand.
bool DuelField::CheckTriggerAgainstChain(const ChainLink& link) const {
  return !SummonsItselfFromHiding(link) || std::ranges::none_of(flow.chain, [&](const ChainLink& earlier) {
    return earlier.triggering_player == link.triggering_player && SummonsItselfFromHiding(earlier);
  });
}

}  // namespace vantor
