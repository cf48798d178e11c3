// One player's chance to respond: to what just happened, to the last link, or freely. An activation or a pass hands the
// chance to the other player, and two passes in a row end it.
#include <algorithm>
#include <iterator>

#include "core/flow/effect_walk_charges.h"
#include "core/flow/windows.h"

namespace vantor {
namespace {

// A step that returns kContinue goes on with the next number, so the order of the values matters.
// The first two steps alternate until forced_quick is empty; the other two then make one optional
// offer and read its answer.
enum class QuickStep : uint16_t { kOfferForced = 0, kTakeForced = 1, kOffer = 2, kAnswer = 3 };

// The order here is also the order of the prompt: for each event, card activations are listed
// before optional quick effects.
constexpr EffectKind kResponseKinds[] = {EffectKind::kCardActivation, EffectKind::kOptionalQuick};

struct QuickState {
  uint8_t player = 0;
  bool no_free_chain = false;
  bool opponents_forced = false;  // whose forced effects are being put on the chain
};

class QuickWindow {
 public:
  // The object is built anew for each step, so whatever has to last from one step to the next
  // belongs in QuickState, not in a member here. Holding a reference to the state is fine, because
  // it keeps its address as long as the unit lives.
  QuickWindow(DuelField& field, ProcessingUnit& unit)
      : field_(field), flow_(field.flow), unit_(unit), state_(unit.State<QuickState>()), player_(state_.player) {}

  StepResult Run() {
    switch (unit_.Step<QuickStep>()) {
      case QuickStep::kOfferForced: return OfferForced();
      case QuickStep::kTakeForced: return TakeForced();
      case QuickStep::kOffer: return Offer();
      case QuickStep::kAnswer: Answer(); break;
    }
    return StepResult::kFinished;
  }

 private:
  // The handler is tested for null before IsRelateToChain needs it, and the player is tested
  // against PLAYER_NONE before it is passed to the checks.
  static bool IsStillForced(const ChainLink& link) {
    const uint8_t player = link.triggering_player;
    const DuelCard* handler = link.effect->GetHandler();
    return handler && player < PLAYER_NONE && link.effect->CanChainNow(player) &&
           link.effect->CheckCountLimit(player) && handler->IsRelateToChain(link);
  }

  // Runs again after each forced effect that is taken, because that activation may have made
  // others invalid. Erasing those first also ensures that each remaining entry belongs to one of
  // the two players, which TakeForced relies on when it switches sides.
  StepResult OfferForced() {
    const uint8_t player = field_.TurnOrder()[state_.opponents_forced];
    flow_.select_chains.clear();
    std::erase_if(flow_.forced_quick, [](const auto& entry) { return !IsStillForced(entry.second); });
    for (const auto& [effect, link] : flow_.forced_quick) {
      if (link.triggering_player == player) flow_.select_chains.push_back(link);
    }
    // Reply 0 picks the first candidate, so a lone forced effect is taken without a question. With
    // none the reply is a cancel, and with two or more the prompt replaces it.
    field_.reply.SetInt(flow_.select_chains.empty() ? ReplyBuffer::kCancelled : 0);
    if (flow_.select_chains.size() > 1) field_.QueueSelectChain(player, 0, /*forced=*/true);
    return StepResult::kContinue;
  }

  StepResult TakeForced() {
    if (const ChainLink* chosen = ChosenCandidate(field_)) {
      TakeCandidate(field_, *chosen);
      flow_.forced_quick.erase(chosen->effect);
      return unit_.ContinueAt(QuickStep::kOfferForced);
    }
    // This player has none left, so what remains is the other player's.
    if (!flow_.forced_quick.empty()) {
      state_.opponents_forced = !state_.opponents_forced;
      return unit_.ContinueAt(QuickStep::kOfferForced);
    }
    // With no forced link added, the unit goes on to the optional offer. Otherwise it ends here,
    // and the opponent of the last new link's player gets the chance to respond.
    if (flow_.new_chain_links.empty()) return StepResult::kContinue;
    field_.QueueAddChainAndRespond(1 - flow_.new_chain_links.back().triggering_player);
    return StepResult::kFinished;
  }

  StepResult Offer() {
    flow_.select_chains = flow_.early_ignition_links;  // a copy, so that the offer keeps its capacity
    flow_.early_ignition_links.clear();
    OfferResponsesToEvents();
    OfferDeferredTriggers();
    OfferDelayedResponses();
    uint32_t& count = flow_.offered_count[player_];
    // The count can be smaller than the list. With 2 answers to events and 3 free activations of
    // which 1 suits the moment, the list holds 5 and the count is 3. During a chain or at an
    // attack timing the count is the full 5.
    count = flow_.select_chains.size();
    if (!state_.no_free_chain) count += OfferFreeChain();
    const bool answers_attack = (field_.hint_timing[0] | field_.hint_timing[1]) & HTIME_ATTACK;
    if (!flow_.chain.empty() || answers_attack) count = flow_.select_chains.size();
    field_.QueueSelectChain(player_, count);
    return StepResult::kContinue;
  }

  bool TryToOffer(DuelEffect* effect, const RaisedEvent& event, ActivationSkips skips = {}) {
    if (!CanRespond(effect, player_, event, skips)) return false;
    return flow_.select_chains.push_back(field_.MakeCandidate(effect, event, player_));
  }

