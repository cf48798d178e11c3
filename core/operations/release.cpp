// Releasing cards: which of them may be released, and which are replaced. The send-to unit moves the rest.
#include <utility>

#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

// A step that returns kContinue is followed by the next value once the units it queued have run,
// so the numbers fix the order: replacements are settled before a card is marked as released.
enum class ReleaseStep : uint16_t {
  kDropUnreleasable = 0,
  kOfferReplacements = 1,
  kRelease = 2,
  kSendAway = 3,
  kReport = 4,
};

struct ReleaseState {
  GroupHold group;  // The operation's, which lets it go.
  OperationCause cause;
};

class ReleaseUnit : public OperationUnit<ReleaseState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<ReleaseStep>()) {
      case ReleaseStep::kDropUnreleasable: return DropUnreleasable();
      case ReleaseStep::kOfferReplacements: return OfferReplacements();
      case ReleaseStep::kRelease: return Release();
      case ReleaseStep::kSendAway: return SendAway();
      case ReleaseStep::kReport: break;
    }
    // The exchange empties the shared list before the counts are spent, so a later release does
    // not spend them again.
    for (DuelEffect* effect : std::exchange(flow_.pending_release_effects, {})) effect->UseCountLimit(PLAYER_NONE);
    return FinishWithGroup(group_);
  }

 private:
  StepResult DropUnreleasable() {
    for (DuelCard* card : Snapshot(group_->cards)) {
      if (!CanBeReleased(card)) DropFromOperation(group_, card);
    }
    if (!(cause_.reason & WHY_RULE)) field_.QueueReplaceEffects(EFC_RELEASE_REPLACE, ReplaceForm::kOrdinary, group_);
    return StepResult::kContinue;
  }

  // A card in the middle of a summon is refused whatever the reason. The other two tests depend on
  // their own reason bit: with neither WHY_SUMMON nor WHY_EFFECT the status test alone decides,
  // and with both bits the card has to pass both.
  bool CanBeReleased(DuelCard* card) const {
    if (card->TestStatus(CSTAT_SPSUMMON_STEP | CSTAT_SUMMONING)) return false;
    if ((cause_.reason & WHY_SUMMON) && !card->IsReleasableForTribute(cause_.player, card->current.reason_card)) {
      return false;
    }
    return !(cause_.reason & WHY_EFFECT) ||
           (card->IsSubjectToEffect(card->current.reason_effect) && card->IsReleasable(cause_.player, cause_.reason));
  }

  StepResult OfferReplacements() {
    // The queued unit checks that its card is still in the group, so one that an earlier
    // replacement took out is not offered again.
    for (DuelCard* card : group_->cards) field_.QueueReleaseReplace(group_, card);
    return StepResult::kContinue;
  }

  StepResult Release() {
    // Replacements may have emptied the group, and then nothing is sent.
    if (group_->cards.empty()) return FinishWithGroup(group_);
    for (DuelCard* card : Snapshot(group_->cards)) {
      if (card->IsLocation(ZONE_HAND | ZONE_ONFIELD)) {
        card->current.reason |= WHY_RELEASE;
      } else {
        DropFromOperation(group_, card);
      }
    }
    field_.AdjustInstantly();
    return StepResult::kContinue;
  }

  StepResult SendAway() {
    // The send works on its own group, so group_ still holds the released cards for the last step.
    DuelGroup* moving = field_.duel.CreateHeldGroup(group_->cards);
    field_.QueueSendChecked(moving, cause_.effect, cause_.reason | WHY_RELEASE, cause_.player);
    return StepResult::kContinue;
  }

  DuelGroup* const group_ = state_.group;
  const OperationCause& cause_ = state_.cause;
};

}  // namespace

// Cause and destination go onto the cards already at queueing time. CanBeReleased later reads the
// reason card and reason effect from the card, not from the unit's state.
void DuelField::QueueRelease(const CardSet& cards, DuelEffect* effect, uint32_t reason, uint8_t by_player) {
  const OperationCause cause{effect, reason, by_player};
  for (DuelCard* card : cards) {
    StampCause(card, cause);
    card->destination = {card->owner, FACE_UP, ZONE_GRAVE, 0};
  }
  AddUnit(PROC_RELEASE).With(ReleaseState{duel.CreateHeldGroup(cards), cause});
}

StepResult DuelField::RunReleaseUnit(ProcessingUnit& unit) { return ReleaseUnit(*this, unit).Run(); }

}  // namespace vantor
