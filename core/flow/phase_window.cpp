// The window that closes a phase: the players take turns to use what answers the phase, until both have passed in a
// row. In the end phase the hand limit follows.
#include <algorithm>
#include <optional>
#include <ranges>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/asked_player_effects.h"
#include "core/flow/effect_walk_charges.h"
#include "core/flow/prompt_texts.h"
#include "core/flow/windows.h"

namespace vantor {
namespace {

// Closes a phase by offering its effects to one player at a time, the turn player first. Offer
// gathers the candidates in the shared select_chains list, Ask prompts or answers by itself, and
// Act starts the choice or counts a pass. After an action the same player is offered again; after
// two passes in a row the window moves on to the hand limit, the reset of the phase's effects and
// the clearing of its events. The phase rules and the passing state live in the unit, since the
// step object is rebuilt for each step.
enum class WindowStep : uint16_t {
  kOffer = 0,
  kReadYesNo = 1,
  kAct = 2,
  kResolveChain = 3,
  kAfterContinuous = 4,
  kCheckHandLimit = 20,
  kDiscard = 21,
  kAnswerDiscard = 22,
  kEndPhaseEffects = 25,
  kClose = 26,
};

constexpr int32_t kDefaultHandLimit = 6;

// Both battle rows share one skip code, so an effect that skips the battle phase closes either
// window.
struct PhaseRules {
  uint16_t phase;
  uint32_t skip_code;
  uint32_t timing;
  uint32_t text;
};
constexpr PhaseRules kPhaseRules[] = {
    {STEP_DRAW, EFC_SKIP_DRAW, HTIME_DRAW_PHASE, kTextDrawPhaseEnd},
    {STEP_STANDBY, EFC_SKIP_STANDBY, HTIME_STANDBY_PHASE, kTextStandbyPhaseEnd},
    {STEP_BATTLE_START, EFC_SKIP_BATTLE, HTIME_BATTLE_START, kTextBattlePhaseStart},
    {STEP_BATTLE, EFC_SKIP_BATTLE, HTIME_BATTLE_PHASE_END, kTextBattlePhaseEnd},
    {STEP_END, EFC_SKIP_END, HTIME_END_PHASE, kTextEndPhase},
};

// With both flags false the turn player is offered first and nobody has passed yet.
struct WindowState {
  PhaseRules rules{};
  bool opponent_responds = false;
  bool other_player_passed = false;
};

// Split by how Ask treats them: forced and continuous ones rule out passing, and a lone continuous
// or optional one gets special handling.
struct CandidateCounts {
  int forced = 0;
  int continuous = 0;  // with the control effects that end now
  int optional = 0;
  int quick = 0;
};

// The members are initialized in the order of their declaration, and player_ and event_ read
// state_, so state_ must stay declared before them. Since player_ is fixed here, a change of
// opponent_responds takes effect with the next step's object.
class PhaseWindow {
 public:
  PhaseWindow(DuelField& field, ProcessingUnit& unit)
      : field_(field),
        flow_(field.flow),
        unit_(unit),
        state_(unit.State<WindowState>()),
        player_(state_.opponent_responds ? field.NonTurnPlayer() : field.turn_player),
        event_{.code = EVC_PHASE_WINDOW_BASE + state_.rules.phase, .event_player = field.turn_player} {}

  StepResult Run() {
    switch (unit_.Step<WindowStep>()) {
      case WindowStep::kOffer: return Offer();
      // Turns a yes/no answer into a list index: yes, 1, becomes 0, the sole candidate; no, 0,
      // becomes -1, which picks nothing.
      case WindowStep::kReadYesNo: field_.reply.SetInt(field_.reply.Int() - 1); return StepResult::kContinue;
      case WindowStep::kAct: return Act();
      case WindowStep::kResolveChain: QueueChainResolution(field_); return unit_.ContinueAt(WindowStep::kOffer);
      case WindowStep::kAfterContinuous: return AfterContinuous();
      case WindowStep::kCheckHandLimit: return CheckHandLimit();
      case WindowStep::kDiscard: return Discard();
      case WindowStep::kAnswerDiscard: return AnswerDiscard();
      case WindowStep::kEndPhaseEffects: return EndPhaseEffects();
      case WindowStep::kClose: break;
    }
    return Close();
  }

 private:
  StepResult Offer() {
    // Tests the turn player even while the opponent responds. A skipped phase passes over the
    // window and the hand limit, but its effects are still reset.
    if (field_.GetPlayerAffectingEffect(field_.turn_player, state_.rules.skip_code)) {
      return unit_.ContinueAt(WindowStep::kEndPhaseEffects);
    }
    flow_.select_chains.clear();
    CandidateCounts counts;
    counts.forced = OfferTriggers(EffectKind::kForcedTrigger);
    counts.continuous = OfferContinuous(event_.code);
    counts.continuous += OfferExpiringControl();
    flow_.offered_count[player_] = 0;
    // Without the quick window, forced triggers, continuous effects that answer the phase and
    // expiring control are still offered.
    if (!flow_.no_quick_window) {
      counts.optional = OfferTriggers(EffectKind::kOptionalTrigger);
      flow_.offered_count[player_] = counts.optional;
      field_.hint_timing[field_.turn_player] = state_.rules.timing;
      counts.quick = OfferFreeChain(EffectKind::kCardActivation);
      counts.quick += OfferFreeChain(EffectKind::kOptionalQuick);
      // Counted as quick, not continuous, so these neither force a choice nor run by themselves
      // when alone.
      counts.quick += OfferContinuous(EVC_FREE_CHAIN);
    }
    return Ask(counts);
  }

