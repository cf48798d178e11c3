/*
 * Supplies the small steps that units moving cards have in common. A unit stamps the cause on its
 * cards, raises events from that cause as they arrive, and queues the cards that must follow by
 * rule. The stamp comes first, because the arrival resets and events read the card's current
 * reason. Questions about slots and surplus cards are answered through the field's reply, so a
 * caller has to ask in one step and read the answer in a later one.
 */
#include "core/operations/operation_unit.h"

#include <algorithm>
#include <iterator>

#include "core/operations/selection_support.h"

namespace vantor {
namespace {

constexpr size_t kSlotReplyByte = 2;  // After the player and the location.

}  // namespace

OperationCause CauseOf(const DuelCard* card) {
  return {card->current.reason_effect, card->current.reason, card->current.reason_player};
}

void SetCause(DuelCard* card, const OperationCause& cause) {
  card->current.reason_effect = cause.effect;
  card->current.reason = cause.reason;
  card->current.reason_player = cause.player;
}

// With PLAYER_KEEP just the reason changes: the effect and the player stay, and the old reason is
// put in computing. In the other case the whole cause is saved before it is replaced, which is
// what lets DropFromOperation restore it.
void StampCause(DuelCard* card, const OperationCause& cause) {
  if (cause.player == PLAYER_KEEP) {
    card->computing.reason = card->current.reason;
    card->current.reason = cause.reason;
    return;
  }
  card->SaveReason();
  SetCause(card, cause);
}

void DropFromOperation(DuelGroup* group, DuelCard* card) {
  card->RestoreReason();
  group->cards.erase(card);
}

void RaiseCardEvent(DuelCard* card, uint32_t code, const OperationCause& cause, uint8_t event_player) {
  card->field().RaiseSingleEvent(card, code, cause.effect, cause.reason, cause.player, event_player);
}

void RaiseCardsEvent(DuelField& field, const CardSet& cards, uint32_t code, const OperationCause& cause,
                     uint8_t event_player, uint32_t value) {
  if (!cards.empty()) field.RaiseGroupEvent(cards, code, cause.effect, cause.reason, cause.player, event_player, value);
}

// The single event is raised at once, while the card is also filed under the code so that
// RaiseGroupEvents can later raise one event for all cards that met it.
void EventBatch::Raise(DuelCard* card, uint32_t code, const OperationCause& cause, uint32_t value) {
  card->field().RaiseSingleEvent(card, code, cause.effect, cause.reason, cause.player, 0, value);
  cards_by_event_[code].insert(card);
}

// Group events follow the order of the codes given, and a code that no card met is passed over.
void EventBatch::RaiseGroupEvents(DuelField& field, std::initializer_list<uint32_t> codes,
                                  const OperationCause& cause) {
  for (const uint32_t code : codes) {
    const auto cards = cards_by_event_.find(code);
    if (cards != cards_by_event_.end()) RaiseCardsEvent(field, cards->second, code, cause);
  }
}

uint8_t ControllingSide(const DuelCard* card) { return card->GetPackedLocation().controller; }

CardVector InFieldOrder(const CardSet& cards) {
  CardVector sorted = Snapshot(cards);
  std::ranges::stable_sort(sorted, CardFieldOrderLess());
  return sorted;
}

// The back of the vector is the top, so from a deck A, B, C a count of 2 gives C, B. A count
// beyond the deck's size gives the whole deck.
CardVector DeckTop(const DuelField& field, uint8_t player, size_t count) {
  const CardVector& deck = field.players[player].deck;
  return {deck.rbegin(), deck.rbegin() + static_cast<ptrdiff_t>(std::min(count, deck.size()))};
}

// Whatever the removal does to the reshuffle flag is undone, so taking a card off neither requests
// a shuffle nor cancels one. The flag is bound first, because the card's controller is read for it
// while the card is still in the deck.
void TakeOffDeck(DuelCard* card) {
  bool& reshuffle_pending = card->field().deck_reshuffle_pending[card->current.controller];
  const bool was_pending = reshuffle_pending;
  card->SetEffectsInForce(false);
  card->field().RemoveCard(card);
  reshuffle_pending = was_pending;
}

// Of 40 cards with 1 leaving, the one shown is at index 38. The size test comes first, since the
// unsigned subtraction would wrap when no card is left beneath.
void ShowUncoveredDeckCard(DuelField& field, uint8_t player, size_t leaving) {
  const CardVector& deck = field.players[player].deck;
  if (!(field.global_flags & GFLAG_DECK_REVERSAL) || leaving >= deck.size()) return;
  const DuelCard* card = deck[deck.size() - 1 - leaving];
  if (field.deck_reversed || card->current.position == FACE_UP_DEFENSE) {
    field.WriteDeckTop(player, static_cast<uint8_t>(leaving), card);
  }
}

void ApplyArrivalReset(DuelCard* card, uint8_t location) {
  switch (location) {
    case ZONE_DECK:
    case ZONE_EXTRA: return card->ApplyReset(RSTF_TO_DECK, RSTF_KIND_EVENT);
    case ZONE_HAND: return card->ApplyReset(RSTF_TO_HAND, RSTF_KIND_EVENT);
    case ZONE_GRAVE: return card->ApplyReset(RSTF_TO_GRAVE, RSTF_KIND_EVENT);
    case ZONE_REMOVED:
      // The card's reason must already be stamped, as it decides whether the banishment counts as
      // temporary.
      return card->ApplyReset(card->current.reason & WHY_TEMPORARY ? RSTF_TEMP_REMOVED : RSTF_REMOVED, RSTF_KIND_EVENT);
    default: return;
  }
}

void RaiseArrival(EventBatch& events, DuelCard* card, uint8_t location) {
  switch (location) {
    case ZONE_HAND: MarkIfInForeignHand(card); return events.Raise(card, EVC_TO_HAND, CauseOf(card));
    case ZONE_DECK:
    case ZONE_EXTRA: return events.Raise(card, EVC_TO_DECK, CauseOf(card));
    case ZONE_GRAVE:
      // A banished card that returns to the graveyard is not sent there.
      if (!(card->current.reason & WHY_RETURN)) events.Raise(card, EVC_TO_GRAVE, CauseOf(card));
      return;
    case ZONE_REMOVED: return events.Raise(card, EVC_BANISHED, CauseOf(card));
    default: return;
  }
}

// A card in its owner's hand needs no mark. On another the hint lasts until a standard reset.
void MarkIfInForeignHand(DuelCard* card) {
  if (card->owner == card->current.controller) return;
  DuelEffect* hint =
      card->duel.CreateOwnCardEffect(card, 0, EFP_UNDISABLEABLE | EFP_SHOW_HINT, RSTF_KIND_EVENT | RSTF_STANDARD);
  hint->description = kTextOwnedByOpponent;
  card->RegisterEffect(hint);
}

void SendToGraveByRule(DuelField& field, const CardSet& cards, uint32_t further_reason) {
  if (!cards.empty()) field.QueueSendTo(cards, nullptr, WHY_RULE | further_reason, PLAYER_NONE);
}

void SendCardToGraveByRule(DuelCard* card) {
  if (!card->IsLocation(ZONE_GRAVE)) SendToGraveByRule(card->field(), {card});
}

void DestroyLostEquips(DuelField& field, CardSet equips) {
  if (!equips.empty()) field.QueueDestroy(equips, nullptr, WHY_RULE | WHY_TARGET_GONE, PLAYER_NONE);
}

// Records the count on the holder, then returns a copy, so the materials can be detached while the
// caller goes through the set.
CardSet MaterialsLeftBehind(DuelCard* holder) {
  holder->previous_overlay_count = static_cast<uint32_t>(holder->overlay_materials.size());
  return {holder->overlay_materials.begin(), holder->overlay_materials.end()};
}

// The disabled zones are brought up to date first, because the count would otherwise rest on an
// old state of the field.
int32_t CountSpellRoom(DuelField& field, uint8_t player) {
  field.UpdateDisabledZones();
  return field.GetLocationCount(nullptr, player, ZONE_SPELL, player, ZONE_USE_PLACE);
}

// Slots are given from 0 within their own row, then shifted to the spell row and to the opponent's
// half as seen by the chooser. The question takes the zones that may not be chosen, hence the
// inversion.
void AskForSlot(const DuelCard* card, uint8_t chooser, uint8_t side, uint8_t location, uint32_t open_slots) {
  if (location == ZONE_SPELL) open_slots <<= ZMASK_SPELL_SHIFT;
  if (side != chooser) open_slots <<= ZMASK_OPPONENT_SHIFT;
  card->field().WriteSelectHint(chooser, card->profile.code);
  card->field().QueueSelectPlace(chooser, ~open_slots);
}

uint8_t ChosenSlot(const DuelField& field) { return field.reply.U8(kSlotReplyByte); }

// Writes the byte that ChosenSlot reads, so a slot settled without a question looks to the next
// step like an answer.
void PresetChosenSlot(DuelField& field, uint8_t slot) { field.reply.SetU8(kSlotReplyByte, slot); }

// Returns true only when a question was asked and its answer is still to be moved by the caller.
// With 5 candidates and room for 2, the player must choose exactly 3. With no room all of them go
// to the surplus without a question, and with enough room nothing changes.
bool SetSurplusAside(DuelField& field, uint8_t player, CardSet candidates, int32_t room, CardSet& cards,
                     CardSet& surplus) {
  if (room >= std::ssize(candidates)) return false;
  if (room <= 0) {
    // The cards are erased before the merge, which empties candidates of all that it moves.
    for (DuelCard* card : candidates) cards.erase(card);
    surplus.merge(candidates);
    return false;
  }
  const int32_t too_many = static_cast<int32_t>(candidates.size()) - room;
  AskForCards(field, player, kTextSelectDestroy, Snapshot(candidates), {too_many, too_many}, false);
  return true;
}

void MoveChosenCards(const DuelField& field, CardSet& from, CardSet& to) {
  for (DuelCard* card : field.ChosenCards()) {
    from.erase(card);
    to.insert(card);
  }
}

}  // namespace vantor
