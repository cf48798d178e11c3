// Giving monsters to the other player, and exchanging monsters between the players.
#include <algorithm>
#include <array>
#include <cstddef>

#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

// The base of both states: the cause of the operation and how long the new control lasts.
// GrantControl gets the phase and the count for each monster.
struct ControlTerms {
  OperationCause cause;
  uint16_t reset_phase = 0;
  uint8_t reset_count = 0;
};

bool CanChangeSides(DuelCard* card, DuelEffect* effect) {
  return !card->overlay_holder && card->IsLocation(ZONE_MONSTER) && card->IsAbleToChangeControler() &&
         card->IsSubjectToEffect(effect);
}

// Such a monster's one-copy-only rule is filed under its controller, so it is taken out while the monster moves.
bool IsUniqueMonster(const DuelCard* card) { return card->unique_code != 0 && (card->unique_location & ZONE_MONSTER); }

// Has to run before the first monster moves, while each still has its old controller.
// AnnounceNewController is the counterpart that files the rule again after the moves.
void SuspendUniqueRules(DuelField& field, const CardSet& cards) {
  for (DuelCard* card : cards) {
    if (IsUniqueMonster(card)) field.RemoveUniqueCard(card);
  }
}

void AnnounceNewController(DuelCard* card, const OperationCause& cause, uint8_t controller) {
  if (IsUniqueMonster(card)) card->field().AddUniqueCard(card);
  for (const uint32_t code : {EVC_CONTROL_CHANGED, EVC_MOVED}) RaiseCardEvent(card, code, cause, controller);
}

// The callers first raise the same two events for each card on its own; the group's events follow,
// and then all are processed together.
void AnnounceControlChange(DuelField& field, const CardSet& cards, const OperationCause& cause, uint8_t event_player) {
  for (const uint32_t code : {EVC_CONTROL_CHANGED, EVC_MOVED}) RaiseCardsEvent(field, cards, code, cause, event_player);
  field.ProcessEvents();
}

// The numbers give the order, since a step that returns kContinue leads to the next one. A step
// that must go elsewhere names its target with ContinueAt.
enum class TakeStep : uint16_t {
  kFindRoom = 0,
  kRejectChosen = 1,
  kPrepare = 2,
  // These two run for one monster after another.
  kMoveNext = 3,
  kGrantControl = 4,
  kRaiseEvents = 5,
  kDestroyRejected = 6,
  kReport = 7,
};

// Kept in the processing unit because queued moves run between the steps, and a local variable
// would not last that long. A null in moving marks the end of the round over the monsters.
struct TakeState : ControlTerms {
  CardSet cards{};
  uint8_t new_controller = 0;
  uint32_t zone = ZMASK_ANY_SLOT;
  CardSet rejected{};  // Found no zone.
  DuelCard* moving = nullptr;
};

