// Events: how what happens reaches the effects that answer it. Continuous effects are queued to run at once; triggers
// and quick effects become candidates for the next window.
#include <algorithm>

#include "core/constants/messages.h"
#include "core/flow/chain_candidates.h"
#include "core/flow/effect_walk_charges.h"
#include "core/flow/windows.h"

namespace vantor {
namespace {

// In the value of EVC_FLIP: the card was turned in a way that triggers no flip effect.
constexpr uint32_t kNoFlipEffect = 0x1;

uint8_t TriggeringPlayer(const DuelEffect* effect, const RaisedEvent& event, uint8_t otherwise) {
  return effect->HasProperty(EFP_EVENT_PLAYER) && event.event_player < PLAYER_NONE ? event.event_player : otherwise;
}

bool PassesEventCondition(DuelEffect* effect, const DuelCard* handler, const RaisedEvent& event) {
  return effect->HasProperty(EFP_SKIP_EVENT_CONDITION) ||
         effect->PassesConditionForEvent(handler->current.controller, event);
}

// Offers a batch of events to the effects that wait for them.
class EventBatch {
 public:
  explicit EventBatch(DuelField& field) : field_(field), flow_(field.flow), charges_(field.duel) {}

  // What the effects that wait for an event run to answer it runs for its raiser.
  void OfferToField(const RaisedEvent& event) {
    const ScriptBudget::CausedBy cause(field_.duel.script_host.budget, event.cause, event.raise);
    const ScriptOwners::RaisedBy raised(field_.duel.script_host.owners, ScriptOwners::OfEvent(event.raiser));
    charges_.NextEvent();
    for (DuelEffect* effect : Waiting(EffectKind::kContinuous, event)) OfferContinuous(Visit(effect), event);
    if (IsListedEventCode(event.code)) return;
    for (DuelEffect* effect : Waiting(EffectKind::kForcedTrigger, event)) OfferForcedTrigger(Visit(effect), event);
    for (DuelEffect* effect : Waiting(EffectKind::kOptionalTrigger, event)) OfferOptionalTrigger(Visit(effect), event);
    for (DuelEffect* effect : Waiting(EffectKind::kForcedQuick, event)) OfferForcedQuick(Visit(effect), event);
    flow_.new_delayed_events.push_back(event);
    NoteDelayedQuickEffects(field_, event, flow_.new_delayed_quick, charges_);
  }

  void OfferToCard(const RaisedEvent& event) {
    const ScriptBudget::CausedBy cause(field_.duel.script_host.budget, event.cause, event.raise);
    const ScriptOwners::RaisedBy raised(field_.duel.script_host.owners, ScriptOwners::OfEvent(event.raiser));
    charges_.NextEvent();
    for (DuelEffect* effect : EffectsWithCode(event.card->single_effects, event.code))
      OfferSingleEventEffect(Visit(effect), event);
    for (const DuelCard* material : Snapshot(event.card->overlay_materials)) {
      for (DuelEffect* effect : EffectsWithCode(material->material_effects, event.code)) {
        if (!Visit(effect)->HasType(EFT_AREA)) OfferSingleEventEffect(effect, event);
      }
    }
  }

  // All of the turn player's continuous effects run before any of the opponent's.
  void QueueContinuousEffects() {
    for (ContinuousRecordList& records : continuous_) field_.QueueContinuousRecords(records);
  }

  // A script may register any number of effects that answer its events. The walks are charged once the batch is
  // whole, as the charge may end the call that raised it.
  void ChargeTheWalks() const { charges_.Charge(); }

 private:
  EffectRegistry::Walk Waiting(EffectKind kind, const RaisedEvent& event) const {
    return field_.effects_by_kind.Find(kind, event.code);
  }

  DuelEffect* Visit(DuelEffect* effect) { return charges_.Visit(effect); }

  // The relation is the raiser's to keep within its share of the card's effects, as the walk is its to pay, and beyond
  // it the candidate's holder's: clones of one trigger by the thousand relate their card to each of their candidates at
  // every event, and an honest card's one trigger answers each of the thousands of events that a hoarder may raise.
  void Relate(DuelCard* handler, const ChainLink& link) {
    if (charges_.InRaisersShare(*link.effect)) return handler->CreateChainRelation(link);
    handler->CreateChainRelationKeptBy(HolderOfEffect(field_.duel.script_host.owners, *link.effect), link);
  }

