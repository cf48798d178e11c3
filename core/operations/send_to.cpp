// Sending cards to the hand, a deck, the graveyard or the banished pile: the one way in which cards leave the field.
#include <cstddef>

#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

// Moves a group of cards to a pile in three phases. The first steps thin out the group, offer
// replacements, announce the cards that are about to leave the field and settle each final
// destination. A loop over steps 5 to 8 then moves one card at a time, to its pile or to a spell
// zone instead, and notes in SendState where it came from. Only when all have moved do the last
// steps raise the events for departures and arrivals, so that cards sent together also trigger
// together. The destination and cause are stamped on each card beforehand, and later steps read
// them from there.
enum class SendStep : uint16_t {
  kDropUnmovable = 0,
  kOfferReplacements = 1,
  kAnnounceLeaving = 2,
  kRedirect = 3,
  kPrepareMoves = 4,
  // These four run for one card after another.
  kTakeNextCard = 5,
  kMoveToPile = 6,
  kChooseSpellZone = 7,
  kPlaceAsSpell = 8,
  kRaiseDepartures = 9,
  kRaiseArrivals = 10,
  kReport = 11,
};

// Keeps what has to survive between steps, since the unit object is built anew for every call. The
// request fills in the first three fields, the steps the others.
struct SendState {
  GroupHold group;  // The operation's, which lets it go.
  OperationCause cause;
  bool send_activating = false;  // An activated card that is waiting for the graveyard may still go to the deck.

  CardVector in_order{};
  // One past the card being moved, because it is raised as soon as a card is taken.
  size_t next = 0;
  DuelEffect* placement = nullptr;  // The EFC_PLACE_AS_SPELL effect of the card being moved.
  CardSet placeable{};
  // Cards in here keep their own equip link when the ties are cut.
  CardSet placed_as_spell{};
  CardSet left_field{};
  CardSet left_grave{};
  CardSet left_deck{};
  CardSet holders{};  // Lost overlay materials.
  // Marks whose deck got a card, so that a reversed deck can show its new top.
  PerPlayer<bool> deck_received{};
};

// A card whose summon or activation was negated never counted as being on the field.
constexpr uint32_t kNegatedStatus = CSTAT_SUMMON_NEGATED | CSTAT_ACTIVATION_NEGATED;

// Decides both whether the leaving events are raised and whether a leave-field redirect applies.
bool IsLeavingField(const DuelCard* card) {
  return card->IsLocation(ZONE_ONFIELD) && !card->TestStatus(kNegatedStatus);
}

// For face-down cards, whose look is taken from the printed profile. Level and rank both receive
// the one printed number.
void RecordPrintedLook(DuelCard* card) {
  CardSnapshot& look = card->previous;
  const CodePair codes = card->GetOriginalCodeRule();
  look.code = codes.code;
  look.second_code = codes.second_code;
  look.type = card->profile.type;
  look.level = look.rank = card->profile.level;
  look.attribute = card->profile.attribute;
  look.race = card->profile.race;
  look.attack = card->profile.attack;
  look.defense = card->profile.defense;
}

void RecordCurrentLook(DuelCard* card) {
  CardSnapshot& look = card->previous;
  look.code = card->GetCode();
  look.second_code = card->GetSecondCode();
  look.type = card->GetType();
  // Outside the monster zones the remaining fields of the snapshot keep what they held before.
  if (!card->IsLocation(ZONE_MONSTER)) return;
  look.level = card->GetLevel();
  look.rank = card->GetRank();
  look.attribute = card->GetAttribute();
  look.race = card->GetRace();
  const AttackDefense values = card->CalculateAttackDefense();
  look.attack = values.attack;
  look.defense = values.defense;
}

// A redirect holds a location in its low half and a deck sequence in its high half.
uint8_t LocationOf(uint32_t redirect) { return static_cast<uint8_t>(redirect); }

// A redirect of 0x00020010, for example, gives location 0x10 and sequence 2.
void Redirect(DuelCard* card, uint32_t redirect) {
  card->current.reason |= WHY_REDIRECTED;
  card->destination.location = LocationOf(redirect);
  card->destination.sequence = static_cast<uint8_t>(redirect >> 16);
}

