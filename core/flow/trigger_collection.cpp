// After something has happened: the triggers that answer it go on the chain, forced before optional and the turn
// player's first. Then both players may respond, and the chain resolves.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/flow/effect_walk_charges.h"
#include "core/flow/prompt_texts.h"
#include "core/flow/windows.h"

namespace vantor {
namespace {

enum class TriggerStep : uint16_t {
  kOpen = 0,
  kOfferForced = 2,
  kTakeForced = 3,
  kOfferOptional = 4,
  kReadYesNo = 5,
  kTakeOptional = 6,
  kPrepareEarlyIgnition = 8,
  kOpenQuickWindow = 9,
  kClose = 10,
  kReportChain = 11,
  kOfferTurnPlayersContinuous = 30,
  kTakeTurnPlayersContinuous = 31,
  kOfferOpponentsContinuous = 32,
  kTakeOpponentsContinuous = 33,
};

// As the offered count of a chain prompt, it tells a client that these are triggers.
constexpr uint8_t kOfferOfTriggers = 127;
// Up to this rule, the turn player may use a monster's ignition effect before anybody responds to a summon.
constexpr int32_t kLastEarlyIgnitionRule = 1;

void RefreshHandlerState(ChainLink& link, DuelCard* handler) {
  if (handler->IsRelateToChain(link)) link.handler_state.Capture(handler);
}

void FollowHandlersController(ChainLink& link, DuelCard* handler) {
  if (link.triggering_player == handler->current.controller || link.effect->HasProperty(EFP_EVENT_PLAYER)) return;
  link.triggering_player = handler->current.controller;
  link.handler_state.Capture(handler);
}

// The condition was asked when the event happened, unless the effect has put that off until now.
bool CanStillTrigger(DuelField& field, const ChainLink& link) {
  return link.triggering_player < PLAYER_NONE && field.IsTriggerStillValid(link) &&
         CanRespond(link.effect, link.triggering_player, link.event,
                    {.condition = !link.effect->HasProperty(EFP_SKIP_EVENT_CONDITION)});
}

bool IsForcedEligible(DuelField& field, ChainLink& link, DuelCard* handler) {
  RefreshHandlerState(link, handler);
  FollowHandlersController(link, handler);
  return CanStillTrigger(field, link);
}

bool IsOptionalEligible(DuelField& field, ChainLink& link, DuelCard* handler) {
  RefreshHandlerState(link, handler);
  FollowTriggerIntoHand(link);
  FollowHandlersController(link, handler);
  return field.DeferTrigger(link) && CanStillTrigger(field, link) && field.CheckTriggerAgainstChain(link);
}

void EraseCandidate(WaitingLinkList& candidates, uint16_t chain_id) {
  candidates.remove_if([&](const ChainLink& link) { return link.chain_id == chain_id; });
}

class TriggerCollection {
 public:
  TriggerCollection(DuelField& field, ProcessingUnit& unit)
      : field_(field), flow_(field.flow), unit_(unit), window_(unit.State<TriggerWindow>()) {}

  StepResult Run() {
    switch (unit_.Step<TriggerStep>()) {
      case TriggerStep::kOpen: return Open();
      case TriggerStep::kOfferForced: return OfferForced();
      case TriggerStep::kTakeForced: return TakeForced();
      case TriggerStep::kOfferOptional: return OfferOptional();
      case TriggerStep::kReadYesNo: field_.reply.SetInt(field_.reply.Int() - 1); return StepResult::kContinue;
      case TriggerStep::kTakeOptional: return TakeOptional();
      case TriggerStep::kPrepareEarlyIgnition: return PrepareEarlyIgnition();
      case TriggerStep::kOpenQuickWindow: return OpenQuickWindow();
      case TriggerStep::kClose: return Close();
      case TriggerStep::kReportChain: field_.reply.SetInt(1); break;
      case TriggerStep::kOfferTurnPlayersContinuous:
        return OfferContinuous(field_.turn_player, TriggerStep::kOfferOpponentsContinuous);
      case TriggerStep::kTakeTurnPlayersContinuous:
        return TakeContinuous(TriggerStep::kOfferTurnPlayersContinuous, TriggerStep::kOfferOpponentsContinuous);
      case TriggerStep::kOfferOpponentsContinuous: return OfferContinuous(field_.NonTurnPlayer(), TriggerStep::kOpen);
      case TriggerStep::kTakeOpponentsContinuous:
        return TakeContinuous(TriggerStep::kOfferOpponentsContinuous, TriggerStep::kOpen);
    }
    return StepResult::kFinished;
  }

