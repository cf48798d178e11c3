// Setting a monster from the hand, face-down. Unlike a normal summon, it cannot be negated.
#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/operations/hand_summon.h"

namespace vantor {
namespace {

// Run reaches this step by falling out of its switch, so its number must differ from that of each
// shared step handled there.
enum class SetStep : uint16_t { kSucceed = 9 };

constexpr uint8_t kUsualPositions = FACE_DOWN_DEFENSE;

// The shared steps come from HandSummon. This class adds the checks for a set, the face-down
// placement and the closing step.
class MonsterSet : HandSummon {
 public:
  MonsterSet(DuelField& field, ProcessingUnit& unit) : HandSummon(field, unit, kMonsterSetRules) {}

  StepResult Run() {
    switch (unit_.Step<HandSummonStep>()) {
      case HandSummonStep::kChooseWay: return ChooseWay();
      case HandSummonStep::kChooseCount: return OfferCounts() ? StepResult::kContinue : StepResult::kFinished;
      case HandSummonStep::kChooseTributes: return ChooseTributes();
      case HandSummonStep::kAnswerNoTributes: return AnswerNoTributes();
      case HandSummonStep::kPayCosts: return IsCancelled() ? StepResult::kFinished : PayCosts();
      case HandSummonStep::kReleaseTributes: return ReleaseTributes();
      case HandSummonStep::kRunProcedure: return RunProcedure();
      case HandSummonStep::kCommit: return Commit();
      // The extra operation runs before the card is placed, and the jump to kPlace is explicit.
      case HandSummonStep::kRunExtraOperation: RunExtraOperation(); return unit_.ContinueAt(HandSummonStep::kPlace);
      case HandSummonStep::kPlace: Place(kUsualPositions, FACE_DOWN); return unit_.ContinueAt(SetStep::kSucceed);
    }
    return Succeed();
  }

 private:
  // The card is tested when the unit runs, not when it was queued, so one that has left the hand
  // meanwhile ends the unit here. The materials are emptied just after the tests pass, before any
  // tribute is chosen.
  StepResult ChooseWay() {
    if (!card_->IsSummonableCard() || !card_->IsLocation(ZONE_HAND) || card_->GetAffectingEffect(EFC_CANNOT_MSET) ||
        !OfferWays()) {
      return StepResult::kFinished;
    }
    card_->materials.clear();
    return StepResult::kContinue;
  }

  StepResult Commit() {
    field_.DiscardPendingTriggers();
    // The placement is worked out before the summon is counted: when no position is left, the set
    // is abandoned without reaching CountSummon.
    return Placement(kUsualPositions, FACE_DOWN).positions == 0 ? Abandon() : CountSummon();
  }

  StepResult RunProcedure() {
    BeginProcedure();
    if (state_.procedure->operation != 0) {
      // The card is handed to the script host before the operation is queued, since the parameters
      // belong to that call. A procedure without an operation must skip both, or its parameter
      // would have no call to go with.
      field_.duel.script_host.AddParams(card_);
      field_.QueueRunOperation(state_.procedure, player_);
    }
    return EndProcedure();
  }

  // The status and the arrival message come before the adjustment and the event, so effects that
  // answer the event meet a card that already counts as set this turn. Just the joint
  // summon-or-set activity is counted here, not the one for summons alone. A deferred set still
  // raises its event but opens no response window.
  StepResult Succeed() {
    SettleControl(card_);
    field_.phase_activity = true;
    ++field_.activity_counts[ACTV_SUMMON_OR_SET][player_];
    field_.UpdateCustomActivityCard(card_, ACTV_SUMMON_OR_SET, player_);
    card_->SetStatus(CSTAT_SUMMON_TURN, true);
    WriteArrival(DMSG_CARD_SET, card_);
    field_.AdjustInstantly();
    field_.RaiseEvent(card_, EVC_MONSTER_SET, state_.procedure, 0, player_, player_);
    field_.ProcessRaisedEvents();
    if (!state_.deferred) OpenResponseWindow(field_, player_, HTIME_MSET);
    return StepResult::kFinished;
  }
};

}  // namespace

void DuelField::QueueMonsterSet(uint8_t player, DuelCard* card, DuelEffect* procedure, bool ignore_count,
                                uint8_t min_tributes, uint32_t zone, bool deferred) {
  HandSummon::Queue(*this, PROC_MSET, player, card, procedure, ignore_count, min_tributes, zone, deferred);
}

StepResult DuelField::RunMonsterSetUnit(ProcessingUnit& unit) { return MonsterSet(*this, unit).Run(); }

}  // namespace vantor
