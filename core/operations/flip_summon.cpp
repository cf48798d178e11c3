// The flip summon: a face-down monster is turned to face-up attack position, unless that is negated.
#include <array>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/operations/summon_support.h"

namespace vantor {
namespace {

// A summon that cannot be negated jumps from kTurnOver to kEnable. Otherwise kCheckNegation either
// lets it go on to kEnable or ends it.
enum class FlipStep : uint16_t { kPayCosts = 0, kTurnOver = 1, kCheckNegation = 2, kEnable = 3, kSucceed = 4 };

struct FlipState {
  DuelCard* card = nullptr;
  uint8_t player = 0;
  bool deferred = false;
  SummonCosts costs{};
};

class FlipSummon {
 public:
  // The state is held by reference, so what one step writes is there for the object built in the
  // next. The card and player are read through it, so state_ must stay declared before them.
  FlipSummon(DuelField& field, ProcessingUnit& unit)
      : field_(field), unit_(unit), state_(unit.State<FlipState>()), card_(state_.card), player_(state_.player) {}

  StepResult Run() {
    switch (unit_.Step<FlipStep>()) {
      case FlipStep::kPayCosts: return PayCosts();
      case FlipStep::kTurnOver: return TurnOver();
      case FlipStep::kCheckNegation: return CheckNegation();
      case FlipStep::kEnable: return Enable();
      case FlipStep::kSucceed: return Succeed();
    }
    return StepResult::kFinished;
  }

 private:
  StepResult PayCosts() {
    // The card may have moved or turned since the summon was queued. The unit then ends before any
    // cost is paid.
    if (!card_->IsLocation(ZONE_MONSTER) || !card_->IsPosition(FACE_DOWN) ||
        field_.CheckUniqueOnField(card_, player_, ZONE_MONSTER)) {
      return StepResult::kFinished;
    }
    state_.costs.Pay(card_, EFC_FLIP_SUMMON_COST, player_);
    return StepResult::kContinue;
  }

  StepResult TurnOver() {
    // Saved before the next line overwrites it, so that the former position remains known.
    card_->previous.position = card_->current.position;
    card_->current.position = FACE_UP_ATTACK;
    card_->summon_player = player_;
    card_->summon_info |= SUMT_FLIP;
    card_->field_id = field_.NewFieldId();
    field_.phase_activity = true;
    WriteArrival(DMSG_FLIP_SUMMONING, card_);
    // The jump passes over the status changes and the negation window, so no flip summoning event
    // is raised either.
    if (card_->GetAffectingEffect(EFC_CANNOT_NEGATE_FLIP_SUMMON)) return unit_.ContinueAt(FlipStep::kEnable);
    // This status marks the summon as pending. CheckNegation takes it as still standing if the
    // status is set when the window has closed.
    card_->SetStatus(CSTAT_SUMMONING_IN_PLACE, true);
    // Clears a mark left by an earlier negation, so that CheckNegation sees only what happens to
    // this summon.
    card_->SetStatus(CSTAT_IN_PLACE_SUMMON_NEGATED, false);
    field_.RaiseEvent(card_, EVC_FLIP_SUMMONING, nullptr, 0, player_, player_);
    OpenNegationWindow(field_);
    return StepResult::kContinue;
  }

  StepResult CheckNegation() {
    if (card_->TestStatus(CSTAT_SUMMONING_IN_PLACE)) return StepResult::kContinue;
    if (field_.flow.summon_negated) {
      state_.costs.UndoResults();
      // The card goes to the grave only if it is still left as negated; one that has since gone
      // elsewhere is not pursued.
      if (IsLeftNegated(card_, CSTAT_IN_PLACE_SUMMON_NEGATED)) QueueNegatedToGrave(field_, {card_}, player_);
    }
    // Reset on this path so that the flag does not carry over to the next summon.
    field_.flow.summon_negated = false;
    field_.QueueCollectTriggers();
    return StepResult::kFinished;
  }

  StepResult Enable() {
    // The counterpart of UndoResults in CheckNegation: a summon that reaches this step keeps what
    // its costs produced.
    state_.costs.KeepResults();
    card_->SetStatus(CSTAT_SUMMONING_IN_PLACE, false);
    BringEffectsIntoForce(card_);
    card_->SetStatus(CSTAT_FLIP_SUMMON_TURN, true);
    return StepResult::kContinue;
  }

  StepResult Succeed() {
    constexpr std::array kEvents{EVC_FLIP, EVC_FLIP_SUMMON_SUCCESS, EVC_POSITION_CHANGED};
    field_.duel.Write(DMSG_FLIP_SUMMONED);
    // Counted only in this last step, so a summon stopped in CheckNegation does not add to the
    // activity count.
    ++field_.activity_counts[ACTV_FLIP_SUMMON][player_];
    field_.UpdateCustomActivityCard(card_, ACTV_FLIP_SUMMON, player_);
    field_.AdjustInstantly();
    // The card's own three events are processed before the same three are raised for everyone
    // else.
    for (const uint32_t code : kEvents) field_.RaiseSingleEvent(card_, code, nullptr, 0, player_, player_);
    field_.ProcessSingleEvents();
    for (const uint32_t code : kEvents) field_.RaiseEvent(card_, code, nullptr, 0, player_, player_);
    field_.ProcessRaisedEvents();
    // A deferred summon queues an adjustment and opens no response window of its own.
    if (state_.deferred) {
      field_.QueueAdjust();
    } else {
      OpenResponseWindow(field_, player_, HTIME_FLIP_SUMMON);
    }
    return StepResult::kFinished;
  }

  DuelField& field_;
  ProcessingUnit& unit_;
  FlipState& state_;
  DuelCard* const card_;
  const uint8_t player_;
};

}  // namespace

void DuelField::QueueFlipSummon(uint8_t player, DuelCard* card, bool deferred) {
  AddUnit(PROC_FLIP_SUMMON).With(FlipState{card, player, deferred});
}

StepResult DuelField::RunFlipSummonUnit(ProcessingUnit& unit) { return FlipSummon(*this, unit).Run(); }

}  // namespace vantor