class GetControlUnit : public OperationUnit<TakeState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<TakeStep>()) {
      case TakeStep::kFindRoom: return FindRoom();
      // Reached only when SetSurplusAside returned true in FindRoom; otherwise FindRoom jumps past
      // this step.
      case TakeStep::kRejectChosen: MoveChosenCards(field_, cards_, state_.rejected); return StepResult::kContinue;
      case TakeStep::kPrepare: return Prepare();
      case TakeStep::kMoveNext: return MoveNext();
      case TakeStep::kGrantControl: return GrantControl();
      case TakeStep::kRaiseEvents: return RaiseEvents();
      case TakeStep::kDestroyRejected: return DestroyRejected();
      case TakeStep::kReport: break;
    }
    return FinishWithCards(cards_);
  }

 private:
  StepResult FindRoom() {
    // Walks a copy, since the loop erases from cards_.
    for (DuelCard* card : Snapshot(cards_)) {
      card->AdjustAffectedCards();
      if (!CanBeTaken(card)) cards_.erase(card);
    }
    const int32_t room = Room(ZONE_MONSTER, state_.zone);
    if (SetSurplusAside(field_, taker_, cards_, room, cards_, state_.rejected)) return StepResult::kContinue;
    // Without a free zone nothing can move, so the moves and their events are skipped and only the
    // rejected monsters are left to deal with.
    return unit_.ContinueAt(room > 0 ? TakeStep::kPrepare : TakeStep::kDestroyRejected);
  }

  bool CanBeTaken(DuelCard* card) const {
    if (card->current.controller == taker_ || !CanChangeSides(card, state_.cause.effect)) return false;
    // Under rules before kOneZoneTrapMonsterRule a trap monster also takes up a spell zone, so the
    // taker needs a free one there besides the monster zone.
    const bool needs_spell_zone = field_.rule < kOneZoneTrapMonsterRule && (card->GetType() & CTYPE_TRAP_MONSTER);
    return !needs_spell_zone || Room(ZONE_SPELL, ZMASK_ANY_SLOT) > 0;
  }

  int32_t Room(uint8_t location, uint32_t zone) const {
    return field_.GetLocationCount(nullptr, taker_, location, state_.cause.player, ZONE_USE_CONTROL, zone);
  }

  StepResult Prepare() {
    SuspendUniqueRules(field_, cards_);
    state_.moving = cards_.empty() ? nullptr : *cards_.begin();
    return StepResult::kContinue;
  }

  StepResult MoveNext() {
    DuelCard* card = state_.moving;
    if (!card) {
      // The field is adjusted once after the last monster, not between two moves.
      field_.AdjustInstantly();
      return unit_.ContinueAt(TakeStep::kRaiseEvents);
    }
    // This only queues the move. It runs before kGrantControl, which then looks at where the
    // monster really ended up.
    field_.QueueMoveToField(card, state_.cause.player, taker_, ZONE_MONSTER, card->current.position, false,
                            MoveMode::kOrdinary, false, state_.zone);
    return StepResult::kContinue;
  }

  StepResult GrantControl() {
    DuelCard* card = state_.moving;
    // A monster that did not arrive is not to be given a controller on whose side it does not lie.
    if (card->IsLocation(ZONE_MONSTER) && card->current.controller == taker_) {
      card->SetStatus(CSTAT_ATTACK_CANCELLED, true);
      field_.GrantControl(card, taker_, state_.reset_phase, state_.reset_count);
      card->ApplyReset(RSTF_CONTROL, RSTF_KIND_EVENT);
      card->AdjustAffectedCards();
    }
    // A monster that did not arrive is not erased here, so the walk from one card of the set to
    // the next stays undisturbed until the round is over.
    state_.moving = CardAfter(cards_, card);
    return unit_.ContinueAt(TakeStep::kMoveNext);
  }

  StepResult RaiseEvents() {
    // Monsters that left the field on the way get no events and are missing from the reported
    // cards too.
    std::erase_if(cards_, [](const DuelCard* card) { return !card->IsLocation(ZONE_ONFIELD); });
    for (DuelCard* card : cards_) AnnounceNewController(card, state_.cause, taker_);
    AnnounceControlChange(field_, cards_, state_.cause, taker_);
    return StepResult::kContinue;
  }

  StepResult DestroyRejected() {
    // The rejected monsters are destroyed by rule, with no effect and no player as the cause.
    if (!state_.rejected.empty()) field_.QueueDestroy(state_.rejected, nullptr, WHY_RULE, PLAYER_NONE);
    return StepResult::kContinue;
  }

  // A reference to the set in the unit's state, so what one step erases stays erased for the next.
  CardSet& cards_ = state_.cards;
  const uint8_t taker_ = state_.new_controller;
};

// kRefuse stands apart from the sequence: only Validate jumps there, and it ends the operation
// with an empty set of cards.
enum class SwapStep : uint16_t {
  kValidate = 0,
  // These three run for one pair after another.
  kChooseZoneForSecond = 1,
  kChooseZoneForFirst = 2,
  kSwapPair = 3,
  kRaiseEvents = 4,
  kReport = 5,
  kRefuse = 10,
};

// Monsters at the same index in first and second change places. pair counts the finished pairs,
// and all joins both sides for the events and the result.
struct SwapState : ControlTerms {
  CardVector first{};
  CardVector second{};
  CardSet all{};
  size_t pair = 0;
  uint8_t slot_for_second = 0;
};

