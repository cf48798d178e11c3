// Setting cards face-down in the spell/trap zones: one by its player's command, or several by an effect.
#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/operations/prompt_protocol.h"
#include "core/operations/summon_support.h"

namespace vantor {
namespace {

// A place prompt is answered with a player, a location and a sequence.
constexpr size_t kReplyLocation = 1;
// The byte at offset 0, the player, is not read by either kind of set.
constexpr size_t kReplySequence = 2;

struct SetRequest {
  uint8_t player = 0;
  uint8_t to_player = 0;
  DuelEffect* effect = nullptr;
};

bool IsFieldSpell(const DuelCard* card) { return card->HasPrintedType(CTYPE_FIELD); }

bool MayBeSet(DuelCard* card, uint8_t player) {
  if (card->HasPrintedType(CTYPE_MONSTER) && !card->GetAffectingEffect(EFC_SET_AS_SPELL_TRAP)) return false;
  return !card->IsLocation(ZONE_SPELL) && card->field().IsPlayerCanSSet(player, card) &&
         !card->GetAffectingEffect(EFC_CANNOT_SSET);
}

bool HasZone(DuelCard* card, const SetRequest& request) {
  return IsFieldSpell(card) ||
         card->field().GetLocationCount(card, request.to_player, ZONE_SPELL, request.player, ZONE_USE_PLACE) > 0;
}

// The main spell/trap slots of `side` that the card may take, one bit for each.
uint32_t FreeSlots(DuelCard* card, uint8_t side, uint8_t user) {
  // The returned count is not wanted here; the call is made for `blocked`. Its complement, cut
  // down to the main slots, has slot 0 at bit 0: with slots 0 and 2 blocked, bits 0 and 2 are
  // clear and those of the other main slots are set.
  uint32_t blocked = 0;
  card->field().GetLocationCount(card, side, ZONE_SPELL, user, ZONE_USE_PLACE, ZMASK_ANY_SLOT, &blocked);
  return ~blocked & ZMASK_MAIN_SPELL >> ZMASK_SPELL_SHIFT;
}

void AskForZone(DuelCard* card, uint8_t player, uint32_t offered, uint8_t count) {
  card->field().WriteSelectHint(player, card->profile.code);
  // The prompt takes the places that may not be chosen, hence the complement.
  card->field().QueueSelectPlace(player, ~offered, count);
}

void QueuePlacement(DuelCard* card, const SetRequest& request, uint32_t slot) {
  // Switched off before the move is queued, so that the card does not arrive face-down with its
  // effects in force.
  card->SetEffectsInForce(false);
  card->field().QueueMoveToField(card, request.player, request.to_player, ZONE_SPELL, FACE_DOWN, false,
                                 MoveMode::kOrdinary, false, uint32_t{1} << slot);
}

// Has to run after the move, because the arrival message carries the place where the card then
// lies.
void MarkAsSet(DuelCard* card) {
  card->SetStatus(CSTAT_SET_TURN, true);
  if (card->HasPrintedType(CTYPE_MONSTER)) {
    // The costs may have ended the effect that allowed the set; the card cannot be a monster here all the same.
    // A disguise whose value is silenced or fails names no type, and the card is set as a spell, as with none.
    DuelEffect* disguise = card->GetAffectingEffect(EFC_SET_AS_SPELL_TRAP);
    AskedValues asked(card->duel);
    const std::optional<int32_t> named =
        disguise ? asked.Ask(*disguise, [&] { return disguise->TryEvaluateInt(); }).value_or(std::nullopt)
                 : std::nullopt;
    asked.Charge();
    const int32_t type = named.value_or(static_cast<int32_t>(CTYPE_SPELL));
    DuelEffect* change = card->duel.CreateOwnCardEffect(card, EFC_CHANGE_TYPE, 0, RSTF_KIND_EVENT | RSTF_STANDARD);
    change->SetValue(type);
    card->RegisterEffect(change);
  }
  WriteArrival(DMSG_CARD_SET, card);
}

// The field is adjusted before the event is raised, so that effects answering it meet a field that
// already reckons with the new cards. During a chain no response window is opened, since the chain
// itself is still being worked through.
void AnnounceSet(DuelField& field, const CardSet& cards, const SetRequest& request) {
  field.AdjustInstantly();
  field.RaiseGroupEvent(cards, EVC_SPELL_TRAP_SET, request.effect, 0, request.player, request.player);
  field.ProcessRaisedEvents();
  if (field.flow.chain.empty()) OpenResponseWindow(field, request.player, HTIME_SSET);
}

// ---- One card ----

enum class SetStep : uint16_t { kChooseZone = 0, kPayCosts = 1, kPlace = 2, kSucceed = 3 };

struct SetState {
  SetRequest request{};
  DuelCard* card = nullptr;
  // Kept here from the prompt until the placing: the costs run in between, and their operations
  // may ask questions that replace the reply.
  uint8_t slot = 0;
};

StepResult ChooseZone(const SetState& state) {
  const auto& [request, card, slot] = state;
  // Tested before the prompt, so that a set that is not possible ends with no question asked and
  // no cost paid.
  if (!HasZone(card, request) || !MayBeSet(card, request.player)) return StepResult::kFinished;
  const uint32_t offered =
      IsFieldSpell(card) ? ZMASK_FIELD_SPELL : FreeSlots(card, request.player, request.to_player) << ZMASK_SPELL_SHIFT;
  AskForZone(card, request.player, offered, 0);  // A count of 0 lets the player think again.
  return StepResult::kContinue;
}

StepResult PayCostsIfZoneChosen(const ReplyBuffer& reply, SetState& state) {
  // A location of 0 means that the player has backed out. Nothing has been paid or moved by then,
  // so the unit can simply end.
  if (reply.U8(kReplyLocation) == 0) return StepResult::kFinished;
  state.slot = reply.U8(kReplySequence);
  // The costs are only queued here, and the card is placed in the step after this one. The list of
  // paid effects goes with the temporary object, as a set never calls KeepResults or UndoResults.
  SummonCosts().Pay(state.card, EFC_SSET_COST, state.request.player);
  return StepResult::kContinue;
}

// ---- A group ----

enum class GroupSetStep : uint16_t {
  kPayCosts = 0,
  kChooseZone = 1,
  kTakeZone = 2,
  kPlace = 3,
  kMarkAsSet = 4,
  kDiscardRest = 5,
  kReveal = 6,
  kShuffle = 7,
  kAnnounce = 8,
  kReport = 9,
};

struct GroupSetState {
  SetRequest request{};
  bool confirm = false;
  // A card passes through these three sets in turn.
  CardSet without_slot{};
  CardSet to_place{};
  CardSet placed{};
  // The slot that each card is to end up in. PlaceNext disregards it, and Shuffle puts it into
  // effect.
  CardMap<uint8_t> chosen_slots{};  // Of all but the field spells.
  uint32_t reserved_slots = 0;      // Chosen and not yet filled.
};

// The cards enter the chosen zones in ascending order and only then take their own, so that an opponent who has seen
// them does not learn which is where.
class GroupSet {
 public:
  GroupSet(DuelField& field, ProcessingUnit& unit)
      : field_(field), unit_(unit), state_(unit.State<GroupSetState>()), request_(state_.request) {}