  // One that a bound has silenced is not run or offered at all, and leaves the walks: its clones may come by the
  // hundred thousand, and would each make the duel adjust for nothing, and be met again at every event.
  void OfferContinuous(DuelEffect* effect, const RaisedEvent& event) {
    if (field_.SetsAsideSilenced(effect)) return;
    const uint8_t player = TriggeringPlayer(effect, event, effect->GetHandlerPlayer());
    if (!effect->IsActivatable(player, event)) return;
    const bool waits = effect->HasProperty(EFP_DELAYED) && (flow_.chain_solving || flow_.continuous_solving);
    auto& lists = waits ? flow_.delayed_continuous : continuous_;
    if (std::optional<ContinuousRecord> record = field_.MakeContinuousRecord(player, effect, event)) {
      lists[player != field_.turn_player].push_back(std::move(*record));
    }
  }

  // The candidate waits in `list`, unless its card may not hold it.
  WaitingLink* Wait(WaitingLinkList& list, DuelEffect* effect, const RaisedEvent& event, uint8_t controller) {
    std::optional<WaitingLink> link = Candidate(effect, event, controller);
    return link ? &list.emplace_back(std::move(*link)) : nullptr;
  }

  std::optional<WaitingLink> Candidate(DuelEffect* effect, const RaisedEvent& event, uint8_t controller) {
    return field_.HoldWaitingLink(field_.MakeCandidate(effect, event, TriggeringPlayer(effect, event, controller)));
  }

  static bool Triggers(DuelEffect* effect, const DuelCard* handler, const RaisedEvent& event) {
    return handler->TestStatus(CSTAT_EFFECTS_IN_FORCE) && PassesEventCondition(effect, handler, event);
  }

  void OfferForcedTrigger(DuelEffect* effect, const RaisedEvent& event) {
    DuelCard* handler = effect->GetHandler();
    if (!handler || field_.SetsAsideSilenced(effect) || !Triggers(effect, handler, event)) return;
    effect->RecordActivateLocation();
    const WaitingLink* link = Wait(flow_.new_forced_triggers, effect, event, handler->current.controller);
    if (link) Relate(handler, *link);
  }

  // A trigger that works from the hand gets its candidate in any case: its card may be drawn before the window opens.
  void OfferOptionalTrigger(DuelEffect* effect, const RaisedEvent& event) {
    DuelCard* handler = effect->GetHandler();
    if (!handler || field_.SetsAsideSilenced(effect)) return;
    const bool triggers = Triggers(effect, handler, event);
    const bool works_from_hand = effect->range & ZONE_HAND;
    if (!triggers && !works_from_hand) return;
    effect->RecordActivateLocation();
    const WaitingLink* link = Wait(flow_.new_optional_triggers, effect, event, handler->current.controller);
    if (link && (effect->HasProperty(EFP_OWNER_RELATIVE) || !works_from_hand ||
                 (triggers && handler->IsLocation(effect->range)))) {
      Relate(handler, *link);
    }
  }

  void OfferForcedQuick(DuelEffect* effect, const RaisedEvent& event) {
    DuelCard* handler = effect->GetHandler();
    if (!handler || field_.SetsAsideSilenced(effect)) return;
    effect->RecordActivateLocation();
    if (!effect->IsActivatable(handler->current.controller, event)) return;
    // A refused candidate takes the place of the one that an earlier event left for the effect, as an offered one does.
    std::optional<WaitingLink> link = Candidate(effect, event, handler->current.controller);
    if (!link) {
      flow_.forced_quick.erase(effect);
      return;
    }
    Relate(handler, flow_.forced_quick[effect] = std::move(*link));
  }