void ApplyLeaveFieldRedirect(DuelCard* card) {
  const uint32_t redirect = card->GetLeaveFieldDest();
  if (LocationOf(redirect) == 0) return;
  // Once redirected, the card no longer counts as leaving only for a time.
  card->current.reason &= ~WHY_TEMPORARY;
  Redirect(card, redirect);
  uint8_t& position = card->destination.position;
  // The shift binds tighter than the bitwise or: a face-down bit moves one place lower and becomes
  // the face-up one, while a position that is already face up stays as it is.
  if (LocationOf(redirect) == ZONE_REMOVED) position = (position & FACE_UP) | (position & FACE_DOWN) >> 1;
}

uint32_t ArrivalTiming(uint8_t location) {
  switch (location) {
    case ZONE_DECK: return HTIME_TO_DECK;
    case ZONE_HAND: return HTIME_TO_HAND;
    case ZONE_GRAVE: return HTIME_TO_GRAVE;
    case ZONE_REMOVED: return HTIME_BANISHED;
    default: return 0;
  }
}

// The group and the cause are reached through the state, so a card dropped in one step is gone for
// all later ones.
class SendToUnit : public OperationUnit<SendState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<SendStep>()) {
      case SendStep::kDropUnmovable: return DropUnmovable();
      case SendStep::kOfferReplacements: return OfferReplacements();
      case SendStep::kAnnounceLeaving: return AnnounceLeaving();
      case SendStep::kRedirect: return ApplyRedirects();
      case SendStep::kPrepareMoves: return PrepareMoves();
      case SendStep::kTakeNextCard: return TakeNextCard();
      case SendStep::kMoveToPile: return MoveToPile();
      case SendStep::kChooseSpellZone: return ChooseSpellZone();
      case SendStep::kPlaceAsSpell: return PlaceAsSpell();
      case SendStep::kRaiseDepartures: return RaiseDepartures();
      case SendStep::kRaiseArrivals: return RaiseArrivals();
      case SendStep::kReport: break;
    }
    return FinishWithGroup(group_);
  }

 private:
  StepResult DropUnmovable() {
    // A move by rule cannot be refused, so neither the checks nor the replacing effects queued
    // below apply to it. The offers made for each card in the next step still do.
    if (cause_.reason & WHY_RULE) return StepResult::kContinue;
    // Works on a copy, as dropping a card changes the group that is being walked through.
    for (DuelCard* card : Snapshot(group_->cards)) {
      if (!CanBeSent(card)) DropFromOperation(group_, card);
    }
    field_.QueueReplaceEffects(EFC_SEND_REPLACE, ReplaceForm::kOrdinary, group_);
    return StepResult::kContinue;
  }

  bool CanBeSent(DuelCard* card) const {
    // A card in the middle of its summon cannot be sent away, whatever the destination.
    if (card->TestStatus(CSTAT_SPSUMMON_STEP | CSTAT_SUMMONING)) return false;
    // Immunity counts only when an effect is the reason; a cost, for instance, passes this test.
    if ((card->current.reason & WHY_EFFECT) && !card->IsSubjectToEffect(card->current.reason_effect)) return false;
    const uint8_t player = field_.reason_player;
    switch (card->destination.location) {
      // Of all destinations, only the deck takes into account that the card may be an activated
      // one.
      case ZONE_DECK: return card->IsAbleToDeck(player, state_.send_activating);
      case ZONE_EXTRA: return card->IsAbleToExtra(player);
      case ZONE_GRAVE: return card->IsAbleToGrave(player);
      case ZONE_REMOVED: return card->IsAbleToRemove(player, card->destination.position, cause_.reason);
      case ZONE_HAND: return card->IsAbleToHand(player);
      default: return true;
    }
  }

  StepResult OfferReplacements() {
    for (DuelCard* card : group_->cards) field_.QueueSendReplace(group_, card);
    return StepResult::kContinue;
  }

  StepResult AnnounceLeaving() {
    // Dropped and replaced cards may leave the group empty, and then the operation ends without
    // any events.
    if (group_->cards.empty()) return FinishWithGroup(group_);
    EventBatch events;
    for (DuelCard* card : group_->cards) {
      if (!card->IsLocation(ZONE_ONFIELD)) continue;
      // A card whose summon was negated raises no event here, but its look is still recorded
      // below.
      if (IsLeavingField(card)) events.Raise(card, EVC_LEAVING_FIELD, CauseOf(card));
      // Must happen before the next step, which switches the effects off; the current values would
      // no longer include them.
      card->IsPosition(FACE_UP) ? RecordCurrentLook(card) : RecordPrintedLook(card);
      card->previous.set_codes = card->GetAddedSetCodes();
    }
    events.RaiseGroupEvents(field_, {EVC_LEAVING_FIELD}, cause_);
    field_.ProcessEvents();
    return StepResult::kContinue;
  }

  StepResult ApplyRedirects() {
    // The effects of the whole group are switched off and the field refreshed before the first
    // redirect is read. In a single loop the outcome would depend on the order of the cards.
    for (DuelCard* card : group_->cards) card->SetEffectsInForce(false);
    field_.RefreshMarkedCards();
    for (DuelCard* card : group_->cards) {
      // Asked before any redirect, so a card that was bound for the graveyard keeps this option
      // even if it is redirected elsewhere afterwards.
      if ((card->destination.location & ZONE_GRAVE) && card->GetAffectingEffect(EFC_PLACE_AS_SPELL)) {
        state_.placeable.insert(card);
      }
      if (IsLeavingField(card)) ApplyLeaveFieldRedirect(card);
      // Looks up the destination as the leave-field redirect has left it, so the two can follow
      // one another.
      const uint32_t redirect = card->GetRedirectDestination(card->destination.location);
      // A redirect to the place where the card already lies is ignored.
      if (LocationOf(redirect) != 0 && LocationOf(redirect) != card->current.location) Redirect(card, redirect);
    }
    return StepResult::kContinue;
  }

  StepResult PrepareMoves() {
    // Fixes the order for the loop, which walks through this list and not through the group.
    state_.in_order = InFieldOrder(group_->cards);
    for (const uint8_t player : {0, 1}) {
      const CardVector& deck = field_.players[player].deck;
      size_t leaving = 0;
      for (const DuelCard* card : state_.in_order) {
        // Counts the unbroken run from the top of the deck, which is the end of the vector. If
        // cards 4, 3 and 1 leave a deck of five, the count stops at 2, since card 2 stays.
        if (leaving < deck.size() && card == deck[deck.size() - 1 - leaving]) ++leaving;
      }
      // With five cards and two leaving, three remain and the new top is shown; with only one
      // remaining, nothing is.
      if (leaving > 0 && deck.size() - leaving > 1) ShowUncoveredDeckCard(field_, player, leaving);
    }
    return StepResult::kContinue;
  }

  StepResult TakeNextCard() {
    if (state_.next == state_.in_order.size()) return unit_.ContinueAt(SendStep::kRaiseDepartures);
    DuelCard* card = state_.in_order[state_.next++];
    // Looked up again for each card, since earlier moves may have ended the effect; null then
    // means an ordinary move.
    state_.placement = state_.placeable.contains(card) ? card->GetAffectingEffect(EFC_PLACE_AS_SPELL) : nullptr;
    card->SetEffectsInForce(false);
    if (card->HasPrintedType(CTYPE_TOKEN)) return Vanish(card);
    if (state_.placement && OpenSpellSlots(card) != 0) {
      field_.QueueSelectEffectYesNo(ControllingSide(card), card, kTextAskPlaceAsSpell);
    } else {
      // Stands for the answer no, so the next step need not know whether anybody was asked.
      field_.reply.SetInt(0);
    }
    return StepResult::kContinue;
  }

  // Valid only after kTakeNextCard has taken a card; before that the index would be out of range.
  DuelCard* MovingCard() const { return state_.in_order[state_.next - 1]; }

  uint32_t OpenSpellSlots(DuelCard* card) const {
    const uint8_t side = ControllingSide(card);
    if (side == PLAYER_NONE) return 0;
    uint32_t blocked = 0;
    const int32_t room =
        field_.GetLocationCount(card, side, ZONE_SPELL, side, ZONE_USE_PLACE, ZMASK_ANY_SLOT, &blocked);
    // Turns the blocked slots into open ones: blocked 0b00101 takes out slots 0 and 2. The count
    // is tested first, because there may be no room even where slots are unblocked.
    return room > 0 ? ~blocked & kMainSlots : 0;
  }

  // A token cannot exist off the field.
  StepResult Vanish(DuelCard* token) {
    // Written while the token still has its place; the empty second location tells the clients
    // that it goes nowhere.
    field_.duel.Write(DMSG_MOVE)
        .U32(token->profile.code)
        .Location(token->GetPackedLocation())
        .Location({})
        .U32(token->current.reason);
    token->current.reason &= ~WHY_TEMPORARY;
    // With new ids, whatever remembered the token by its old ones no longer matches it.
    token->field_id = token->real_field_id = field_.NewFieldId();
    token->ApplyReset(RSTF_LEAVE_FIELD, RSTF_KIND_EVENT);
    token->ClearEffectRelation();
    field_.RemoveCard(token);
    // The token remains in the group as well, so it still gets its events in the later steps.
    state_.left_field.insert(token);
    return unit_.ContinueAt(SendStep::kTakeNextCard);
  }

  StepResult MoveToPile() {
    if (field_.reply.Int() != 0) return unit_.ContinueAt(SendStep::kChooseSpellZone);
    DuelCard* card = MovingCard();
    const CardDestination& to = card->destination;
    // Side and origin are read before the move, which changes both.
    const uint8_t side = ControllingSide(card);
    const uint8_t origin = card->current.location;
    // Back in the hand or the deck, a card has to be summoned properly again.
    if (to.location == ZONE_DECK || to.location == ZONE_HAND) card->SetStatus(CSTAT_SUMMONED_PROPERLY, false);
    field_.AddHintTiming(side, ArrivalTiming(to.location));
    // A card that already lies in the right pile of the right player is not moved, but its status
    // is still settled.
    if (origin != to.location || card->current.controller != to.player) Move(card, to.player, to.location, to.sequence);
    if (card->IsLocation(ZONE_DECK)) state_.deck_received[card->current.controller] = true;
    if (SettleStatus(card)) NoteDeparture(card, origin);
    // The side found before the move is recorded as the previous controller of a former overlay
    // material.
    if (card->previous.location == ZONE_OVERLAY) card->previous.controller = side;
    return unit_.ContinueAt(SendStep::kTakeNextCard);
  }

  void Move(DuelCard* card, uint8_t player, uint8_t location, uint8_t sequence) {
    // Has to be read before the card is detached from its holder, since the message names the
    // place it came from.
    const PackedLocation from = card->GetPackedLocation();
    if (DuelCard* holder = card->overlay_holder) {
      state_.holders.insert(holder);
      holder->DetachOverlayCard(card);
    }
    // A card may end in the kind of place it comes from, and must then really leave it and enter it anew.
    if (card->IsLocation(ZONE_EXTRA | location)) field_.RemoveCard(card);
    field_.MoveCard(player, card, location, sequence);
    // The position changes after the move and before the message, which thus describes the card as
    // it now lies.
    card->current.position = card->destination.position;
    field_.WriteMove(card, from, card->current.reason);
  }

  // False for a card that never counted as being where it was.
  static bool SettleStatus(DuelCard* card) {
    // Read before the flags are cleared below, or the result would always be true.
    const bool negated = card->TestStatus(kNegatedStatus);
    card->SetStatus(
        kNegatedStatus | CSTAT_TO_GRAVE_AFTER_CHAIN | CSTAT_SUMMONING_IN_PLACE | CSTAT_IN_PLACE_SUMMON_NEGATED, false);
    // With no previous location, nothing later can take the card for one that came from the field.
    if (negated) card->previous.location = 0;
    return !negated;
  }

  void NoteDeparture(DuelCard* card, uint8_t origin) {
    // ZONE_ONFIELD covers several locations, hence the mask test. Cards from the hand or from
    // under a monster are not noted, as no departure event is raised for them here.
    if (origin & ZONE_ONFIELD) {
      card->ApplyReset(RSTF_LEAVE_FIELD, RSTF_KIND_EVENT);
      state_.left_field.insert(card);
    } else if (origin & (ZONE_DECK | ZONE_EXTRA)) {
      state_.left_deck.insert(card);
    } else if (origin == ZONE_GRAVE) {
      state_.left_grave.insert(card);
    }
  }

  StepResult ChooseSpellZone() {
    DuelCard* card = MovingCard();
    const uint8_t side = ControllingSide(card);
    AskForSlot(card, side, side, ZONE_SPELL, OpenSpellSlots(card));
    return StepResult::kContinue;
  }

  StepResult PlaceAsSpell() {
    DuelCard* card = MovingCard();
    const uint8_t side = ControllingSide(card);
    // Read before the move, because afterwards the card is on the field in any case.
    const bool was_on_field = card->IsLocation(ZONE_ONFIELD);
    // Move copies this position onto the card, and a card placed as a spell lies face up.
    card->destination.position = FACE_UP;
    Move(card, side, ZONE_SPELL, ChosenSlot(field_));
    if (SettleStatus(card) && was_on_field) {
      card->ApplyReset(RSTF_LEAVE_FIELD | RSTF_FIELD_MOVE, RSTF_KIND_EVENT);
      card->ClearCardTargets();
      state_.left_field.insert(card);
    }
    // The operation runs before the next card is taken, and may already equip the card.
    if (state_.placement->operation != 0) {
      field_.QueueRunOperation(state_.placement, side,
                               {.cards = group_,
                                .reason_effect = cause_.effect,
                                .reason = card->current.reason,
                                .event_player = side,
                                .reason_player = side,
                                .raiser = field_.RaiserFor(cause_.effect)});
    }
    state_.placed_as_spell.insert(card);
    return unit_.ContinueAt(SendStep::kTakeNextCard);
  }

  StepResult RaiseDepartures() {
    for (const uint8_t player : {0, 1}) {
      if (state_.deck_received[player] && field_.deck_reversed) field_.ShowDeckTopIfVisible(player);
    }
    // The effects come back only now, when every card has moved, so none of them works on a
    // half-finished operation.
    for (DuelCard* card : group_->cards) SettleEffects(card);

    EventBatch events;
    for (DuelCard* card : state_.left_field) events.Raise(card, EVC_LEFT_FIELD, CauseOf(card));
    for (DuelCard* card : state_.left_grave) events.Raise(card, EVC_LEFT_GRAVE, CauseOf(card));
    for (DuelCard* card : state_.left_deck) events.Raise(card, EVC_LEFT_DECK, CauseOf(card));
    const bool announce_detach = field_.global_flags & GFLAG_DETACH_EVENT;
    for (DuelCard* holder : state_.holders) {
      // The holder may itself have left in the same operation, and then it raises no event.
      if (announce_detach && holder->IsLocation(ZONE_MONSTER)) events.Raise(holder, EVC_MATERIAL_DETACHED, cause_);
    }
    // The events of single cards are processed before those of the group are raised.
    field_.ProcessSingleEvents();
    events.RaiseGroupEvents(field_, {EVC_LEFT_FIELD, EVC_LEFT_GRAVE, EVC_LEFT_DECK, EVC_MATERIAL_DETACHED}, cause_);
    field_.ProcessRaisedEvents();
    field_.AdjustInstantly();
    return StepResult::kContinue;
  }

  static void SettleEffects(DuelCard* card) {
    if (!card->HasPrintedType(CTYPE_TOKEN)) {
      card->SetEffectsInForce(true);
      ApplyArrivalReset(card, card->current.location);
    } else if (card->destination.location == ZONE_REMOVED) {
      ApplyArrivalReset(card, ZONE_REMOVED);
    }
    card->RefreshDisableStatus();
  }

  StepResult RaiseArrivals() {
    EventBatch events;
    // Equips and materials are gathered over the whole group and dealt with once, after the
    // arrival events have been processed.
    CardSet lost_equips;
    CardSet lost_materials;
    for (DuelCard* card : group_->cards) {
      EndTies(card, lost_equips);
      RaiseArrival(events, card, card->current.location);
      const OperationCause cause = CauseOf(card);
      if (cause.reason & WHY_DISCARD) events.Raise(card, EVC_DISCARDED, cause);
      if (cause.reason & WHY_RELEASE) events.Raise(card, EVC_RELEASED, cause);
      // A card destroyed by battle raises no such event at this point.
      if ((cause.reason & WHY_DESTROY) && !(cause.reason & WHY_BATTLE)) events.Raise(card, EVC_DESTROYED, cause);
      lost_materials.merge(MaterialsLeftBehind(card));
      events.Raise(card, EVC_MOVED, cause);
    }
    events.RaiseGroupEvents(
        field_,
        {EVC_TO_HAND, EVC_TO_DECK, EVC_TO_GRAVE, EVC_BANISHED, EVC_DISCARDED, EVC_RELEASED, EVC_DESTROYED, EVC_MOVED},
        cause_);
    field_.ProcessEvents();
    DestroyLostEquips(field_, lost_equips);
    SendToGraveByRule(field_, lost_materials, WHY_HOLDER_LEFT);
    field_.AdjustInstantly();
    return StepResult::kContinue;
  }

  void EndTies(DuelCard* card, CardSet& lost_equips) const {
    // The placement's operation may just have equipped it.
    if (!state_.placed_as_spell.contains(card)) card->Unequip();
    // A copy is needed, as every Unequip changes the set being walked through.
    for (DuelCard* equip : Snapshot(card->equipped_cards)) {
      equip->Unequip();
      // An equip that has already left the spell zones, perhaps in this same operation, needs no
      // destroying.
      if (equip->IsLocation(ZONE_SPELL)) lost_equips.insert(equip);
    }
    card->ClearCardTargets();
  }

  DuelGroup* const group_ = state_.group;
  const OperationCause& cause_ = state_.cause;
};