  bool AddCandidate(DuelEffect* effect) {
    effect->field_id = field_.NewFieldId();
    // The result tells whether the list took the candidate. The callers count only those taken,
    // because Ask compares the counts with the size of the list.
    return flow_.select_chains.push_back({.effect = effect});
  }

  int OfferTriggers(EffectKind kind) {
    int count = 0;
    EffectWalkCharges charges(field_.duel, kEffectOfferWork);
    for (DuelEffect* effect : field_.effects_by_kind.Find(kind, event_.code)) {
      if (field_.SetsAsideSilenced(charges.Visit(effect))) continue;
      effect->RecordActivateLocation();
      if (!effect->IsActivatable(player_, event_)) continue;
      count += AddCandidate(effect);
    }
    charges.Charge();
    return count;
  }

  int OfferContinuous(uint32_t code) {
    const int count = OfferContinuousEffects(field_, player_, code, event_);
    // The new candidates are the last ones in the list. If it held 3 and 2 were added, this
    // renumbers those at 3 and 4 and leaves the earlier ones alone.
    for (ChainLink& link : std::span(flow_.select_chains).last(count)) link.effect->field_id = field_.NewFieldId();
    return count;
  }

  // The player chooses when, within the window, a monster goes back.
  int OfferExpiringControl() {
    const uint32_t turns = player_ == field_.turn_player ? RSTF_OWN_TURNS : RSTF_OPPONENT_TURNS;
    // Evaluating a value below can run script code, so the loop walks this separate list instead
    // of phase_reset_effects itself.
    EffectList controls;
    for (DuelEffect* effect : field_.phase_reset_effects) {
      if (effect->code == EFC_SET_CONTROL) controls.Add(effect);
    }
    int count = 0;
    for (DuelEffect* effect : controls) {
      const DuelCard* card = effect->GetHandler();
      // The phase and the turn's side must both match, and this must be the last count: with
      // reset_count 2 the effect outlives this window and is not offered.
      const bool ends_now =
          (effect->reset_flags & state_.rules.phase) && (effect->reset_flags & turns) && effect->reset_count == 1;
      if (!card || !ends_now || effect->GetHandlerPlayer() != player_) continue;
      // A value that errs, as a silenced one, gave the monster to nobody.
      if (effect->TryEvaluateInt(card) != card->current.controller) continue;
      count += flow_.select_chains.push_back({.effect = effect});
    }
    return count;
  }

  int OfferFreeChain(EffectKind kind) {
    int count = 0;
    EffectWalkCharges charges(field_.duel, kEffectOfferWork);
    for (DuelEffect* effect : field_.effects_by_kind.Find(kind, EVC_FREE_CHAIN)) {
      charges.Visit(effect)->RecordActivateLocation();
      if (!CanRespond(effect, player_, event_) || !AddCandidate(effect)) continue;
      ++count;
      // Adds to the optional triggers already counted. Quick effects that do not suit the moment
      // are still listed, but left out of this number.
      flow_.offered_count[player_] += SuitsTheMoment(field_, effect, player_);
    }
    charges.Charge();
    return count;
  }

  StepResult Ask(const CandidateCounts& counts) {
    const size_t total = flow_.select_chains.size();
    // An empty list counts as a pass without a prompt, and a lone continuous effect is chosen at
    // index 0 without one. Both go straight to kAct, since kReadYesNo would lower the reply by
    // one.
    if (total == 0 || (total == 1 && counts.continuous == 1)) {
      field_.reply.SetInt(total == 0 ? ReplyBuffer::kCancelled : 0);
      return unit_.ContinueAt(WindowStep::kAct);
    }
    field_.WriteHint(HINT_EVENT_TEXT, player_, state_.rules.text);
    if (total == 1 && counts.optional == 1) {
      field_.QueueSelectEffectYesNo(player_, flow_.select_chains.front().effect->GetHandler(), 0);
      return StepResult::kContinue;
    }
    field_.QueueSelectChain(player_, flow_.offered_count[player_], /*forced=*/counts.forced + counts.continuous > 0);
    return unit_.ContinueAt(WindowStep::kAct);
  }