class SwapControlUnit : public OperationUnit<SwapState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<SwapStep>()) {
      case SwapStep::kValidate: return Validate();
      case SwapStep::kChooseZoneForSecond:
        // Checked before First() and Second(), which would read past the end. With two pairs the
        // three steps run for pair 0 and pair 1, and the next entry, with pair at 2, goes on to
        // the events.
        if (state_.pair == state_.first.size()) return unit_.ContinueAt(SwapStep::kRaiseEvents);
        return AskWhereItGoes(Second(), First());
      case SwapStep::kChooseZoneForFirst:
        // Saved before the next question is asked, because that one's answer will take its place.
        // The second answer needs no field, as SwapPair reads it directly.
        state_.slot_for_second = ChosenSlot(field_);
        return AskWhereItGoes(First(), Second());
      case SwapStep::kSwapPair: return SwapPair();
      case SwapStep::kRaiseEvents: return RaiseEvents();
      case SwapStep::kReport: flow_.operated_cards = state_.all; return FinishWith(true);
      case SwapStep::kRefuse: break;
    }
    return FinishWithCards({});
  }

 private:
  StepResult Validate() {
    // The exchange is all or nothing: one unfit monster refuses it before a unique rule has been
    // suspended or a monster moved.
    if (!CanSwap()) return unit_.ContinueAt(SwapStep::kRefuse);
    SuspendUniqueRules(field_, state_.all);
    return StepResult::kContinue;
  }

  bool CanSwap() const {
    // The check for empty lists must come first, since First() and front() below read an element.
    if (state_.first.empty() || state_.first.size() != state_.second.size()) return false;
    for (DuelCard* card : state_.first) card->AdjustAffectedCards();
    for (DuelCard* card : state_.second) card->AdjustAffectedCards();
    // CanAllLeave holds each list to one controller, so comparing the first monsters is enough to
    // know that the lists lie on opposite sides.
    return First()->current.controller != Second()->current.controller && CanAllLeave(state_.first) &&
           CanAllLeave(state_.second) && HasRoomForOthers(state_.first) && HasRoomForOthers(state_.second);
  }

  bool CanAllLeave(const CardVector& cards) const {
    return std::ranges::all_of(cards, [&](DuelCard* card) {
      return card->current.controller == cards.front()->current.controller && CanChangeSides(card, state_.cause.effect);
    });
  }

  // A monster that leaves an extra monster zone makes no room for the one that comes.
  bool HasRoomForOthers(const CardVector& leaving) const {
    const auto in_extra_zone = [](const DuelCard* card) { return card->Sequence() >= MAIN_SLOT_COUNT; };
    // If three monsters leave and one of them lies in an extra monster zone, two main slots come
    // free for three arrivals, so at least one more must be free already.
    return Room(leaving.front()->current.controller, nullptr) >= std::ranges::count_if(leaving, in_extra_zone);
  }

  int32_t Room(uint8_t side, uint32_t* blocked) const {
    return field_.GetLocationCount(nullptr, side, ZONE_MONSTER, state_.cause.player, ZONE_USE_CONTROL, ZMASK_ANY_SLOT,
                                   blocked);
  }

  StepResult AskWhereItGoes(const DuelCard* coming, const DuelCard* leaving) {
    const uint8_t side = leaving->current.controller;
    uint32_t blocked = 0;
    // Called only for the mask of blocked slots; whether there is room was settled in Validate.
    Room(side, &blocked);
    // The player behind the operation chooses the slot, and if there is none, the player on whose
    // side the monster arrives.
    const uint8_t chooser = state_.cause.player < PLAYER_NONE ? state_.cause.player : side;
    // Offers the free main slots and the one about to be left. If slots 0 and 1 are blocked and
    // the leaving monster lies in slot 1, slot 1 is offered and slot 0 is not. A monster leaving
    // an extra zone adds nothing, since kMainSlots cuts off its bit.
    AskForSlot(coming, chooser, side, ZONE_MONSTER, (~blocked | 1u << leaving->Sequence()) & kMainSlots);
    return StepResult::kContinue;
  }

  StepResult SwapPair() {
    const std::array pair{First(), Second()};
    field_.SwapCardPlaces(First(), Second(), state_.slot_for_second, ChosenSlot(field_));
    for (DuelCard* card : pair) card->ApplyReset(RSTF_CONTROL, RSTF_KIND_EVENT);
    for (DuelCard* card : pair) {
      // The places have already been swapped, so current.controller is the new side, and the grant
      // confirms it for the given duration.
      field_.GrantControl(card, card->current.controller, state_.reset_phase, state_.reset_count);
      card->SetStatus(CSTAT_ATTACK_CANCELLED, true);
    }
    ++state_.pair;
    return unit_.ContinueAt(SwapStep::kChooseZoneForSecond);
  }

  StepResult RaiseEvents() {
    for (DuelCard* card : state_.all) {
      card->AdjustAffectedCards();
      AnnounceNewController(card, state_.cause, card->current.controller);
    }
    // The cards' own events named their new controllers, but the group spans both sides, so its
    // events carry the fixed player 0.
    AnnounceControlChange(field_, state_.all, state_.cause, 0);
    return StepResult::kContinue;
  }

  DuelCard* First() const { return state_.first[state_.pair]; }
  DuelCard* Second() const { return state_.second[state_.pair]; }
};

}  // namespace

void DuelField::QueueGetControl(const CardSet& cards, DuelEffect* effect, uint8_t by_player, uint8_t new_controller,
                                uint16_t reset_phase, uint8_t reset_count, uint32_t zone) {
  // Bits outside the phase mask are dropped before the value is narrowed to 16 bits.
  const ControlTerms terms{
      {effect, WHY_EFFECT, by_player}, static_cast<uint16_t>(reset_phase & STEP_MASK), reset_count};
  AddUnit(PROC_GET_CONTROL).With(TakeState{terms, cards, new_controller, zone});
}

StepResult DuelField::RunGetControlUnit(ProcessingUnit& unit) { return GetControlUnit(*this, unit).Run(); }

void DuelField::QueueSwapControl(DuelEffect* effect, uint8_t by_player, const CardSet& first, const CardSet& second,
                                 uint16_t reset_phase, uint8_t reset_count) {
  CardSet all = first;
  all.insert(second.begin(), second.end());
  const ControlTerms terms{{effect, WHY_EFFECT, by_player}, reset_phase, reset_count};
  // Turning each set into a list fixes the pairs: the order of the two sets decides which monsters
  // change places.
  AddUnit(PROC_SWAP_CONTROL).With(SwapState{terms, Snapshot(first), Snapshot(second), all});
}

StepResult DuelField::RunSwapControlUnit(ProcessingUnit& unit) { return SwapControlUnit(*this, unit).Run(); }

}  // namespace vantor