// The graveyard and the banished pile are always the owner's, whatever player was asked for.
// Elsewhere a named player comes first.
uint8_t ReceivingPlayer(const DuelCard* card, uint8_t by_player, uint8_t to_player, uint32_t location) {
  if (location & (ZONE_GRAVE | ZONE_REMOVED)) return card->owner;
  if (to_player < PLAYER_NONE) return to_player;
  // Whoever searches their own deck keeps what they find, also a card of the opponent's.
  const bool searched = (location & ZONE_HAND) && card->IsLocation(ZONE_DECK) && card->current.controller == by_player;
  return searched ? by_player : card->owner;
}

}  // namespace

void DuelField::QueueSendTo(const CardSet& cards, DuelEffect* effect, uint32_t reason, uint8_t by_player,
                            uint8_t to_player, uint32_t location, uint32_t sequence, uint32_t position,
                            bool send_activating) {
  // Places on the field are no valid destination here; the call then queues nothing and leaves the
  // cards unstamped.
  if (location & ZONE_ONFIELD) return;
  if (location != ZONE_REMOVED) position = FACE_UP;
  const OperationCause cause{effect, reason, by_player};
  for (DuelCard* card : cards) {
    StampCause(card, cause);
    // Added after the stamp, which sets the reason anew, and to this card alone, not to the cause
    // of the operation.
    if (location == ZONE_GRAVE && card->IsLocation(ZONE_REMOVED)) card->current.reason |= WHY_RETURN;
    // A position of 0 keeps the present one, which can happen only when banishing, since all other
    // destinations were set to face up above.
    card->destination = {ReceivingPlayer(card, by_player, to_player, location),
                         position != 0 ? static_cast<uint8_t>(position) : card->current.position,
                         static_cast<uint8_t>(location), static_cast<uint8_t>(sequence)};
  }
  AddUnit(PROC_SEND_TO).With(SendState{duel.CreateHeldGroup(cards), cause, send_activating});
}

// Works on the caller's own group, whose cards must already carry destination and cause. It starts
// after the step with the checks, and so queues the replacing effects itself.
void DuelField::QueueSendChecked(DuelGroup* group, DuelEffect* effect, uint32_t reason, uint8_t by_player) {
  QueueReplaceEffects(EFC_SEND_REPLACE, ReplaceForm::kOrdinary, group);
  AddUnit(PROC_SEND_TO).With(SendState{group, {effect, reason, by_player}}).StartAt(SendStep::kOfferReplacements);
}

StepResult DuelField::RunSendToUnit(ProcessingUnit& unit) { return SendToUnit(*this, unit).Run(); }

}  // namespace vantor