  StepResult Act() {
    const ChainLink* chosen = ChosenCandidate(field_);
    // Taken out before the list is cleared, because chosen points into that list.
    DuelEffect* effect = chosen ? chosen->effect : nullptr;
    flow_.select_chains.clear();
    if (!effect) return Pass();
    state_.other_player_passed = false;
    // An expiring control effect has no action to run: discarding it is the whole act, and the
    // queued adjustment follows up on the field.
    if (!effect->HasType(EFT_HAS_ACTION)) {
      field_.DiscardEffect(effect);
      field_.QueueAdjust();
    } else if (effect->HasType(EFT_CONTINUOUS)) {
      field_.QueueContinuousEffect(effect->GetHandlerPlayer(), effect, event_);
    } else {
      // A link that its card may not hold is left out, and the window offers again.
      if (!TakeCandidate(field_, field_.MakeCandidate(effect, event_, player_))) {
        return unit_.ContinueAt(WindowStep::kAfterContinuous);
      }
      // The other player gets the first chance to respond to the new link. The next step then
      // resolves the chain.
      field_.QueueAddChainAndRespond(1 - player_);
      return StepResult::kContinue;
    }
    return unit_.ContinueAt(WindowStep::kAfterContinuous);
  }

  StepResult Pass() {
    // If the turn player passes, the flag is set and the opponent is offered. If the opponent
    // passes too, the window ends; if the opponent acts, Act clears the flag, and both must pass
    // again.
    if (std::exchange(state_.other_player_passed, true)) return unit_.ContinueAt(WindowStep::kCheckHandLimit);
    state_.opponent_responds = !state_.opponent_responds;
    return unit_.ContinueAt(WindowStep::kOffer);
  }

  StepResult AfterContinuous() {
    field_.AdjustInstantly();
    field_.QueueCollectTriggers();
    return unit_.ContinueAt(WindowStep::kOffer);
  }

  StepResult CheckHandLimit() {
    if (state_.rules.phase != STEP_END) return unit_.ContinueAt(WindowStep::kEndPhaseEffects);
    const uint8_t player = field_.turn_player;
    // The newest limit that counts decides.
    int32_t limit = kDefaultHandLimit;
    const EffectList limits = field_.FilterPlayerEffects(player, EFC_HAND_LIMIT);
    // Walks from the newest effect back and stops at the first that returns true. One without a
    // value, or that does not count, gives way to the next older; if none is left, the default
    // stands. A negative value becomes 0.
    AskEachOf(field_.duel, std::views::reverse(limits), WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
      const std::optional<int32_t> value = effect.TryEvaluateInt();
      if (!value || !counts()) return false;
      limit = std::max(*value, 0);
      return true;
    });
    const CardVector& hand = field_.players[player].hand;
    // Signed arithmetic lets a small hand give a negative excess: 5 cards against a limit of 6
    // give -1 and no discard, 8 give 2. The excess is capped at 255; cards beyond that are caught
    // when the window reopens after the discard and the limit is checked again.
    const auto excess = std::min<int64_t>(std::ssize(hand) - limit, UINT8_MAX);
    if (excess <= 0) return unit_.ContinueAt(WindowStep::kEndPhaseEffects);
    flow_.select_cards = hand;
    field_.WriteSelectHint(player, kTextSelectDiscard);
    field_.QueueSelectCard(player, excess, excess);
    return StepResult::kContinue;
  }

  StepResult Discard() {
    const CardVector cards = field_.ChosenCards();
    field_.QueueSendTo({cards.begin(), cards.end()}, nullptr, WHY_DISCARD | WHY_RULE | WHY_HAND_LIMIT,
                       field_.turn_player);
    return StepResult::kContinue;
  }

  // The window opens once more, but from now on only for what must happen.
  StepResult AnswerDiscard() {
    flow_.no_quick_window = true;
    field_.QueueCollectTriggers();
    // Keeps the rules but clears both flags, so the turn player is offered first and two new
    // passes are needed. The hand limit is then checked once more, which catches cards gained in
    // the meantime.
    state_ = {state_.rules};
    return unit_.ContinueAt(WindowStep::kOffer);
  }

  StepResult EndPhaseEffects() {
    field_.hint_timing[field_.turn_player] = 0;
    field_.ResetPhaseEffects(state_.rules.phase);
    field_.QueueAdjust();
    return StepResult::kContinue;
  }

  StepResult Close() {
    flow_.forced_quick.clear();
    // Whatever was not answered by now lapses with the phase, so the next window does not offer
    // triggers for old events.
    for (EventList* events :
         {&flow_.new_events, &flow_.window_events, &flow_.new_delayed_events, &flow_.delayed_events}) {
      events->clear();
    }
    return StepResult::kFinished;
  }

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
  WindowState& state_;
  const uint8_t player_;
  const RaisedEvent event_;
};

}  // namespace

void DuelField::QueuePhaseWindow(uint16_t window_phase) {
  // The phase must be one of the table's rows. The row is copied into the unit's state, with both
  // flags at false.
  const PhaseRules* rules = std::ranges::find(kPhaseRules, window_phase, &PhaseRules::phase);
  assert(rules != std::end(kPhaseRules));
  AddUnit(PROC_PHASE_WINDOW).With(WindowState{*rules});
}

StepResult DuelField::StepPhaseWindow(ProcessingUnit& unit) { return PhaseWindow(*this, unit).Run(); }

}  // namespace vantor