  // Effects that may answer late have their turn among the delayed responses.
  void OfferResponses(EffectKind kind, const RaisedEvent& event, bool delayed, EffectWalkCharges& charges) {
    for (DuelEffect* effect : field_.effects_by_kind.Find(kind, event.code)) {
      charges.Visit(effect)->RecordActivateLocation();
      if (effect->HasProperty(EFP_DELAYED) == delayed) TryToOffer(effect, event);
    }
  }

  bool HasResponses(const RaisedEvent& event) const {
    return std::ranges::any_of(kResponseKinds,
                               [&](EffectKind kind) { return !field_.effects_by_kind.Find(kind, event.code).empty(); });
  }

  // Scripts may change the lists, so the events are copied: only those that an effect waits for, which is mostly none.
  void OfferResponsesToEvents() {
    std::vector<RaisedEvent> events;
    for (const EventList* list : {&flow_.window_events, &flow_.new_events}) {
      std::ranges::copy_if(*list, std::back_inserter(events), [&](const auto& event) { return HasResponses(event); });
    }
    EffectWalkCharges charges(field_.duel, kEffectOfferWork);
    for (const RaisedEvent& event : events) {
      charges.NextEvent();
      for (const EffectKind kind : kResponseKinds) OfferResponses(kind, event, /*delayed=*/false, charges);
    }
    charges.Charge();
  }

  // Triggers of hidden cards are offered here, where the question does not give them away.
  void OfferDeferredTriggers() {
    for (ChainLink& link : flow_.deferred_triggers) {
      const DuelCard* handler = link.effect->GetHandler();
      if (!handler) continue;
      FollowTriggerIntoHand(link);
      // Read only after FollowTriggerIntoHand, which gets the link by reference and may update its
      // state.
      const uint16_t location = link.handler_state.location;
      const bool hidden = location == ZONE_DECK || (location == ZONE_HAND && handler->IsPosition(FACE_DOWN));
      if (link.triggering_player == player_ && !handler->TestStatus(CSTAT_CHAIN_CHOSEN) && hidden &&
          handler->IsRelateToChain(link) && CanRespond(link.effect, player_, link.event, {.condition = true}) &&
          field_.CheckTriggerAgainstChain(link)) {
        flow_.select_chains.push_back(link);
      }
    }
  }

  void OfferDelayedResponses() {
    EffectWalkCharges charges(field_.duel, kEffectOfferWork);
    for (const RaisedEvent& event : flow_.delayed_events) {
      charges.NextEvent();
      OfferResponses(EffectKind::kCardActivation, event, /*delayed=*/true, charges);
      NoteDelayedQuickEffects(field_, event, flow_.delayed_quick, charges);
    }
    charges.Charge();
    // Offered from the collection and not straight from the events, so that effects noted before
    // this window opened are included.
    for (const auto& [effect, event] : flow_.delayed_quick) {
      effect->RecordActivateLocation();
      TryToOffer(effect, event, {.condition = true});
    }
  }

  // Answers how many of them suit the moment.
  int OfferFreeChain() {
    int suitable = 0;
    EffectWalkCharges charges(field_.duel, kEffectOfferWork);
    for (const EffectKind kind : kResponseKinds) {
      for (DuelEffect* effect : field_.effects_by_kind.Find(kind, EVC_FREE_CHAIN)) {
        charges.Visit(effect)->RecordActivateLocation();
        // Each effect that can respond is offered, even when it doesn't suit the moment; the
        // suitability only affects the count.
        suitable += TryToOffer(effect, kFreeChainEvent) && SuitsTheMoment(field_, effect, player_);
      }
    }
    charges.Charge();
    return suitable;
  }

  void Answer() {
    if (const ChainLink* chosen = ChosenCandidate(field_)) {
      // Removed before the candidate is taken, so that a later window doesn't offer the same
      // effect for the same event again.
      flow_.delayed_quick.erase({chosen->effect, chosen->event});
      if (TakeCandidate(field_, *chosen)) {
        field_.QueueAddChainAndRespond(1 - player_);
      } else {
        // A candidate that can't be taken after all counts as a pass, so the chance still moves
        // on.
        Pass();
      }
    } else {
      Pass();
    }
    flow_.select_chains.clear();
  }

  void Pass() {
    const uint8_t other = 1 - player_;
    field_.window_passed[player_] = true;
    // Both have passed, so nothing more is queued and the window is over. Only the lasting timings
    // are kept for later hints.
    if (field_.window_passed[other]) {
      for (uint32_t& timing : field_.hint_timing) timing &= HTIME_LASTING;
    } else {
      // The other player's window starts at kTakeForced, which leads straight to the optional
      // offer while forced_quick is empty and back to kOfferForced if it isn't. The ban on free
      // activations is handed on, so it holds for both players.
      field_.AddUnit(PROC_QUICK_WINDOW).With(QuickState{other, state_.no_free_chain}).StartAt(QuickStep::kTakeForced);
    }
  }

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
  QuickState& state_;
  const uint8_t player_;
};

}  // namespace

void DuelField::QueueQuickWindow(uint8_t player, bool no_free_chain) {
  AddUnit(PROC_QUICK_WINDOW).With(QuickState{player, no_free_chain});
}

StepResult DuelField::StepQuickWindow(ProcessingUnit& unit) { return QuickWindow(*this, unit).Run(); }

}  // namespace vantor