 private:
  StepResult Open() {
    flow_.select_chains.clear();
    flow_.window_events.splice(flow_.window_events.end(), flow_.new_events);
    if (window_.skip_triggers) return unit_.ContinueAt(TriggerStep::kPrepareEarlyIgnition);
    flow_.forced_triggers.splice(flow_.forced_triggers.begin(), flow_.new_forced_triggers);
    flow_.optional_triggers.splice(flow_.optional_triggers.begin(), flow_.new_optional_triggers);
    flow_.delayed_events.splice(flow_.delayed_events.end(), flow_.new_delayed_events);
    flow_.delayed_quick = std::exchange(flow_.new_delayed_quick, {});
    flow_.trigger_player = field_.turn_player;
    return unit_.ContinueAt(TriggerStep::kOfferForced);
  }

  // Drops the candidates that are no longer eligible, and offers those of the player whose turn it is to choose. Each
  // prompt walks them all again, so the walk over a card's many candidates is that card's to pay, beyond the share.
  void OfferEligible(WaitingLinkList& candidates, bool (*is_eligible)(DuelField&, ChainLink&, DuelCard*)) {
    flow_.select_chains.clear();
    EffectWalkCharges charges(field_.duel, kEffectOfferWork);
    for (auto link = candidates.begin(); link != candidates.end();) {
      DuelCard* handler = charges.Visit(link->effect)->GetHandler();
      if (!handler || !is_eligible(field_, *link, handler)) {
        link->effect->active_type = 0;
        link = candidates.erase(link);
        continue;
      }
      if (link->triggering_player == flow_.trigger_player) flow_.select_chains.push_back(*link);
      ++link;
    }
    charges.Charge();
  }

  // What is left belongs to the other player. That may be the turn player again, if a card has changed sides meanwhile.
  StepResult NextPlayer(const WaitingLinkList& candidates, TriggerStep again, TriggerStep next) {
    flow_.select_chains.clear();
    flow_.trigger_player = candidates.empty() ? field_.turn_player : 1 - flow_.trigger_player;
    return unit_.ContinueAt(candidates.empty() ? next : again);
  }

  void Take(const ChainLink& link, WaitingLinkList& candidates) {
    TakeCandidate(field_, link);
    field_.QueueAddChain();
    EraseCandidate(candidates, link.chain_id);
  }

  StepResult OfferForced() {
    OfferEligible(flow_.forced_triggers, IsForcedEligible);
    field_.reply.SetInt(flow_.select_chains.empty() ? ReplyBuffer::kCancelled : 0);
    if (flow_.select_chains.size() > 1)
      field_.QueueSelectChain(flow_.trigger_player, kOfferOfTriggers, /*forced=*/true);
    return StepResult::kContinue;
  }

  StepResult TakeForced() {
    const ChainLink* chosen = ChosenCandidate(field_);
    if (!chosen) return NextPlayer(flow_.forced_triggers, TriggerStep::kOfferForced, TriggerStep::kOfferOptional);
    Take(*chosen, flow_.forced_triggers);
    return unit_.ContinueAt(TriggerStep::kOfferForced);
  }

  StepResult OfferOptional() {
    OfferEligible(flow_.optional_triggers, IsOptionalEligible);
    if (flow_.select_chains.size() == 1 && flow_.chain.empty()) {
      field_.QueueSelectEffectYesNo(flow_.trigger_player, flow_.select_chains.front().effect->GetHandler(),
                                    kTextAskUseTrigger);
      return StepResult::kContinue;
    }
    field_.reply.SetInt(ReplyBuffer::kCancelled);
    if (!flow_.select_chains.empty()) field_.QueueSelectChain(flow_.trigger_player, kOfferOfTriggers);
    return unit_.ContinueAt(TriggerStep::kTakeOptional);
  }

  // A player who passes gives up the triggers that the prompt listed, and the rest of their triggers that the list had
  // no room for and that it would have shown as one of those it listed, on the same card with the same text: a card's
  // clones by the thousand are given up at one pass, in one walk over the candidates. A trigger that the list left out
  // and that looks like none of those listed is offered again, though it lies on a listed card: another card may give
  // that card clones of a text that sorts first, to push the card's own trigger out of the list.
  StepResult TakeOptional() {
    if (const ChainLink* chosen = ChosenCandidate(field_)) {
      Take(*chosen, flow_.optional_triggers);
      EraseCandidate(flow_.deferred_triggers, chosen->chain_id);
      return unit_.ContinueAt(TriggerStep::kOfferOptional);
    }
    // Sorted by address only to be looked up: nothing is done in their order.
    using Entry = std::pair<const DuelCard*, uint32_t>;
    const auto entry_of = [](const ChainLink& link) -> Entry {
      return {link.effect->GetHandler(), link.effect->description};
    };
    std::vector<Entry> listed;
    for (const ChainLink& link : flow_.select_chains) listed.push_back(entry_of(link));
    std::ranges::sort(listed);
    flow_.optional_triggers.remove_if([&](const ChainLink& link) {
      if (link.triggering_player != flow_.trigger_player || !std::ranges::binary_search(listed, entry_of(link))) {
        return false;
      }
      link.effect->active_type = 0;
      return true;
    });
    return NextPlayer(flow_.optional_triggers, TriggerStep::kOfferOptional, TriggerStep::kPrepareEarlyIgnition);
  }

