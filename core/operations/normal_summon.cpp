// The normal summon: of a monster from the hand, or the second one of a monster that is on the field.
#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/flow/prompt_texts.h"
#include "core/operations/hand_summon.h"

namespace vantor {
namespace {

// Run tries the shared steps first and these second, so the numbers here must stay clear of the
// shared steps that it names.
enum class SummonStep : uint16_t {
  kCommitInPlace = 9,
  kCountInPlace = 10,
  kDeclare = 11,
  kSkipWindowIfSafe = 12,
  kOpenWindow = 13,
  kCheckNegation = 14,
  kEnable = 15,
  kConfirm = 16,
  kSucceed = 17,
};

// Two routes run through this unit. A card from the hand goes through the shared steps and is
// placed; one already on the field skips tributes and procedure and goes from the costs to
// kCommitInPlace. RunExtraAndGoOn brings both to kDeclare, and from there they share the negation
// window and the success steps.
class NormalSummon : HandSummon {
 public:
  NormalSummon(DuelField& field, ProcessingUnit& unit)
      : HandSummon(field, unit, kNormalSummonRules), flow_(field.flow) {}

  StepResult Run() {
    switch (unit_.Step<HandSummonStep>()) {
      case HandSummonStep::kChooseWay: return ChooseWay();
      case HandSummonStep::kChooseCount: return ChooseCount();
      case HandSummonStep::kChooseTributes: return ChooseTributes();
      case HandSummonStep::kAnswerNoTributes: return AnswerNoTributes();
      case HandSummonStep::kPayCosts: return PayCostsUnlessCancelled();
      case HandSummonStep::kReleaseTributes: return ReleaseTributes();
      case HandSummonStep::kRunProcedure: return RunProcedure();
      case HandSummonStep::kCommit: return Commit();
      case HandSummonStep::kRunExtraOperation: return RunExtraAndGoOn();
      case HandSummonStep::kPlace: return PlaceFaceUp();
    }
    switch (unit_.Step<SummonStep>()) {
      case SummonStep::kCommitInPlace: return CommitInPlace();
      case SummonStep::kCountInPlace: return CountSummon();
      case SummonStep::kDeclare: return Declare();
      case SummonStep::kSkipWindowIfSafe: return SkipWindowIfSafe();
      case SummonStep::kOpenWindow: return OpenWindow();
      case SummonStep::kCheckNegation: return CheckNegation();
      case SummonStep::kEnable: return Enable();
      case SummonStep::kConfirm: return Confirm();
      case SummonStep::kSucceed: return Succeed();
    }
    return StepResult::kFinished;
  }

 private:
  StepResult ChooseWay() {
    if (!card_->IsSummonableCard() || field_.CheckUniqueOnField(card_, player_, ZONE_MONSTER) ||
        card_->GetAffectingEffect(EFC_CANNOT_SUMMON)) {
      return StepResult::kFinished;
    }
    // Decided once and kept, because later steps choose their route by it.
    state_.in_place = card_->IsLocation(ZONE_MONSTER);
    if (!(state_.in_place ? CanBeSummonedAgain() : OfferWays())) return StepResult::kFinished;
    // A summon begun while another is still in its costs or procedure may not be cancelled. This
    // must be read before the counter is raised, or the outermost summon would lose its
    // cancellation too.
    if (flow_.summons_in_progress != 0) flow_.summon_cancelable = false;
    // Raised after the last check that can refuse, so the refusals above need no undoing. From
    // here on, each way out must lower it once, through GiveUp or LeaveCostsAsOutermost.
    ++flow_.summons_in_progress;
    card_->materials.clear();
    return StepResult::kContinue;
  }

  // A request that ignores the count skips just the count test; the card must still be face-up and
  // await its second summon.
  bool CanBeSummonedAgain() {
    return !card_->IsPosition(FACE_DOWN) && (state_.ignore_count || kNormalSummonRules.HasCountLeft(card_, player_)) &&
           AwaitsSecondSummon(card_) && field_.IsPlayerCanSummon(SUMT_DUAL, player_, card_, player_);
  }

  StepResult ChooseCount() {
    if (!state_.in_place) return OfferCounts() ? StepResult::kContinue : GiveUp();
    // A second summon takes an additional summon whenever there is one whose value names terms, though it asks none
    // of them.
    if (state_.ignore_count) return unit_.ContinueAt(HandSummonStep::kPayCosts);
    // The extra is looked for first, and the ordinary summon matters only when there is none. With
    // neither left the attempt is given up.
    state_.extra = kNormalSummonRules.UsableExtra(card_, player_);
    if (!state_.extra && !HasOrdinarySummonLeft(field_, player_)) return GiveUp();
    return unit_.ContinueAt(HandSummonStep::kPayCosts);
  }