  StepResult Run() {
    switch (unit_.Step<GroupSetStep>()) {
      case GroupSetStep::kPayCosts: return PayCosts();
      case GroupSetStep::kChooseZone: return ChooseNextZone();
      case GroupSetStep::kTakeZone: return TakeZone();
      case GroupSetStep::kPlace: return PlaceNext();
      case GroupSetStep::kMarkAsSet: return MarkPlacedCard();
      case GroupSetStep::kDiscardRest: QueueCardsWithoutZoneToGrave(field_); return StepResult::kContinue;
      case GroupSetStep::kReveal: return state_.placed.empty() ? Report() : Reveal();
      case GroupSetStep::kShuffle: return Shuffle();
      case GroupSetStep::kAnnounce: AnnounceSet(field_, state_.placed, request_); return StepResult::kContinue;
      case GroupSetStep::kReport: return Report();
    }
    return StepResult::kFinished;
  }

 private:
  StepResult PayCosts() {
    field_.flow.operated_cards.clear();
    // The set is emptied and only the fit cards go back. A card that may not be set is dropped and
    // stays where it is, while one that may be set but has no zone is noted for the graveyard.
    for (DuelCard* card : std::exchange(state_.without_slot, {})) {
      if (!MayBeSet(card, request_.player)) continue;
      // Each card is tested on its own, not against the others. If three cards other than field
      // spells meet two free slots, all three pass and have their costs queued; the third is left
      // without a slot in ChooseNextZone and noted for the graveyard.
      if (HasZone(card, request_)) {
        state_.without_slot.insert(card);
      } else {
        NoteCardWithoutZone(card);
      }
    }
    for (DuelCard* card : state_.without_slot) SummonCosts().Pay(card, EFC_SSET_COST, request_.player);
    if (!state_.without_slot.empty()) field_.phase_activity = true;
    return GoOn();
  }

