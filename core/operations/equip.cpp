// Equipping a card to a monster.
#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

// kReportFailed is reached only through Fail. The success path runs from kPlace through kAttach to
// kReportEquipped.
enum class EquipStep : uint16_t { kPlace = 0, kAttach = 1, kReportEquipped = 2, kReportFailed = 3 };

struct EquipState {
  uint8_t player = 0;
  DuelCard* equip = nullptr;
  DuelCard* target = nullptr;
  bool face_up = false;
  bool is_step = false;
  // Settled in the first step and used in the second to pick the kind of type change.
  bool was_trap = false;
};

class EquipUnit : public OperationUnit<EquipState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<EquipStep>()) {
      case EquipStep::kPlace: return Place();
      case EquipStep::kAttach: return Attach();
      case EquipStep::kReportEquipped: return FinishWith(true);
      case EquipStep::kReportFailed: break;
    }
    return FinishWith(false);
  }

 private:
  StepResult Place() {
    // Here the card stays where it is and only false is reported, whereas Fail also sends it to
    // the grave.
    if (!equip_->IsSubjectToEffect(field_.reason_effect) || equip_ == target_) return FinishWith(false);
    // Room matters only for a card that still has to enter the spell zone; one already there keeps
    // its place.
    if (!IsTargetFit() || (!equip_->IsLocation(ZONE_SPELL) && CountSpellRoom(field_, state_.player) <= 0))
      return Fail();
    if (!equip_->HasPrintedType(CTYPE_EQUIP)) state_.was_trap = equip_->GetType() & CTYPE_TRAP;
    if (equip_->equip_target) {
      LeaveOldTarget();
    } else if (!equip_->IsLocation(ZONE_SPELL)) {
      equip_->SetEffectsInForce(false);
      // A face-up card stays face up even when face_up is false, so only a face-down card can
      // arrive face down.
      const uint8_t position = state_.face_up || equip_->IsPosition(FACE_UP) ? FACE_UP : FACE_DOWN;
      field_.QueueMoveToField(equip_, state_.player, state_.player, ZONE_SPELL, position);
    } else if (state_.face_up && equip_->IsPosition(FACE_DOWN)) {
      field_.QueueChangeCardPosition(equip_, nullptr, state_.player, FACE_UP);
    }
    return StepResult::kContinue;
  }

  bool IsTargetFit() const { return target_->IsLocation(ZONE_MONSTER) && !target_->IsPosition(FACE_DOWN); }

  // The report waits for a step of its own, so that the move to the grave is handled before the
  // failure is told.
  StepResult Fail() {
    SendCardToGraveByRule(equip_);
    return unit_.ContinueAt(EquipStep::kReportFailed);
  }

  // Both links are cut while equip_target still names the old monster, so Unequip has to come
  // after them. The effects stay out of force until Attach turns them on again.
  void LeaveOldTarget() {
    equip_->ForgetTarget(equip_->equip_target);
    equip_->equip_target->targeted_by.erase(equip_);
    equip_->Unequip();
    equip_->SetEffectsInForce(false);
  }

  StepResult Attach() {
    // Effects that answered the card's arrival may have taken either card away.
    if (!equip_->IsLocation(ZONE_SPELL)) return FinishWith(false);
    // The equip card has arrived but its monster no longer fits, so it may not stay behind
    // unattached.
    if (!IsTargetFit()) return Fail();
    equip_->EquipTo(target_);
    if (!equip_->HasPrintedType(CTYPE_EQUIP)) BecomeEquipCard();
    equip_->targets.insert(target_);
    target_->targeted_by.insert(equip_);
    // In step mode the card is attached and remembered in equip_step_cards, but its effects are
    // not enabled here and no events are raised.
    if (state_.is_step) {
      flow_.equip_step_cards.insert(equip_);
      return FinishWith(true);
    }
    if (equip_->IsPosition(FACE_UP)) equip_->SetEffectsInForce(true);
    field_.RefreshMarkedCards();
    const CardSet equips{equip_};
    field_.RaiseSingleEvent(target_, &equips, EVC_EQUIPPED, field_.reason_effect, 0, field_.reason_player, PLAYER_NONE,
                            0);
    field_.RaiseGroupEvent(equips, EVC_EQUIPPED, field_.reason_effect, 0, field_.reason_player);
    field_.AddHintTiming(target_->current.controller, HTIME_EQUIP);
    field_.ProcessEvents();
    return StepResult::kContinue;
  }

  // A trap stays a trap; anything else becomes an equip spell.
  void BecomeEquipCard() {
    DuelEffect* type =
        field_.duel.CreateOwnCardEffect(equip_, state_.was_trap ? EFC_ADD_TYPE : EFC_CHANGE_TYPE, EFP_UNDISABLEABLE,
                                        RSTF_KIND_EVENT | (RSTF_STANDARD & ~RSTF_LEAVE_FIELD));
    type->SetValue(state_.was_trap ? CTYPE_EQUIP : CTYPE_SPELL | CTYPE_EQUIP);
    equip_->RegisterEffect(type);
  }

  // Both pointers are read from the unit's state each time the object is built, which happens anew
  // for every step.
  DuelCard* const equip_ = state_.equip;
  DuelCard* const target_ = state_.target;
};

}  // namespace

void DuelField::QueueEquip(uint8_t player, DuelCard* equip, DuelCard* target, bool face_up, bool is_step) {
  AddUnit(PROC_EQUIP).With(EquipState{player, equip, target, face_up, is_step});
}

StepResult DuelField::RunEquipUnit(ProcessingUnit& unit) { return EquipUnit(*this, unit).Run(); }

}  // namespace vantor
