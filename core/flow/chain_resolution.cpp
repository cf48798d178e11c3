// Resolves the chain from its last link to its first, and then ends it.
#include "core/constants/messages.h"
#include "core/flow/windows.h"

namespace vantor {
namespace {

// Steps 0 to 10 deal with the last link and start again at kAnnounce for the one before it; 11 to
// 13 run once the chain is empty. Going on from a step leads to the next number, so the gap after
// 5 has to be crossed with an explicit jump to kRemoveLink.
enum class SolveStep : uint16_t {
  kAnnounce = 0,
  kCheckActivation = 1,
  kCheckEffect = 2,
  kRunOperation = 3,
  kAfterOperation = 4,
  kResolved = 5,
  kRemoveLink = 10,
  kSendActivatedCards = 11,
  kEndChain = 12,
  kAfterChain = 13,
};

// Up to this rule there is room for only one field spell between the two players.
constexpr int32_t kLastSingleFieldSpellRule = 2;

// Kept in the unit because a LinkSolver lasts for one step only, while a replaced operation is put
// back in a later one.
struct SolveState {
  TriggerWindow next;
  // While a replacement stands in for an effect's own operation.
  DuelEffect* replaced_effect = nullptr;
  ScriptRef own_operation = 0;
};

// Runs at the start of every step. Emptying replaced_effect makes it act once per replacement, so
// the replacement's reference is released a single time and later calls do nothing.
void RestoreOwnOperation(DuelField& field, SolveState& state) {
  DuelEffect* effect = std::exchange(state.replaced_effect, nullptr);
  if (!effect) return;
  field.duel.script_host.ReleaseRef(effect->operation);
  effect->operation = state.own_operation;
}

// If link 2 is negated, triggers that answered the making of link 2 are dropped, and those that
// answered link 1 stay.
void RemoveChainingCandidates(WaitingLinkList& candidates, uint8_t number) {
  candidates.remove_if([&](const ChainLink& link) {
    return link.event.code == EVC_CHAINING && static_cast<uint8_t>(link.event.value) == number;
  });
}

// The steps that concern the last link.
class LinkSolver {
 public:
  // The chain must not be empty, since the last link is taken at once. The handler falls back as
  // in StepAddChain, for an effect whose GetHandler gives nothing.
  LinkSolver(DuelField& field, ProcessingUnit& unit)
      : field_(field),
        flow_(field.flow),
        unit_(unit),
        state_(unit.State<SolveState>()),
        link_(flow_.chain.back()),
        effect_(link_.effect),
        handler_(effect_->GetHandler() ? effect_->GetHandler() : effect_->handler),
        number_(link_.chain_count),
        player_(link_.triggering_player) {}

  StepResult Run() {
    switch (unit_.Step<SolveStep>()) {
      case SolveStep::kAnnounce: return Announce();
      case SolveStep::kCheckActivation: return CheckActivation();
      case SolveStep::kCheckEffect: return CheckEffect();
      case SolveStep::kRunOperation: return RunOperation();
      case SolveStep::kAfterOperation: return AfterOperation();
      case SolveStep::kResolved: return Resolved();
      default: return RemoveLink();
    }
  }

 private:
  bool HasFlag(uint32_t flag) const { return (link_.flags & flag) != 0; }
  bool IsRelated() const { return handler_->IsRelateToChain(link_); }
  bool HasLostItsCard() const { return HasFlag(CHAIN_NEEDS_RELATION) && !IsRelated(); }
  bool ActivatedItsCard() const { return effect_->HasType(EFT_CARD_ACTIVATION) && IsRelated(); }

  void Raise(uint32_t code) { field_.RaiseEvent(nullptr, code, effect_, 0, player_, player_, number_); }
  void RaiseAndProcess(uint32_t code) {
    Raise(code);
    field_.ProcessRaisedEvents();
  }

