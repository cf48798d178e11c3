// Putting one card into a monster or spell/trap zone: the last step of every summon, set, activation from the hand and
// change of control.
#include <bit>
#include <optional>

#include "core/field/asked_player_effects.h"
#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

// Before this rule, a new field spell destroys the old one.
constexpr int32_t kFieldSpellSentRule = 3;
// GoesToFieldZone compares this with the whole zone mask, so a request reaches the field zone only
// when it names this slot and no other.
constexpr uint32_t kFieldSpellSlot = 1u << SEQ_FIELD_SPELL;

enum class MoveStep : uint16_t {
  kChooseZone = 0,
  kChoosePosition = 1,
  kMove = 2,
  kReportPlaced = 3,
  kReportFailed = 4
};

// Kept by the unit from step to step. The request is a copy of the card's target_zone taken when
// the move was queued, so a later change of that field does not alter a move under way.
struct MoveState {
  DuelCard* card = nullptr;
  MoveToFieldRequest request;
  bool enable = false;
  MoveMode mode = MoveMode::kOrdinary;
  bool pendulum_zone = false;
  uint32_t zone = ZMASK_ANY_SLOT;
};

// The type that a spell or trap acting as a monster was promised, or nothing when nothing makes it one: the first
// promise whose value counts names it. One whose value is silenced, before its call or by it, is read as though it did
// not apply, since what its failed call returns is no type of its card's and would take a trap's type from it; with
// none that counts, the card is a monster of its own kind, and a trap stays a trap.
std::optional<uint32_t> PromisedType(DuelCard* card) {
  EffectList promises;
  card->CollectEffects(EFC_ACTS_AS_MONSTER, promises, false);
  // Nothing at all differs from a type of 0: nothing means that no promise was found and
  // BecomeMonster leaves the card alone, while 0 still makes it a monster.
  if (promises.empty()) return std::nullopt;
  std::optional<int32_t> named;
  AskEachOf(card->duel, promises, WalkCalls::kValue, [&](DuelEffect& promise, const auto& counts) {
    // The value is worked out before counts() is asked, because the call itself may silence the
    // promise. The walk stops at the first one that names a type.
    const std::optional<int32_t> type = promise.TryEvaluateInt();
    if (type && counts()) named = type;
    return named.has_value();
  });
  return named ? static_cast<uint32_t>(*named) : card->profile.type & CTYPE_TRAP;
}

// A trap that becomes a monster is a trap still.
bool StaysTrap(DuelCard* card) { return (PromisedType(card).value_or(0) & CTYPE_TRAP) != 0; }

