// Turning cards on the field to another position, with what flipping them face-up or face-down brings about.
#include "core/operations/operation_unit.h"
#include "core/operations/prompt_protocol.h"

namespace vantor {
namespace {

// Turns a set of cards to the positions stamped on them beforehand and settles what follows. The
// unit first drops cards that cannot change, then goes through both players to set aside trap
// monsters that would find no spell/trap zone, and only then turns the rest. Events, lost equip
// cards and the cards without room are dealt with after all the turning. PositionState carries the
// cards from step to step, while the target position lives on each card in position_param.
enum class PositionStep : uint16_t {
  kDropUnchangeable = 0,
  // These three run for each player: trap monsters that turn face-down need a spell/trap zone.
  kFindRoom = 1,
  kTakeChosen = 2,
  kNextPlayer = 3,
  kChange = 4,
  kReport = 5,
};

// `cards` shrinks to those that really change and is the result in the end. `without_room` gathers
// the cards that ChangeAll sends to the graveyard by rule.
struct PositionState {
  CardSet cards;
  OperationCause cause;
  bool enable = false;
  CardSet without_room{};
  bool second_player = false;
};

// Compares the present position with the stamped one, so it tells something only before Turn has
// run.
bool TurnsFaceDown(const DuelCard* card) {
  return card->IsPosition(FACE_UP) && (card->position_param.position & FACE_DOWN);
}

// A monster that is set again is no longer one that was flip or pendulum summoned.
void ForgetSummon(DuelCard* card) {
  card->summon_info &= SUMT_TYPE_MASK & ~SUMT_FLIP;
  // The comparison asks for all the bits of SUMT_PENDULUM, so a summon that shares just some of
  // them keeps its details.
  if ((card->summon_info & SUMT_PENDULUM) == SUMT_PENDULUM) card->summon_info &= ~(SUMT_KIND_MASK & SUMT_DETAIL_MASK);
  card->summon_limit_tally = {};
}

class ChangePositionUnit : public OperationUnit<PositionState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<PositionStep>()) {
      case PositionStep::kDropUnchangeable:
        std::erase_if(state_.cards, [&](DuelCard* card) { return !CanChange(card); });
        return StepResult::kContinue;
      case PositionStep::kFindRoom: return FindRoom();
      case PositionStep::kTakeChosen:
        MoveChosenCards(field_, state_.cards, state_.without_room);
        return StepResult::kContinue;
      case PositionStep::kNextPlayer: return NextPlayer();
      case PositionStep::kChange: return ChangeAll();
      case PositionStep::kReport: break;
    }
    return FinishWithCards(state_.cards);
  }

 private:
  bool CanChange(DuelCard* card) const {
    const uint8_t position = card->position_param.position;
    if (!card->IsLocation(ZONE_ONFIELD) || card->HasPrintedType(CTYPE_LINK)) return false;
    if (card->TestStatus(CSTAT_SPSUMMON_STEP | CSTAT_SUMMONING) || !card->IsSubjectToEffect(cause_.effect))
      return false;
    // A stamped 0 means no change for a card in this position. A card that already stands as asked
    // is dropped too, so it raises no event and is not in the result.
    if (position == 0 || position == card->current.position) return false;
    // Tokens skip this test because Turn puts them in face-up defense instead of face-down.
    if (TurnsFaceDown(card) && !card->HasPrintedType(CTYPE_TOKEN) &&
        !card->IsCanTurnSet(ActingPlayerOr(card->current.controller))) {
      return false;
    }
    // The effect that forbids the change matters only when an effect causes it, not when the cause
    // has none.
    return !cause_.effect || !card->GetAffectingEffect(EFC_NO_POSITION_CHANGE_BY_EFFECT);
  }

  // PLAYER_NONE or anything above it means that nobody in particular acts.
  uint8_t ActingPlayerOr(uint8_t stand_in) const { return cause_.player < PLAYER_NONE ? cause_.player : stand_in; }

  StepResult FindRoom() {
    // The acting player comes first, or the turn player if there is none. The flag flips the
    // number for the second pass: 1 ^ 1 = 0.
    const uint8_t player = ActingPlayerOr(field_.turn_player) ^ state_.second_player;
    CardSet trap_monsters;
    for (DuelCard* card : state_.cards) {
      if (card->current.controller == player && TurnsFaceDown(card) && (card->GetType() & CTYPE_TRAP_MONSTER)) {
        trap_monsters.insert(card);
      }
    }
    if (trap_monsters.empty()) return unit_.ContinueAt(PositionStep::kNextPlayer);
    const int32_t room = CountSpellRoom(field_, player);
    const bool asked = SetSurplusAside(field_, player, trap_monsters, room, state_.cards, state_.without_room);
    // Without a question there is no choice to collect, so kTakeChosen is skipped.
    return unit_.ContinueAt(asked ? PositionStep::kTakeChosen : PositionStep::kNextPlayer);
  }

  StepResult NextPlayer() {
    // After the second pass the unit moves on to kChange; after the first it goes back to
    // kFindRoom for the other player.
    if (state_.second_player) return StepResult::kContinue;
    state_.second_player = true;
    return unit_.ContinueAt(PositionStep::kFindRoom);
  }

  StepResult ChangeAll() {
    // All cards are turned before any gathered event is raised, so effects that respond see the
    // final positions.
    for (DuelCard* card : InFieldOrder(state_.cards)) Change(card);
    field_.AdjustInstantly();
    field_.ProcessSingleEvents();
    events_.RaiseGroupEvents(field_, {EVC_FLIP, EVC_SPELL_TRAP_SET, EVC_POSITION_CHANGED}, cause_);
    field_.ProcessRaisedEvents();
    // Done after the events, for the equip cards that Change detached.
    DestroyLostEquips(field_, lost_equips_);
    SendToGraveByRule(field_, state_.without_room);
    return StepResult::kContinue;
  }

  void Change(DuelCard* card) {
    // Noted before Turn overwrites the position, since the steps below depend on which way the
    // card went.
    const bool was_face_up = card->IsPosition(FACE_UP);
    Turn(card);
    if (!was_face_up && card->IsPosition(FACE_UP)) OnFlippedFaceUp(card);
    if (card->IsLocation(ZONE_MONSTER)) events_.Raise(card, EVC_POSITION_CHANGED, cause_);
    // The rest concerns cards that are now face-down. Tokens do not get this far, as Turn keeps
    // them face-up.
    if (!card->IsPosition(FACE_DOWN)) return;

    // Read before OnTurnedFaceDown, whose reset and disabling of effects can change what GetType
    // returns.
    const bool is_trap_monster = was_face_up && (card->GetType() & CTYPE_TRAP_MONSTER);
    if (was_face_up) OnTurnedFaceDown(card);
    // Walks over a snapshot, because Unequip changes the equip relations during the loop.
    for (DuelCard* equip : Snapshot(card->equipped_cards)) {
      equip->Unequip();
      lost_equips_.insert(equip);
    }
    card->Unequip();
    if (is_trap_monster) SetAsTrapAgain(card);
  }

  void Turn(DuelCard* card) {
    CardSnapshot& place = card->current;
    // Saved before the new position is written; the message below reports both.
    card->previous.position = place.position;
    place.position = card->position_param.position;
    // A token has no back.
    if (card->HasPrintedType(CTYPE_TOKEN) && card->IsPosition(FACE_DOWN)) place.position = FACE_UP_DEFENSE;
    // Checked after the token rule, so a token forced into defense loses its attack as well. An
    // effect can let the card go on attacking in defense.
    if (card->IsPosition(FACE_DEFENSE) && !card->GetAffectingEffect(EFC_DEFENSE_KEEPS_ATTACK)) {
      card->SetStatus(CSTAT_ATTACK_CANCELLED, true);
    }
    card->SetStatus(CSTAT_JUST_REPOSITIONED, true);
    ByteWriter out = field_.duel.Write(DMSG_POSITION_CHANGE);
    WriteCodeAndPlace(out, card).U8(card->previous.position).U8(place.position);
    field_.AddHintTiming(place.controller, HTIME_POSITION_CHANGED);
  }

  void OnFlippedFaceUp(DuelCard* card) {
    // A card flipped face-up counts as newly on the field and gets a fresh id.
    card->field_id = field_.NewFieldId();
    if (field_.CheckUniqueOnField(card, card->current.controller, card->current.location)) {
      card->unique_conflict = DuelCard::kUniqueUnsettled;
    }
    const bool is_monster = card->IsLocation(ZONE_MONSTER);
    // The stamped no_flip_effect goes along with the event, so a flip can be reported with its
    // effect held back.
    if (is_monster) events_.Raise(card, EVC_FLIP, cause_, card->position_param.no_flip_effect);
    // There are three outcomes: without `enable` only the disabled status is refreshed; a monster
    // flipped by an effect of a chaining type is noted in flow_.flipped_by_effect and not enabled
    // here; any other card has its effects put in force at once.
    if (!state_.enable) {
      card->RefreshDisableStatus();
    } else if (is_monster && cause_.effect && cause_.effect->HasType(EFT_CHAINING_MASK)) {
      flow_.flipped_by_effect.insert(card);
    } else {
      card->SetEffectsInForce(true);
    }
  }

  // Strips what the card had gained while face-up: status marks, resettable effects, targets and
  // its summon record. It counts as set this turn.
  static void OnTurnedFaceDown(DuelCard* card) {
    card->SetStatus(
        CSTAT_SUMMON_NEGATED | CSTAT_ACTIVATION_NEGATED | CSTAT_SUMMONING_IN_PLACE | CSTAT_IN_PLACE_SUMMON_NEGATED,
        false);
    card->ApplyReset(RSTF_TURN_SET, RSTF_KIND_EVENT);
    card->ClearCardTargets();
    card->SetStatus(CSTAT_SET_TURN, true);
    card->SetEffectsInForce(false);
    card->previous.location = 0;
    ForgetSummon(card);
  }

  void SetAsTrapAgain(DuelCard* card) {
    const uint8_t player = card->current.controller;
    field_.UpdateDisabledZones();
    // The move is only queued here, so the card is still in its monster zone when the set event is
    // added to the batch. FindRoom has already counted the zones for it.
    field_.QueueMoveToField(card, player, player, ZONE_SPELL, FACE_DOWN, false, MoveMode::kByRule);
    events_.Raise(card, EVC_SPELL_TRAP_SET, cause_);
  }

  // Refers to the cause in the unit's state, which outlasts this object. The two members below
  // last for a single step, which is enough because ChangeAll both fills and uses them.
  const OperationCause& cause_ = state_.cause;
  EventBatch events_;
  CardSet lost_equips_;
};