  // The opponent's face-up field spell, where the rules make it give way to this link's card.
  DuelCard* DisplacedFieldSpell() const {
    // Under rule 2 the opponent's card gives way; under rule 3 both stay and the answer is null.
    if (field_.rule > kLastSingleFieldSpellRule || !handler_->HasPrintedType(CTYPE_FIELD)) return nullptr;
    DuelCard* other = field_.players[1 - player_].spell_slots[SEQ_FIELD_SPELL];
    return other && other->IsPosition(FACE_UP) ? other : nullptr;
  }

  StepResult Announce() {
    field_.phase_activity = true;
    field_.duel.Write(DMSG_CHAIN_RESOLVING).U8(number_);
    field_.MarkCardForRefresh(handler_);
    field_.AdjustInstantly();
    RaiseAndProcess(EVC_CHAIN_SOLVING);
    return StepResult::kContinue;
  }

  StepResult CheckActivation() {
    // Tested before chain_solving is set, because this path jumps past Resolved, which would clear
    // it. It therefore also skips the resolved message and EVC_CHAIN_SOLVED.
    if (HasFlag(CHAIN_ACTIVATION_NEGATED) && field_.IsChainNegatable(number_)) return UndoActivation();
    field_.ForgetEffectCreator(effect_);
    field_.DiscardPendingTriggers();
    flow_.chain_solving = true;
    RaiseAndProcess(EVC_CHAIN_EFFECT_APPLYING);
    return StepResult::kContinue;
  }

  // A negated activation has not happened: it is not counted, binds nobody, and triggers nothing.
  StepResult UndoActivation() {
    field_.ResetEffectsCreatedBy(effect_);
    // Only a use counted with COUNT_OATH is given back; any other count limit stays spent.
    if (effect_->HasProperty(EFP_COUNT_LIMITED) && (effect_->count_code & COUNT_OATH)) {
      field_.DecrementCodeLimit(effect_->count_code, player_);
    }
    // Takes back the count that MakeLink made for this link.
    field_.UpdateCustomActivityChain(effect_, player_, number_, /*undo=*/true);
    RemoveChainingCandidates(flow_.new_forced_triggers, number_);
    RemoveChainingCandidates(flow_.new_optional_triggers, number_);
    EnableFlippedMonsters();
    RaiseAndProcess(EVC_CHAIN_ACTIVATION_NEGATED);
    return unit_.ContinueAt(SolveStep::kRemoveLink);
  }

  StepResult CheckEffect() {
    // Only the operation is skipped. The link still passes through Resolved, so it is reported as
    // resolved and later removed in the usual way.
    if (HasLostItsCard()) return unit_.ContinueAt(SolveStep::kAfterOperation);
    // The activated card comes into force before negation is tested, and the adjustment lets the
    // field take account of it first. A link with a replacement operation does not bring its card
    // into force here.
    if (ActivatedItsCard() && link_.replace_operation == 0) {
      handler_->SetEffectsInForce(true);
      // The displaced field spell stops working now but stays on the field until
      // SettleActivatedCard has it destroyed.
      if (DuelCard* displaced = DisplacedFieldSpell()) displaced->SetEffectsInForce(false);
      field_.AdjustInstantly();
    }
    if (!IsEffectNegated()) return StepResult::kContinue;
    // The message is written here only when the negation comes from the state of the chain or the
    // card; a link already flagged as negated gets the event alone.
    if (!HasFlag(CHAIN_EFFECT_NEGATED)) field_.duel.Write(DMSG_EFFECT_NEGATED).U8(number_);
    RaiseAndProcess(EVC_CHAIN_EFFECT_NEGATED);
    return unit_.ContinueAt(SolveStep::kAfterOperation);
  }