  void OfferSingleEventEffect(DuelEffect* effect, const RaisedEvent& event) {
    if (!effect->HasType(EFT_HAS_ACTION) || (effect->HasType(EFT_ON_FLIP) && (event.value & kNoFlipEffect))) return;
    if (effect->HasType(EFT_CONTINUOUS)) return OfferContinuous(effect, event);
    if (field_.SetsAsideSilenced(effect)) return;
    DuelCard* handler = effect->GetHandler();
    if (!handler || !PassesEventCondition(effect, handler, event)) return;
    effect->RecordActivateLocation();
    // A card that has left the field only for a while still answers to whoever controlled it there.
    const CardSnapshot& place = handler->current.reason & WHY_TEMPORARY ? handler->previous : handler->current;
    const WaitingLink* link = Wait(TriggerListFor(effect), effect, event, place.controller);
    if (!link) return;
    effect->RecordActiveType();
    Relate(handler, *link);
    MarkLinkIfDisabled(handler, *link, RSTF_KIND_EVENT);
  }

  WaitingLinkList& TriggerListFor(const DuelEffect* effect) {
    const bool optional = effect->HasType(EFT_TRIGGER_OPTIONAL);
    if (flow_.hold_flip_triggers && effect->code == EVC_FLIP) {
      return optional ? flow_.held_optional_flip : flow_.held_forced_flip;
    }
    return optional ? flow_.new_optional_triggers : flow_.new_forced_triggers;
  }