// The steps hand their results on through the field's reply: ChooseZone leaves a slot there, asked
// for or preset, ChoosePosition stores that slot on the card and replaces the reply with a
// position, and Move reads the position. A step that wrote the reply in between would misplace the
// card.
class MoveToFieldUnit : public OperationUnit<MoveState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<MoveStep>()) {
      case MoveStep::kChooseZone: return ChooseZone();
      case MoveStep::kChoosePosition: return ChoosePosition();
      case MoveStep::kMove: return Move();
      case MoveStep::kReportPlaced: return FinishWith(true);
      case MoveStep::kReportFailed: break;
    }
    return FinishWith(false);
  }

 private:
  StepResult ChooseZone() {
    // Clears what an earlier question left, so a return that ends on the next line leaves 0 as its
    // reply.
    field_.reply.SetInt(0);
    if (IsReturn() && !IsReturnedByItsBanisher()) return StepResult::kFinished;
    // The field zone is settled before the room is counted, because a card that stands there is to
    // be cleared away and does not make the move fail.
    if (GoesToFieldZone()) return ClearFieldZone();
    if (state_.pendulum_zone && to_.location == ZONE_SPELL && card_->HasPrintedType(CTYPE_PENDULUM)) {
      return ChoosePendulumZone();
    }
    // GetLocationCount fills this with the slots that may not be used, and the open ones are found
    // by inverting it within the mask of the location.
    uint32_t blocked = 0;
    const int32_t room = field_.GetLocationCount(card_, to_.target_player, to_.location, to_.moving_player, ZoneUse(),
                                                 state_.zone, &blocked);
    if (room <= 0 || (IsReturn() && IsBarredFromReturning())) return Fail();

    const uint32_t open_slots = ~blocked & (to_.location == ZONE_MONSTER ? ZMASK_MONSTER : kMainSlots);
    const uint8_t old_slot = card_->previous.sequence;
    // Under the older rules a card moved by rule stays in the same column if it can. With old_slot
    // 2 and open_slots 00101 in binary, the shift leaves 001, whose lowest bit is set, so slot 2
    // is kept. The bound on old_slot is tested before the shift that uses it.
    const bool keeps_old_slot = state_.mode == MoveMode::kByRule && field_.rule < kOneZoneTrapMonsterRule &&
                                old_slot < MONSTER_SLOT_COUNT && (open_slots >> old_slot & 1);
    // A request for one zone leaves nothing to ask: a mask of 4 has two trailing zeros and presets
    // slot 2. The slot is not compared with open_slots here; ChoosePosition checks it before the
    // card moves.
    if (std::has_single_bit(state_.zone)) {
      PresetChosenSlot(field_, static_cast<uint8_t>(std::countr_zero(state_.zone)));
    } else if (keeps_old_slot) {
      PresetChosenSlot(field_, old_slot);
    } else {
      AskForSlot(card_, to_.moving_player, to_.target_player, to_.location, open_slots);
    }
    return StepResult::kContinue;
  }

  bool IsReturn() const { return state_.mode == MoveMode::kReturn; }

  // This depends on where the card stands now, so Move must read it before EnterZone. Afterwards
  // every card put into a monster zone would look like a change of control.
  uint32_t ZoneUse() const { return card_->IsLocation(ZONE_MONSTER) ? ZONE_USE_CONTROL : ZONE_USE_PLACE; }

  // The owners are compared, not the effects, so a different effect of the same owner also counts
  // as the banisher. Without an effect on both sides the answer is no.
  bool IsReturnedByItsBanisher() const {
    const DuelEffect* banisher = card_->current.reason_effect;
    return (card_->current.reason & WHY_TEMPORARY) && banisher && field_.reason_effect &&
           banisher->owner == field_.reason_effect->owner;
  }

  bool IsBarredFromReturning() const {
    // Uniqueness is checked just for a card that returns with no face-down position among those
    // allowed.
    return card_->TestStatus(CSTAT_FORBIDDEN) ||
           (!(to_.positions & FACE_DOWN) && field_.CheckUniqueOnField(card_, to_.target_player, to_.location));
  }

  bool GoesToFieldZone() const {
    return state_.zone == kFieldSpellSlot && to_.location == ZONE_SPELL && card_->HasPrintedType(CTYPE_SPELL) &&
           card_->HasPrintedType(CTYPE_FIELD);
  }

  // The old card's removal is merely queued, so it may still be in the slot when this returns.
  // That is why ChoosePosition looks at the location again.
  StepResult ClearFieldZone() {
    DuelCard* old = field_.players[to_.target_player].spell_slots[SEQ_FIELD_SPELL];
    if (!old) return StepResult::kContinue;
    if (field_.rule >= kFieldSpellSentRule) {
      field_.QueueSendCardTo(old, nullptr, WHY_RULE, old->current.controller);
    } else {
      field_.QueueDestroyCard(old, nullptr, WHY_RULE, old->current.controller);
    }
    field_.QueueAdjust();
    return StepResult::kContinue;
  }

  StepResult ChoosePendulumZone() {
    uint32_t open_slots = 0;
    // Each open side is turned into its slot among the spell zones, so the question and the later
    // steps treat it like any other spell zone.
    for (const uint32_t side : {0, 1}) {
      if (field_.CheckLocation(to_.target_player, ZONE_PENDULUM, side)) open_slots |= 1u << field_.PendulumSlot(side);
    }
    if (open_slots == 0) return Fail();
    AskForSlot(card_, to_.moving_player, to_.target_player, ZONE_SPELL, open_slots);
    return StepResult::kContinue;
  }

  // A returning card is sent on in the name of the effect and player now acting, any other by rule
  // alone. Either way the next step is kReportFailed, which finishes the unit with false.
  StepResult Fail() {
    if (IsReturn()) {
      field_.QueueSendCardTo(card_, field_.reason_effect, WHY_RULE, field_.reason_player);
    } else {
      SendCardToGraveByRule(card_);
    }
    return unit_.ContinueAt(MoveStep::kReportFailed);
  }

  StepResult ChoosePosition() {
    // The slot must be saved before the position question, which overwrites the reply. For the
    // field zone no slot was asked for, so the reply holds none to read.
    card_->computing.sequence = GoesToFieldZone() ? SEQ_FIELD_SPELL : ChosenSlot(field_);
    // The old field spell may have survived.
    if (!field_.CheckLocation(to_.target_player, to_.location, card_->computing.sequence)) return Fail();
    // This must come before the move, since it compares the card's current location with the new
    // one.
    ForgetOldPlace();
    if (to_.location != ZONE_MONSTER) {
      field_.reply.SetInt(to_.positions);
    } else if (card_->HasPrintedType(CTYPE_LINK)) {
      // A link monster takes face-up attack whatever positions were requested, and no question is
      // asked.
      field_.reply.SetInt(FACE_UP_ATTACK);
    } else {
      field_.QueueSelectPosition(to_.moving_player, card_, to_.positions);
    }
    return StepResult::kContinue;
  }

  // From the hand to the field the resets are RSTF_TO_FIELD alone. An ordinary move from a spell
  // zone to a monster zone adds RSTF_LEAVE_FIELD, and RSTF_FIELD_MOVE too unless the card stays a
  // trap. A move within one location, such as a change of control, resets nothing.
  void ForgetOldPlace() {
    const bool on_field = card_->IsLocation(ZONE_ONFIELD);
    const bool changes_location = card_->current.location != to_.location;
    if (!IsReturn() && changes_location) {
      uint32_t resets = RSTF_TO_FIELD;
      if (on_field) resets |= RSTF_LEAVE_FIELD;
      if (on_field && state_.mode != MoveMode::kByRule && !StaysTrap(card_)) resets |= RSTF_FIELD_MOVE;
      card_->ApplyReset(resets, RSTF_KIND_EVENT);
      card_->ClearCardTargets();
    }
    if (!on_field) card_->ClearEffectRelation();
    if (IsReturn()) card_->current.reason &= ~WHY_TEMPORARY;
    // A return starts afresh when the card's turn_id is not the present turn. Any other move does
    // so just when it is ordinary and changes the location.
    const bool starts_afresh =
        IsReturn() ? card_->turn_id != field_.turn_count : state_.mode == MoveMode::kOrdinary && changes_location;
    if (starts_afresh) card_->SetStatus(CSTAT_THIS_TURN, false);
  }

  // The card is moved first, and what follows reads its new place from current and its old one
  // from previous. Its type must be settled by BecomeMonster before its effects are brought into
  // force and before the events tell others of it.
  StepResult Move() {
    const uint32_t zone_use = ZoneUse();
    EnterZone();
    if (card_->IsLocation(ZONE_SPELL)) LoseAttachments();
    if (card_->previous.location == ZONE_SPELL) card_->Unequip();
    if (card_->IsLocation(ZONE_MONSTER)) {
      UseZoneRestrictions(zone_use);
      BecomeMonster();
    }
    if (state_.enable || (IsReturn() && card_->IsPosition(FACE_UP))) card_->SetEffectsInForce(true);
    // What made it a monster did not last through its banishment.
    if (IsReturn() && card_->IsLocation(ZONE_MONSTER) && !card_->HasPrintedType(CTYPE_MONSTER)) {
      SendCardToGraveByRule(card_);
    } else {
      RaiseEvents();
    }
    field_.RefreshMarkedCards();
    return StepResult::kContinue;
  }

  void EnterZone() {
    const PackedLocation from = card_->GetPackedLocation();
    const uint8_t position = field_.reply.U8(0);
    // The top of the deck is the back of the vector. This has to run while the card is still
    // there, since the card shown is the one that lies beneath it.
    if (from.location == ZONE_DECK && field_.players[from.controller].deck.back() == card_) {
      ShowUncoveredDeckCard(field_, from.controller, 1);
    }
    // A material is taken from its holder first, so that it is not in a zone and under another
    // card at once.
    if (card_->overlay_holder) card_->overlay_holder->DetachOverlayCard(card_);
    field_.MoveCard(to_.target_player, card_, to_.location, card_->computing.sequence, state_.pendulum_zone);
    card_->current.position = position;
    card_->SetStatus(CSTAT_TO_GRAVE_AFTER_CHAIN, false);
    field_.WriteMove(card_, from, card_->current.reason);
  }

  void LoseAttachments() {
    // A copy, so that unequipping in the loop below cannot disturb the set being walked.
    const CardSet equips = card_->equipped_cards;
    DestroyLostEquips(field_, equips);
    for (DuelCard* equip : equips) equip->Unequip();
    SendToGraveByRule(field_, MaterialsLeftBehind(card_), WHY_HOLDER_LEFT);
  }

  // A restriction that names the zone taken has been used once.
  void UseZoneRestrictions(uint32_t zone_use) {
    EffectList restrictions;
    for (const uint8_t player : {0, 1}) field_.FilterPlayerEffects(player, EFC_ZONE_RESTRICTION, restrictions);
    card_->CollectEffects(EFC_ZONE_RESTRICTION, restrictions);
    const CardSnapshot& place = card_->current;
    EffectSet seen;
    AskedValues asked(field_.duel);
    for (DuelEffect* effect : restrictions) {
      // The same effect may be gathered for a player and again for the card. The set lets it spend
      // at most one use on this move.
      if (!seen.insert(effect).second || effect->IsUsedUp()) continue;
      const auto slots = field_.GetAllowedSlots(asked, effect, card_, place.controller, to_.moving_player, zone_use);
      // With allowed slots 0110 in binary, a card in slot 2 spends a use, and one in slot 3 does
      // not. An effect that gives no slots is left uncharged.
      if (slots && (*slots >> card_->Sequence() & 1)) effect->UseCountLimit(PLAYER_NONE);
    }
    asked.Charge();
  }

  // A spell or trap that acts as a monster takes on the type it was promised.
  void BecomeMonster() {
    const std::optional<uint32_t> promised = PromisedType(card_);
    if (!promised) return;
    uint32_t type = *promised | CTYPE_MONSTER;
    // A promise that includes the trap type keeps the card's printed types and gains the
    // trap-monster mark. One without it replaces the type outright, leaving just what was promised
    // and CTYPE_MONSTER.
    if (type & CTYPE_TRAP) type |= card_->profile.type | CTYPE_TRAP_MONSTER;
    // The promise is reset here by its code, so its type has to be read beforehand.
    card_->ApplyReset(EFC_ACTS_AS_MONSTER, RSTF_KIND_CODE);
    // RSTF_TURN_SET is taken out of the standard resets, so that event does not end the type
    // change.
    DuelEffect* change = field_.duel.CreateOwnCardEffect(card_, EFC_CHANGE_TYPE, EFP_UNDISABLEABLE,
                                                         RSTF_KIND_EVENT | (RSTF_STANDARD & ~RSTF_TURN_SET));
    change->SetValue(static_cast<int32_t>(type));
    card_->RegisterEffect(change);
    if (field_.rule < kOneZoneTrapMonsterRule && (type & CTYPE_TRAP_MONSTER)) KeepSpellZoneOccupied();
  }

  void KeepSpellZoneOccupied() {
    // The value asks for one zone, and names it in the high half. A card from a pile has left no zone to name.
    const uint8_t old_slot = card_->previous.sequence;
    // From old slot 3 the mask is 8, and the value becomes 8 << 16 | 1, or 0x80001. Beyond the
    // spell slots the high half stays 0 and the value is 1, which also keeps the shift in range.
    const uint32_t named_zone = old_slot < SPELL_SLOT_COUNT ? 1u << old_slot : 0;
    DuelEffect* occupy = field_.duel.CreateOwnCardEffect(card_, EFC_DISABLE_SPELL_ZONES, EFP_UNDISABLEABLE,
                                                         RSTF_KIND_EVENT | RSTF_STANDARD);
    // As an area effect with the monster zone for its range, this works from the card's new place
    // and not from the spell zone it left.
    occupy->type = EFT_AREA;
    occupy->range = ZONE_MONSTER;
    occupy->SetValue(static_cast<int32_t>(named_zone << 16 | 1));
    card_->RegisterEffect(occupy);
  }

  void RaiseEvents() {
    // Each code is raised for the card itself and then for the field, with the same cause. Leaving
    // the deck or the graveyard is credited to the moving player, the move itself to the player in
    // the card's reason.
    const auto raise = [&](uint32_t code, uint8_t by_player) {
      const OperationCause cause{card_->current.reason_effect, card_->current.reason, by_player};
      RaiseCardEvent(card_, code, cause);
      field_.RaiseEvent(card_, code, cause.effect, cause.reason, cause.player, 0);
    };
    if (card_->previous.location & (ZONE_DECK | ZONE_EXTRA)) raise(EVC_LEFT_DECK, to_.moving_player);
    if (card_->previous.location == ZONE_GRAVE) raise(EVC_LEFT_GRAVE, to_.moving_player);
    raise(EVC_MOVED, card_->current.reason_player);
    field_.ProcessEvents();
  }

  DuelCard* const card_ = state_.card;
  const MoveToFieldRequest& to_ = state_.request;
};

}  // namespace

void DuelField::QueueMoveToField(DuelCard* card, uint8_t moving_player, uint8_t to_player, uint32_t location,
                                 uint32_t positions, bool enable, MoveMode mode, bool pendulum_zone, uint32_t zone) {
  // A request that cannot be carried out, or that the card already satisfies, is dropped without a
  // unit, so no step runs and nothing is written to the reply.
  if (!(location & ZONE_ONFIELD) || positions == 0 || to_player >= PLAYER_NONE) return;
  const CardSnapshot& place = card->current;
  if (place.location == location && place.controller == to_player && place.in_pendulum_zone == pendulum_zone) return;
  // When nobody is behind the move, the player who gets the card makes the choices.
  card->target_zone = {moving_player < PLAYER_NONE ? moving_player : to_player, to_player,
                       static_cast<uint8_t>(location), static_cast<uint8_t>(positions)};
  AddUnit(PROC_MOVE_TO_FIELD).With(MoveState{card, card->target_zone, enable, mode, pendulum_zone, zone});
}

StepResult DuelField::RunMoveToFieldUnit(ProcessingUnit& unit) { return MoveToFieldUnit(*this, unit).Run(); }

}  // namespace vantor