  bool IsEffectNegated() {
    if (!field_.IsChainDisablable(number_)) return false;
    // This protection covers the effect's own operation, so it does not count once a replacement
    // is set.
    if (effect_->HasProperty(EFP_UNDISABLEABLE_EFFECT) && link_.replace_operation == 0) return false;
    // A disabled card negates its effect only while it is still related to the link; once it has
    // left, its status no longer matters.
    return field_.IsChainDisabled(number_) || (handler_->TestStatus(CSTAT_DISABLED | CSTAT_FORBIDDEN) && IsRelated());
  }

  StepResult RunOperation() {
    // Asked again, since the adjustment and events of the steps before may have moved the card.
    if (HasLostItsCard()) return StepResult::kContinue;
    if (link_.replace_operation != 0) {
      state_.replaced_effect = effect_;
      // The references change places in one line. With own operation 40 and replacement 75, the
      // effect gets 75, the state keeps 40 and the link is left with 0. RestoreOwnOperation then
      // releases 75 and puts 40 back, and ReleaseLink finds no second reference to release.
      state_.own_operation = std::exchange(effect_->operation, std::exchange(link_.replace_operation, 0));
    }
    if (effect_->operation != 0) field_.QueueRunOperation(effect_, player_, link_.event);
    return StepResult::kContinue;
  }

  StepResult AfterOperation() {
    flow_.spsummon_step_cards.clear();
    flow_.equip_step_cards.clear();
    EnableFlippedMonsters();
    return StepResult::kContinue;
  }

  // A cost may have flipped them, so they are owed this even by a link whose activation is negated.
  void EnableFlippedMonsters() {
    // The list is emptied as it is taken, so a later call does not handle the same cards again.
    // Cards that have left the monster zone or been turned face-down are passed over.
    for (DuelCard* card : std::exchange(flow_.flipped_by_effect, {})) {
      if (card->IsLocation(ZONE_MONSTER) && card->IsPosition(FACE_UP)) card->SetEffectsInForce(true);
    }
  }

  StepResult Resolved() {
    flow_.chain_solving = false;
    // The turn player's deferred effects come first, and the other player's are tried only if
    // there were none to start. continuous_player is reset only when neither side had any.
    if (!StartDeferredContinuous(field_, field_.turn_player) &&
        !StartDeferredContinuous(field_, field_.NonTurnPlayer())) {
      flow_.continuous_player = PLAYER_NONE;
    }
    field_.duel.Write(DMSG_CHAIN_RESOLVED).U8(number_);
    // The event is only raised here and processed two lines down, so that the marked cards are
    // refreshed in between.
    Raise(EVC_CHAIN_SOLVED);
    field_.RefreshMarkedCards();
    field_.ProcessRaisedEvents();
    return unit_.ContinueAt(SolveStep::kRemoveLink);
  }

  StepResult RemoveLink() {
    // Taken away before ActivatedItsCard is asked below, so a link with a borrowed activation type
    // skips SettleActivatedCard.
    if (HasFlag(CHAIN_ACTIVATION_TYPE_ADDED)) effect_->type &= ~EFT_CARD_ACTIVATION;
    // The card was shown, so the opponent must not be able to follow it in the hand.
    if (HasFlag(CHAIN_FROM_HAND) && handler_->current.location == ZONE_HAND && !handler_->IsPosition(FACE_UP)) {
      field_.ShuffleLocation(handler_->current.controller, ZONE_HAND);
    }
    if (ActivatedItsCard()) SettleActivatedCard();
    // Comes after SettleActivatedCard, which depends on the relation released here, and before
    // pop_back, which destroys the link that link_ refers to.
    ReleaseLink();
    field_.QueueAdjust();
    flow_.chain.pop_back();
    if (flow_.chain.empty()) {
      field_.ClearChainLimits(flow_.chain_limits);
      return StepResult::kContinue;
    }
    field_.QueueDeferredSummon();
    // A chain of three resolves as 3, 2, 1: each removal starts over with the new last link.
    return unit_.ContinueAt(SolveStep::kAnnounce);
  }