  DuelField& field_;
  FlowState& flow_;
  std::array<ContinuousRecordList, 2> continuous_;  // the turn player's, then the opponent's
  EffectWalkCharges charges_;
};

// The first event of the open window, or else of the new ones, that passes the test.
template <typename Test>
const RaisedEvent* FindCurrentEvent(const FlowState& flow, Test test) {
  for (const EventList* events : {&flow.window_events, &flow.new_events}) {
    if (const auto found = std::ranges::find_if(*events, test); found != events->end()) return &*found;
  }
  return nullptr;
}

// A candidate that was made only in case its card should reach the hand has missed nothing.
void WriteMissedTrigger(DuelInstance& duel, const ChainLink& link) {
  const DuelEffect* effect = link.effect;
  const DuelCard* handler = effect->GetHandler();
  const bool was_out_of_range = !effect->HasProperty(EFP_OWNER_RELATIVE) && effect->HasType(EFT_AREA) &&
                                !effect->CoversLocation(link.handler_state);
  if (!handler || was_out_of_range) return;
  duel.Write(DMSG_TRIGGER_MISSED).Location(handler->GetPackedLocation()).U32(handler->profile.code);
}

// Moves each event of `events` on: its group goes at once when its record is the last to hold it and no script was
// given it, it waits among `waiting` while other records still hold it, and the rest wait among the expired.
void SortSpentEvents(DuelField& field, EventList& events, EventList& waiting) {
  FlowState& flow = field.flow;
  for (auto event = events.begin(); event != events.end();) {
    const DuelGroup* group = event->cards;
    if (field.duel.LetGoOfSpentEventGroup(event->cards)) {
      event = events.erase(event);
    } else if (!group || group->IsDeleted() || group->handed_out) {
      flow.expired_events.splice(flow.expired_events.end(), events, event++);
    } else {
      waiting.splice(waiting.end(), events, event++);
    }
  }
}

}  // namespace

// A card that its own effect destroys, or a link that resolves, is that effect's doing. An event of the rules alone, or
// of a player's own action, is nobody's.
ScriptOwnerId DuelField::RaiserFor(const DuelEffect* effect) const {
  const ScriptOwner raising = duel.script_host.RaisingOwner();
  return ScriptOwnerId(raising.known() || !effect ? raising : effect->maker);
}

void DuelField::RaiseEvent(DuelCard* card, uint32_t code, DuelEffect* effect, uint32_t reason, uint8_t by_player,
                           uint8_t event_player, uint32_t value) {
  DuelGroup* cards = card ? duel.CreateEventGroup({card}) : nullptr;
  duel.NoteEvent();
  flow.raised_events.push_back({nullptr, cards, effect, code, value, reason, event_player, by_player,
                                duel.script_host.RaisingRun(), duel.script_host.budget.NumberRaise(),
                                RaiserFor(effect)});
}

void DuelField::RaiseGroupEvent(const CardSet& cards, uint32_t code, DuelEffect* effect, uint32_t reason,
                                uint8_t by_player, uint8_t event_player, uint32_t value) {
  duel.NoteEvent();
  flow.raised_events.push_back({nullptr, duel.CreateEventGroup(cards), effect, code, value, reason, event_player,
                                by_player, duel.script_host.RaisingRun(), duel.script_host.budget.NumberRaise(),
                                RaiserFor(effect)});
}

void DuelField::RaiseSingleEvent(DuelCard* card, const CardSet* cards, uint32_t code, DuelEffect* effect,
                                 uint32_t reason, uint8_t by_player, uint8_t event_player, uint32_t value) {
  DuelGroup* group = cards ? duel.CreateEventGroup(*cards) : nullptr;
  duel.NoteEvent();
  flow.single_events.push_back({card, group, effect, code, value, reason, event_player, by_player,
                                duel.script_host.RaisingRun(), duel.script_host.budget.NumberRaise(),
                                RaiserFor(effect)});
}

// Both take their events out first: a condition may call a function that raises and processes events of its own.
// A single event is offered to its card alone, and no window answers it afterwards: its group goes as it is processed
// unless what it started holds it or a script was given it.
void DuelField::ProcessSingleEvents() {
  EventList events = std::exchange(flow.single_events, {});
  EventBatch batch(*this);
  for (const RaisedEvent& event : events) batch.OfferToCard(event);
  batch.QueueContinuousEffects();
  for (const RaisedEvent& event : events) duel.LetGoOfSpentEventGroup(event.cards);
  batch.ChargeTheWalks();
}

void DuelField::ProcessRaisedEvents() {
  EventList events = std::exchange(flow.raised_events, {});
  EventBatch batch(*this);
  for (const RaisedEvent& event : events) batch.OfferToField(event);
  batch.QueueContinuousEffects();
  flow.new_events.splice(flow.new_events.end(), events);
  batch.ChargeTheWalks();
}

bool DuelField::FindEvent(uint32_t code, RaisedEvent* found) {
  const RaisedEvent* event = FindCurrentEvent(flow, [&](const RaisedEvent& event) { return event.code == code; });
  if (event && found) *found = *event;
  return event != nullptr;
}

bool DuelField::CheckActivateEffect(DuelEffect* effect, uint8_t player, bool skip_condition, bool skip_cost,
                                    bool record, RaisedEvent* found) {
  const auto suits = [&](const RaisedEvent& event) {
    return event.code == effect->code &&
           effect->PassesActivationScripts(player, event, {.condition = skip_condition, .cost = skip_cost});
  };
  if (effect->code == EVC_FREE_CHAIN) return suits(kFreeChainEvent);
  const RaisedEvent* event = FindCurrentEvent(flow, suits);
  if (!event) return false;
  if (found) *found = *event;
  if (record && duel.script_host.no_op_count == 0 && !flow.chain.empty()) flow.chain.back().event = *event;
  return true;
}

bool DuelField::MatchesHintTiming(DuelEffect* effect) {
  const uint8_t player = effect->GetHandlerPlayer();
  return player < PLAYER_NONE &&
         ((effect->hint_timing_own & hint_timing[player]) || (effect->hint_timing_opponent & hint_timing[1 - player]));
}

void DuelField::DiscardPendingTriggers() {
  for (uint32_t& timing : hint_timing) timing &= HTIME_LASTING;
  flow.new_optional_triggers.remove_if([this](const ChainLink& link) {
    if (link.effect->HasProperty(EFP_DELAYED)) return false;
    WriteMissedTrigger(duel, link);
    return true;
  });
  ExpireEvents(flow.new_events);
  AdjustInstantly();
}

void DuelField::ExpireEvents(EventList& events) { SortSpentEvents(*this, events, flow.spent_events); }

void DuelField::LetGoOfSpentEvents() {
  EventList waiting;
  SortSpentEvents(*this, flow.spent_events, waiting);
  flow.spent_events = std::move(waiting);
}

}  // namespace vantor