  bool TurnPlayerJustSummoned() {
    RaisedEvent summon;
    const bool found = field_.FindEvent(EVC_SUMMON_SUCCESS, &summon) ||
                       field_.FindEvent(EVC_SPSUMMON_SUCCESS, &summon) ||
                       field_.FindEvent(EVC_FLIP_SUMMON_SUCCESS, &summon);
    return found && summon.reason_player == field_.turn_player;
  }

  StepResult PrepareEarlyIgnition() {
    if (field_.rule > kLastEarlyIgnitionRule || !(field_.phase & (STEP_MAIN1 | STEP_MAIN2)) || !flow_.chain.empty() ||
        !TurnPlayerJustSummoned()) {
      return StepResult::kContinue;
    }
    EffectWalkCharges charges(field_.duel, kEffectOfferWork);
    for (DuelEffect* effect : field_.effects_by_kind.Find(EffectKind::kIgnition)) {
      const DuelCard* handler = charges.Visit(effect)->GetHandler();
      const RaisedEvent event{.code = effect->code};
      if (handler && handler->IsLocation(ZONE_MONSTER) && CanRespond(effect, field_.turn_player, event)) {
        std::optional<WaitingLink> link =
            field_.HoldWaitingLink(field_.MakeCandidate(effect, event, field_.turn_player));
        if (link) flow_.early_ignition_links.push_back(std::move(*link));
      }
    }
    charges.Charge();
    return StepResult::kContinue;
  }

  StepResult OpenQuickWindow() {
    field_.window_passed = {};
    if (!flow_.chain.empty()) {
      field_.QueueQuickWindow(1 - flow_.chain.back().triggering_player);
    } else if (!flow_.no_quick_window) {
      field_.QueueQuickWindow(field_.turn_player, window_.no_free_chain);
    }
    return StepResult::kContinue;
  }

  // The reply tells whether the window had a chain. It is set last: the collection that follows a chain overwrites it.
  StepResult Close() {
    flow_.deferred_triggers.clear();
    flow_.delayed_events.clear();
    flow_.delayed_quick.clear();
    field_.LetGoOfSpentEvents();
    if (!flow_.chain.empty()) {
      window_.no_free_chain |= window_.no_free_chain_later;
      QueueChainResolution(field_, window_);
      return unit_.ContinueAt(TriggerStep::kReportChain);
    }
    field_.ClearChainLimits(flow_.chain_limits);
    ForgetChain(field_);
    field_.reply.SetInt(0);
    return StepResult::kFinished;
  }

  StepResult OfferContinuous(uint8_t player, TriggerStep next) {
    flow_.select_chains.clear();
    flow_.offered_count[player] = OfferContinuousEffects(field_, player, EVC_FREE_CHAIN, kFreeChainEvent);
    if (flow_.select_chains.empty()) return unit_.ContinueAt(next);
    field_.QueueSelectChain(player, flow_.offered_count[player]);
    return StepResult::kContinue;
  }

  StepResult TakeContinuous(TriggerStep again, TriggerStep next) {
    if (!ChosenCandidate(field_)) return unit_.ContinueAt(next);
    StartCommandActivation(field_, field_.reply.Int());
    return unit_.ContinueAt(again);
  }

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
  TriggerWindow& window_;
};

}  // namespace

void DuelField::QueueCollectTriggers(TriggerWindow window) { AddUnit(PROC_COLLECT_TRIGGERS).With(window); }

void DuelField::QueueCollectTriggersAfterContinuous() {
  AddUnit(PROC_COLLECT_TRIGGERS).StartAt(TriggerStep::kOfferTurnPlayersContinuous);
}

StepResult DuelField::StepCollectTriggers(ProcessingUnit& unit) { return TriggerCollection(*this, unit).Run(); }

}  // namespace vantor