  void SettleActivatedCard() {
    if (handler_->HasPrintedType(CTYPE_EQUIP) && !handler_->equip_target) {
      handler_->SetStatus(CSTAT_TO_GRAVE_AFTER_CHAIN, true);
    }
    DuelCard* displaced = DisplacedFieldSpell();
    // The old field spell is destroyed only if the new card is going to stay.
    if (displaced && !handler_->TestStatus(CSTAT_TO_GRAVE_AFTER_CHAIN)) {
      field_.QueueDestroyCard(displaced, nullptr, WHY_RULE, 1 - player_);
    }
  }

  void ReleaseLink() {
    // The targets are released before DeleteLinkGroups lets go of the group that lists them.
    if (link_.target_cards) {
      for (DuelCard* target : link_.target_cards->cards) target->ReleaseChainRelation(link_);
    }
    effect_->active_type = 0;
    effect_->active_handler = nullptr;
    handler_->ReleaseChainRelation(link_);
    DeleteLinkGroups(field_.duel, link_);
    // Still set if the operation never ran, for instance because the effect was negated;
    // RunOperation leaves 0 here otherwise.
    field_.duel.script_host.ReleaseRef(link_.replace_operation);
  }

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
  SolveState& state_;
  ChainLink& link_;
  DuelEffect* const effect_;
  DuelCard* const handler_;
  const uint8_t number_;
  const uint8_t player_;
};

StepResult SendActivatedCards(DuelField& field) {
  // Taking the set empties it for the next chain. Cards no longer marked for the graveyard are
  // then dropped, and the rest are sent together.
  CardSet cards = std::exchange(field.flow.chain_activated_cards, {});
  std::erase_if(cards, [](const DuelCard* card) { return !card->TestStatus(CSTAT_TO_GRAVE_AFTER_CHAIN); });
  if (!cards.empty()) field.QueueSendTo(cards, nullptr, WHY_RULE, PLAYER_NONE);
  return StepResult::kContinue;
}

StepResult EndChain(DuelField& field) {
  field.duel.Write(DMSG_CHAIN_FINISHED);
  ForgetChain(field);
  field.QueueDeferredSummon();
  if (field.flow.scripted_damage_calc == ScriptedDamageCalc::kRunning) field.QueueParkedDamageCalculation();
  return StepResult::kContinue;
}

StepResult AfterChain(DuelField& field, TriggerWindow next) {
  field.RaiseEvent(nullptr, EVC_CHAIN_END, nullptr, 0, 0, 0);
  field.ProcessRaisedEvents();
  field.QueueAdjust();
  // After a chain in the summon negation window, neither the chain end timing is added nor are
  // triggers collected from here.
  if (next != kSummonNegationWindow) {
    for (const uint8_t player : {0, 1}) field.AddHintTiming(player, HTIME_CHAIN_END);
    field.QueueCollectTriggers(next);
  }
  field.reply.SetInt(1);
  return StepResult::kFinished;
}

}  // namespace

void DuelField::QueueSolveChain(TriggerWindow next) { AddUnit(PROC_SOLVE_CHAIN).With(SolveState{next}); }

StepResult DuelField::StepSolveChain(ProcessingUnit& unit) {
  // Ahead of the test for an empty chain: the operation may have resolved the rest of it through Duel.Activate.
  RestoreOwnOperation(*this, unit.State<SolveState>());
  // The last three steps run with an empty chain, so they must not build a LinkSolver. If an
  // earlier step finds the chain empty, the unit finishes without running those end steps itself.
  switch (unit.Step<SolveStep>()) {
    case SolveStep::kSendActivatedCards: return SendActivatedCards(*this);
    case SolveStep::kEndChain: return EndChain(*this);
    case SolveStep::kAfterChain: return AfterChain(*this, unit.State<SolveState>().next);
    default: return flow.chain.empty() ? StepResult::kFinished : LinkSolver(*this, unit).Run();
  }
}

}  // namespace vantor