uint8_t NewPosition(const DuelCard* card, PositionChanges changes) {
  switch (card->current.position) {
    case FACE_UP_ATTACK: return changes.face_up_attack;
    case FACE_UP_DEFENSE: return changes.face_up_defense;
    case FACE_DOWN_DEFENSE: return changes.face_down_defense;
    // Covers face-down attack and any position not named above.
    default: return changes.face_down_attack;
  }
}

}  // namespace

void DuelField::QueueChangePosition(const CardSet& cards, DuelEffect* effect, uint8_t by_player,
                                    PositionChanges changes, uint32_t flags, bool enable) {
  // The stamp sits on the card and not in the unit, so queuing another change for the same card
  // before this one runs would replace it.
  for (DuelCard* card : cards) card->position_param = {NewPosition(card, changes), (flags & FACE_NO_FLIP_EFFECT) != 0};
  QueueStampedPositionChange(cards, effect, by_player, enable);
}

// For callers that have set position_param on each card themselves; the unit reads its targets
// from there.
void DuelField::QueueStampedPositionChange(const CardSet& cards, DuelEffect* effect, uint8_t by_player, bool enable) {
  AddUnit(PROC_CHANGE_POSITION).With(PositionState{cards, {effect, 0, by_player}, enable});
}

StepResult DuelField::RunChangePositionUnit(ProcessingUnit& unit) { return ChangePositionUnit(*this, unit).Run(); }

}  // namespace vantor