  // For leaving after ChooseWay has succeeded but before the commit. Finishing without it would
  // leave the counter raised, and every later summon would be taken for a nested one.
  StepResult GiveUp() {
    --flow_.summons_in_progress;
    return StepResult::kFinished;
  }

  StepResult PayCostsUnlessCancelled() {
    if (!state_.in_place) return IsCancelled() ? GiveUp() : PayCosts();
    state_.costs.Pay(card_, EFC_SUMMON_COST, player_);
    return unit_.ContinueAt(SummonStep::kCommitInPlace);
  }

  StepResult RunProcedure() {
    BeginProcedure();
    if (state_.procedure->operation != 0) {
      const SummonTerms& terms = state_.terms;
      field_.duel.script_host.AddParams(card_, terms.min_tributes, terms.zone, terms.release_filter);
      // The terms are passed as parameters and also published on the field for as long as the
      // procedure runs. Commit clears them.
      field_.procedure_zone = terms.zone;
      field_.procedure_release_filter = terms.release_filter;
      field_.QueueRunOperation(state_.procedure, player_);
    }
    return EndProcedure();
  }

  // A summon that was requested by the costs or the procedure of another one goes no further than its own costs.
  bool LeaveCostsAsOutermost() { return --flow_.summons_in_progress == 0; }

  StepResult Commit() {
    // Cleared before the nesting test, so that a summon which stops there does not leave its terms
    // on the field either.
    field_.procedure_zone = 0;
    field_.procedure_release_filter = 0;
    // An outer summon raises the counter to 1 and one inside its costs to 2. The inner one lowers
    // it to 1 here and stops, and the outer one later lowers it to 0 and goes on.
    if (!LeaveCostsAsOutermost()) return StepResult::kFinished;
    field_.DiscardPendingTriggers();
    if (Placement(UsualPositions(), FACE_UP).positions == 0) return Abandon();
    return CountSummon();
  }

  StepResult CommitInPlace() {
    if (!LeaveCostsAsOutermost()) return StepResult::kFinished;
    // The card's effects stay out of force while the second summon can still be negated. Enable
    // brings them back.
    card_->SetEffectsInForce(false);
    card_->summon_info |= SUMT_NORMAL;
    card_->current.reason_effect = nullptr;
    card_->current.reason_player = player_;
    flow_.dual_summoning = true;
    // Registers a hint that the card has been summoned again, which lasts until one of the
    // standard resets.
    DuelEffect* mark = field_.duel.CreateOwnCardEffect(card_, EFC_DUAL_ENABLED, EFP_UNDISABLEABLE | EFP_SHOW_HINT,
                                                       RSTF_KIND_EVENT | RSTF_STANDARD);
    mark->description = kTextDualSummoned;
    card_->RegisterEffect(mark);
    return StepResult::kContinue;
  }

  StepResult RunExtraAndGoOn() {
    RunExtraOperation();
    return state_.in_place ? unit_.ContinueAt(SummonStep::kDeclare) : unit_.ContinueAt(HandSummonStep::kPlace);
  }

  // A player who may not set monsters may summon them in defence position instead.
  uint8_t UsualPositions() {
    return field_.GetPlayerAffectingEffect(player_, EFC_NO_FACE_DOWN_SUMMON) ? FACE_UP : FACE_UP_ATTACK;
  }

  StepResult PlaceFaceUp() {
    Place(UsualPositions(), FACE_UP);
    return unit_.ContinueAt(SummonStep::kDeclare);
  }

  // Called for the same tributes twice, before the negation window with one code and after success
  // with another. Without tributes it still processes the events, so those already raised do not
  // wait.
  void AnnounceTributes(uint32_t code) {
    if (card_->materials.empty()) {
      field_.ProcessEvents();
    } else {
      AnnounceMaterials(card_, code, state_.procedure, WHY_SUMMON, player_);
    }
  }

  StepResult Declare() {
    SettleControl(card_);
    field_.phase_activity = true;
    card_->current.reason = WHY_SUMMON;
    card_->summon_player = player_;
    WriteArrival(DMSG_SUMMONING, card_);
    AnnounceTributes(EVC_BECOMING_MATERIAL);
    return StepResult::kContinue;
  }

  // The window opens only when no chain is under way and nothing protects the summon. Otherwise
  // the steps go straight to kEnable.
  StepResult SkipWindowIfSafe() {
    const bool safe = !flow_.chain.empty() || card_->GetAffectingEffect(EFC_CANNOT_NEGATE_SUMMON);
    return unit_.ContinueAt(safe ? SummonStep::kEnable : SummonStep::kOpenWindow);
  }