  // Drives the two loops of the unit: it returns to the zone prompt while a card lacks a slot,
  // then to the placing while a card waits for it, and moves on once both sets are empty. Thus
  // every zone is chosen before the first card moves.
  StepResult GoOn() {
    if (!state_.without_slot.empty()) return unit_.ContinueAt(GroupSetStep::kChooseZone);
    return unit_.ContinueAt(state_.to_place.empty() ? GroupSetStep::kDiscardRest : GroupSetStep::kPlace);
  }

  // The set must not be empty. GoOn sees to that, as it leads to the asking and the placing only
  // while a card is waiting.
  static DuelCard* TakeFirst(CardSet& cards) { return cards.extract(cards.begin()).value(); }

  StepResult ChooseNextZone() {
    DuelCard* card = *state_.without_slot.begin();
    if (IsFieldSpell(card)) {
      state_.to_place.insert(TakeFirst(state_.without_slot));
      return GoOn();
    }
    // Slots chosen for earlier cards still look free on the field, since nothing has moved yet.
    // With slots 1, 3 and 4 free and slot 3 reserved, only 1 and 4 are offered.
    const uint32_t slots = FreeSlots(card, request_.to_player, request_.player) & ~state_.reserved_slots;
    if (slots == 0) {
      NoteCardWithoutZone(TakeFirst(state_.without_slot));
      return GoOn();
    }
    const uint32_t side_shift = request_.to_player == request_.player ? 0 : ZMASK_OPPONENT_SHIFT;
    // The bits are moved up to the spell zones and, for a set on the other side, on to the half of
    // the mask that stands for the opponent of the player asked.
    AskForZone(card, request_.player, slots << ZMASK_SPELL_SHIFT << side_shift, 1);
    return StepResult::kContinue;
  }

  StepResult TakeZone() {
    // ChooseNextZone has left the card it asked about in the set, so the first card is still the
    // one that the reply belongs to.
    DuelCard* card = TakeFirst(state_.without_slot);
    const uint8_t slot = field_.reply.U8(kReplySequence);
    state_.to_place.insert(card);
    state_.chosen_slots[card] = slot;
    state_.reserved_slots |= uint32_t{1} << slot;
    return GoOn();
  }

  StepResult PlaceNext() {
    // The card is only looked at; it leaves the set in MarkPlacedCard, which relies on finding the
    // same card first.
    DuelCard* card = *state_.to_place.begin();
    // Takes the lowest reserved slot, not the card's own. If the first card chose slot 4 and the
    // second slot 1, the first enters 1 and the second 4, until Shuffle exchanges them. Each
    // waiting card that is no field spell has one reserved bit, so the mask is not 0 when it is
    // searched.
    const uint32_t slot = IsFieldSpell(card) ? SEQ_FIELD_SPELL : std::countr_zero(state_.reserved_slots);
    state_.reserved_slots &= ~(uint32_t{1} << slot);
    QueuePlacement(card, request_, slot);
    return StepResult::kContinue;
  }