  // The status that the card keeps for as long as its summon is not negated.
  uint32_t PendingStatus() const { return state_.in_place ? CSTAT_SUMMONING_IN_PLACE : CSTAT_SUMMONING; }

  StepResult OpenWindow() {
    // Marks from an earlier attempt are cleared before the pending status is set, since
    // CheckNegation and UndoNegatedSummon would take them for results of this one.
    card_->SetStatus(kPendingMarks | kNegatedMarks, false);
    card_->SetStatus(PendingStatus(), true);
    field_.RaiseEvent(card_, EVC_SUMMONING, state_.procedure, 0, player_, player_);
    OpenNegationWindow(field_);
    return StepResult::kContinue;
  }

  StepResult CheckNegation() {
    // The pending status is the sign of success: if it is gone when the window closes, the unit
    // ends here. The undoing is done only when summon_negated is set as well, while the two flags
    // are lowered in both cases.
    if (card_->TestStatus(PendingStatus())) return StepResult::kContinue;
    if (flow_.summon_negated) UndoNegatedSummon();
    flow_.dual_summoning = false;
    flow_.summon_negated = false;
    field_.QueueCollectTriggers();
    return StepResult::kFinished;
  }

  void UndoNegatedSummon() {
    if (DuelEffect* procedure = state_.procedure) {
      field_.ResetEffectsCreatedBy(procedure);
      // The use of a procedure with an oath count is given back, so the negated summon does not
      // spend it. Other count limits stay spent.
      if (procedure->HasProperty(EFP_COUNT_LIMITED) && (procedure->count_code & COUNT_OATH)) {
        field_.DecrementCodeLimit(procedure->count_code, player_);
      }
    }
    state_.costs.UndoResults();
    // Just a card that still bears a negation mark is sent to the graveyard.
    if (IsLeftNegated(card_, kNegatedMarks)) QueueNegatedToGrave(field_, {card_}, player_);
    field_.AdjustInstantly();
  }

  // Past this point the summon stands, so the records kept for undoing it are let go: the
  // procedure's link to the effects it created, and the results of the costs. The pending marks
  // are removed before the card's effects come into force.
  StepResult Enable() {
    flow_.dual_summoning = false;
    if (state_.procedure) field_.ForgetEffectCreator(state_.procedure);
    state_.costs.KeepResults();
    card_->SetStatus(kPendingMarks, false);
    card_->SetStatus(CSTAT_SUMMON_TURN, true);
    BringEffectsIntoForce(card_);
    return StepResult::kContinue;
  }

  // The message is written before the adjustment, so whatever the adjustment reports follows the
  // completed summon.
  StepResult Confirm() {
    field_.duel.Write(DMSG_SUMMONED);
    field_.AdjustInstantly();
    AnnounceTributes(EVC_USED_AS_MATERIAL);
    return StepResult::kContinue;
  }

  // A summon that CheckNegation ended does not come this far and adds nothing to these activities.
  // Each is recorded in the plain counter and in the custom one, as a summon and as a summon or
  // set.
  StepResult Succeed() {
    ++field_.activity_counts[ACTV_SUMMON][player_];
    ++field_.activity_counts[ACTV_SUMMON_OR_SET][player_];
    field_.UpdateCustomActivityCard(card_, ACTV_SUMMON, player_);
    field_.UpdateCustomActivityCard(card_, ACTV_SUMMON_OR_SET, player_);
    AnnounceSummonSuccess(card_, EVC_SUMMON_SUCCESS, state_.procedure, player_);
    if (!state_.deferred) OpenResponseWindow(field_, player_, HTIME_SUMMON);
    return StepResult::kFinished;
  }

  // Both routes' marks are cleared together, so a card is not left with the mark of the route it
  // did not take.
  static constexpr uint32_t kPendingMarks = CSTAT_SUMMONING | CSTAT_SUMMONING_IN_PLACE;
  static constexpr uint32_t kNegatedMarks = CSTAT_SUMMON_NEGATED | CSTAT_IN_PLACE_SUMMON_NEGATED;

  FlowState& flow_;
};

}  // namespace

void DuelField::QueueNormalSummon(uint8_t player, DuelCard* card, DuelEffect* procedure, bool ignore_count,
                                  uint8_t min_tributes, uint32_t zone, bool deferred) {
  HandSummon::Queue(*this, PROC_SUMMON, player, card, procedure, ignore_count, min_tributes, zone, deferred);
}

StepResult DuelField::RunNormalSummonUnit(ProcessingUnit& unit) { return NormalSummon(*this, unit).Run(); }

}  // namespace vantor