  StepResult MarkPlacedCard() {
    DuelCard* card = TakeFirst(state_.to_place);
    MarkAsSet(card);
    state_.placed.insert(card);
    return GoOn();
  }

  StepResult Reveal() {
    if (state_.confirm) {
      // This comes before Shuffle, so the places shown are the provisional ones.
      CardVector cards = Snapshot(state_.placed);
      ByteWriter out = field_.duel.Write(DMSG_REVEAL_CARDS).U8(request_.to_player);
      WriteCounted(out, cards, [&](const DuelCard* card) { WriteCodeAndPlace(out, card); });
    }
    return StepResult::kContinue;
  }

  // False when an effect has kept a card from its zone, or has moved it since.
  bool AreChosenSlotsFilled() const {
    // The cards may lie in any order, as long as every chosen slot holds one of them. Shuffle can
    // then rewrite these slots without pushing out a card that is not part of the set.
    const CardVector& row = field_.players[request_.to_player].spell_slots;
    return std::ranges::all_of(state_.chosen_slots, [&](const auto& choice) {
      return row[choice.second] && state_.chosen_slots.contains(row[choice.second]);
    });
  }

  StepResult Shuffle() {
    field_.flow.operated_cards = state_.placed;
    const size_t count = state_.chosen_slots.size();
    // A single card went straight to the slot chosen for it, so there is nothing to exchange.
    if (count < 2 || !AreChosenSlotsFilled()) return StepResult::kContinue;
    ByteWriter out = field_.duel.Write(DMSG_SET_CARDS_SHUFFLED).U8(ZONE_SPELL).U8(count);
    for (const auto& [card, slot] : state_.chosen_slots) {
      // Has to be written before SetSequence, as the message names the places that the cards are
      // leaving.
      out.Location(card->GetPackedLocation());
      field_.players[request_.to_player].spell_slots[slot] = card;
      card->SetSequence(slot);
    }
    out.Zeros(count * sizeof(uint32_t));  // Their new places stay secret.
    return StepResult::kContinue;
  }

  StepResult Report() {
    field_.ReportOperatedCards(state_.placed);
    return StepResult::kFinished;
  }

  DuelField& field_;
  ProcessingUnit& unit_;
  GroupSetState& state_;
  const SetRequest& request_;
};

}  // namespace

void DuelField::QueueSpellTrapSet(uint8_t player, uint8_t to_player, DuelCard* card, DuelEffect* effect) {
  AddUnit(PROC_SSET).With(SetState{{player, to_player, effect}, card});
}

StepResult DuelField::RunSpellTrapSetUnit(ProcessingUnit& unit) {
  auto& state = unit.State<SetState>();
  switch (unit.Step<SetStep>()) {
    case SetStep::kChooseZone: return ChooseZone(state);
    case SetStep::kPayCosts: return PayCostsIfZoneChosen(reply, state);
    case SetStep::kPlace: QueuePlacement(state.card, state.request, state.slot); return StepResult::kContinue;
    case SetStep::kSucceed:
      // Noted only when the card has been placed, whereas a group counts as activity from the
      // payment on.
      phase_activity = true;
      MarkAsSet(state.card);
      AnnounceSet(*this, {state.card}, state.request);
      break;
  }
  return StepResult::kFinished;
}

void DuelField::QueueGroupSet(uint8_t player, uint8_t to_player, const CardSet& cards, bool confirm,
                              DuelEffect* effect) {
  AddUnit(PROC_SSET_GROUP).With(GroupSetState{{player, to_player, effect}, confirm, cards});
}

// The GroupSet is built anew for each step, so whatever must outlast a step belongs in
// GroupSetState.
StepResult DuelField::RunGroupSetUnit(ProcessingUnit& unit) { return GroupSet(*this, unit).Run(); }

}  // namespace vantor
