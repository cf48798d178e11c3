// The only way a card enters, leaves or moves between zones and piles. Four things are kept in step: the slots and
// piles, each card's own idea of its place, the used-zone masks, and the registration of the card's field effects.
#include <algorithm>
#include <vector>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// The monster row uses the bits from 0 up and the spell row the same bits moved up by
// ZMASK_SPELL_SHIFT, so one mask holds both. Monster slot 2 gives 1u << 2, which is 4. Whatever is
// not ZONE_SPELL is treated as the monster row, so callers must pass one of the two zones.
uint32_t ZoneBit(uint32_t location, uint32_t slot) {
  return 1u << (location == ZONE_SPELL ? slot + ZMASK_SPELL_SHIFT : slot);
}

bool IsZone(uint32_t location) { return location == ZONE_MONSTER || location == ZONE_SPELL; }

// Copies the current place, so it has to run before TakeSlot overwrites that place or RemoveCard
// clears it. LeaveSlot may come first, since it leaves the card itself unchanged.
void RememberPlace(DuelCard* card) {
  card->previous.controller = card->current.controller;
  card->previous.location = card->current.location;
  card->previous.sequence = card->Sequence();
  card->previous.position = card->current.position;
  card->previous.in_pendulum_zone = card->current.in_pendulum_zone;
}

// Empties the slot in which the card stands.
void LeaveSlot(DuelField& field, const DuelCard* card) {
  const CardSnapshot& place = card->current;
  PlayerState& side = field.players[place.controller];
  (*side.Cards(place.location))[card->Sequence()] = nullptr;
  // Slot and mask bit go together: a bit left behind would make CheckLocation refuse an empty
  // slot.
  side.used_zones &= ~ZoneBit(place.location, card->Sequence());
}

// Gives the card a slot of the location it is already in.
void TakeSlot(DuelField& field, DuelCard* card, uint8_t player, uint8_t slot) {
  // The slot is overwritten without a look at what it holds, so callers check it or empty it
  // beforehand.
  PlayerState& side = field.players[player];
  (*side.Cards(card->current.location))[slot] = card;
  side.used_zones |= ZoneBit(card->current.location, slot);
  card->current.controller = player;
  card->SetSequence(slot);
}

// Needs the card's new controller and location to be in place already. When no effect objects, the
// mark stays as it was.
void MarkUniqueConflict(DuelField& field, DuelCard* card) {
  if (field.CheckUniqueOnField(card, card->current.controller, card->current.location)) {
    card->unique_conflict = DuelCard::kUniqueUnsettled;
  }
}

// A new field_id makes the card count as newly arrived on that side, while real_field_id is kept;
// AddCard renews both.
void ArriveOnOtherSide(DuelField& field, DuelCard* card) {
  card->field_id = field.NewFieldId();
  MarkUniqueConflict(field, card);
}

// An extra-deck monster cannot be in the deck or the hand.
uint8_t RedirectExtraDeckMonster(DuelCard* card, uint8_t location) {
  if (!(location & (ZONE_DECK | ZONE_HAND)) || !card->HasPrintedType(CTYPE_EXTRA_DECK)) return location;
  // PutInExtraDeck reads this position, so even a pendulum card sent back this way lands in the
  // face-down part.
  card->destination.position = FACE_DOWN_DEFENSE;
  return ZONE_EXTRA;
}

// A pendulum monster goes from the field to the extra deck instead of the graveyard, unless it never really arrived.
uint8_t RedirectPendulumMonster(DuelCard* card, uint8_t player, uint8_t location) {
  // Must be asked while the card still stands in its old place, which is why MoveCard calls it
  // before RemoveCard.
  if (location != ZONE_GRAVE || !card->HasPrintedType(CTYPE_PENDULUM) || !card->IsAbleToExtra(player)) return location;
  const bool was_on_field = (card->IsLocation(ZONE_MONSTER) && !card->TestStatus(CSTAT_SUMMON_NEGATED)) ||
                            (card->IsLocation(ZONE_SPELL) && !card->TestStatus(CSTAT_ACTIVATION_NEGATED));
  if (!was_on_field) return location;
  // The face-up position makes PutInExtraDeck append the card and count it among the face-up ones.
  card->destination.position = FACE_UP_DEFENSE;
  return ZONE_EXTRA;
}

// Only ever raises the flag. With shuffle_check_off set, a flag raised earlier still stands.
void MarkForReshuffle(const DuelField& field, bool& pending) {
  if (!field.shuffle_check_off) pending = true;
}

void PutOnTop(DuelField& field, uint8_t player, uint8_t location, DuelCard* card) {
  field.InsertIntoPile(player, location, field.players[player].Cards(location)->size(), card);
}

// Any value besides SEQ_DECK_TOP and SEQ_DECK_BOTTOM means the card is to be shuffled in. Such a
// card waits on top under DOPT_DECK_APPEND and at the bottom, index 0, otherwise.
void PutInDeck(DuelField& field, uint8_t player, DuelCard* card, uint8_t where) {
  const bool shuffled_in = where != SEQ_DECK_TOP && where != SEQ_DECK_BOTTOM;
  if (shuffled_in) MarkForReshuffle(field, field.deck_reshuffle_pending[player]);
  if (where == SEQ_DECK_TOP || (shuffled_in && (field.options & DOPT_DECK_APPEND))) {
    return PutOnTop(field, player, ZONE_DECK, card);
  }
  field.InsertIntoPile(player, ZONE_DECK, 0, card);
}

void PutInHand(DuelField& field, uint8_t player, DuelCard* card) {
  PutOnTop(field, player, ZONE_HAND, card);
  card->destination.position = card->GetAffectingEffect(EFC_REVEALED_IN_HAND) ? FACE_UP : FACE_DOWN;
  // Drawing alone does not ask for a shuffle of the hand; a card that arrives in another way does.
  if (!(card->current.reason & WHY_DRAW)) MarkForReshuffle(field, field.hand_reshuffle_pending[player]);
}

void PutInExtraDeck(DuelField& field, uint8_t player, DuelCard* card) {
  PlayerState& side = field.players[player];
  const bool face_up = card->HasPrintedType(CTYPE_PENDULUM) && (card->destination.position & FACE_UP);
  // Keeps the face-up cards together at the end. With 10 cards, 3 of them face up, a face-down
  // card goes in at index 7 and a face-up one at index 10, after which the count becomes 4.
  const size_t place = face_up ? side.extra.size() : side.FaceDownExtraCount();
  field.InsertIntoPile(player, ZONE_EXTRA, place, card);
  if (face_up) ++side.extra_faceup_count;
}

void MoveToSlot(DuelField& field, uint8_t player, DuelCard* card, uint8_t slot) {
  // Taken before anything changes, because the message needs the old place and TakeSlot overwrites
  // it. The location stays the same, so the card's field effects are not registered anew.
  const PackedLocation from = card->GetPackedLocation();
  RememberPlace(card);
  LeaveSlot(field, card);
  TakeSlot(field, card, player, slot);
  // A change of sides is reported by the operation that asked for it.
  if (from.controller != player) return ArriveOnOtherSide(field, card);
  field.WriteMove(card, from, card->current.reason);
}

// `where` matters only for the deck; in the other piles the card goes to the top.
void MoveWithinPile(DuelField& field, DuelCard* card, uint8_t where) {
  const PackedLocation from = card->GetPackedLocation();
  field.TakeOutOfPile(from.controller, from.location, card);
  if (from.location == ZONE_DECK) {
    PutInDeck(field, from.controller, card, where);
    card->previous.controller = from.controller;
  } else {
    PutOnTop(field, from.controller, from.location, card);
  }
  field.WriteMove(card, from, card->current.reason);
}

// False when the card has to leave its location and enter it anew.
bool MoveWithinLocation(DuelField& field, uint8_t player, DuelCard* card, uint8_t sequence) {
  const CardSnapshot& place = card->current;
  switch (place.location) {
    case ZONE_MONSTER:
    case ZONE_SPELL: MoveToSlot(field, player, card, sequence); return true;
    // Within one hand there is nothing to do and nothing to report. The other player's hand is a
    // real move.
    case ZONE_HAND: return place.controller == player;
    case ZONE_DECK:
      // Another player's deck has to be entered through RemoveCard and AddCard, which also change
      // the controller.
      if (place.controller != player) return false;
      break;
    case ZONE_GRAVE:
    case ZONE_REMOVED:
      // A card already on top stays there, and no move is written. The card is in this pile, so
      // back() has an element to return.
      if (field.players[place.controller].Cards(place.location)->back() == card) return true;
      break;
    case ZONE_EXTRA: break;
    default: return false;
  }
  MoveWithinPile(field, card, sequence);
  return true;
}

}  // namespace

// From kExtraZoneRule on, the pendulum zones are the two outermost main spell slots, so an
// ordinary spell can stand there too. Any side but 0 counts as the right one; callers check for at
// most 1 first.
uint8_t DuelField::PendulumSlot(uint32_t side) const {
  if (rule < kExtraZoneRule) return side == 0 ? SEQ_OLD_PENDULUM_LEFT : SEQ_OLD_PENDULUM_RIGHT;
  return side == 0 ? 0 : MAIN_SLOT_COUNT - 1;
}

// Answers for a slot whether it exists and is neither used nor disabled. Piles have no such limit,
// so every other location gives true.
bool DuelField::CheckLocation(uint8_t player, uint32_t location, uint32_t sequence) const {
  const auto is_free = [this](int side, uint32_t zone, uint32_t slot) {
    return (players[side].BlockedZones() & ZoneBit(zone, slot)) == 0;
  };
  switch (location) {
    case ZONE_MONSTER: {
      if (sequence >= MONSTER_SLOT_COUNT || !is_free(player, ZONE_MONSTER, sequence)) return false;
      // The extra monster zones are shared, and one player's left is the other's right.
      const uint32_t facing = SEQ_EXTRA_MONSTER_LEFT + SEQ_EXTRA_MONSTER_RIGHT - sequence;
      // `facing` means something only for the two extra slots, where the sum minus one gives the
      // other. A main slot is accepted before it is used.
      return sequence < MAIN_SLOT_COUNT || is_free(1 - player, ZONE_MONSTER, facing);
    }
    case ZONE_SPELL: return sequence < SPELL_SLOT_COUNT && is_free(player, ZONE_SPELL, sequence);
    case ZONE_FIELD_SPELL: return sequence == 0 && is_free(player, ZONE_SPELL, SEQ_FIELD_SPELL);
    case ZONE_PENDULUM: return sequence <= 1 && is_free(player, ZONE_SPELL, PendulumSlot(sequence));
    default: return true;
  }
}

DuelCard* DuelField::GetFieldCard(uint8_t player, uint32_t location, uint32_t sequence) {
  if (player >= PLAYER_NONE) return nullptr;
  PlayerState& side = players[player];
  if (location == ZONE_FIELD_SPELL) return sequence == 0 ? side.spell_slots[SEQ_FIELD_SPELL] : nullptr;
  if (location == ZONE_PENDULUM) {
    DuelCard* card = sequence <= 1 ? side.spell_slots[PendulumSlot(sequence)] : nullptr;
    // The slot alone does not tell a pendulum card from a spell that shares it, so the card's own
    // flag decides.
    return card && card->current.in_pendulum_zone ? card : nullptr;
  }
  const CardVector* cards = side.Cards(location);
  // An unknown location, an index past the end and an empty slot all give null.
  return cards && sequence < cards->size() ? (*cards)[sequence] : nullptr;
}

void DuelField::AddCard(uint8_t player, DuelCard* card, uint8_t location, uint8_t sequence, bool pendulum_zone) {
  // A card that still has a place is refused without notice, so RemoveCard has to come first. The
  // check is on the location asked for, before any redirection.
  if (player >= PLAYER_NONE || card->current.location != 0 || !CheckLocation(player, location, sequence)) return;
  location = RedirectExtraDeckMonster(card, location);
  // Set before the card is put anywhere, because TakeSlot reads the location from the card.
  card->current.controller = player;
  card->current.location = location;
  switch (location) {
    case ZONE_DECK:
      PutInDeck(*this, player, card, sequence);
      card->destination.position = FACE_DOWN;
      break;
    case ZONE_HAND: PutInHand(*this, player, card); break;
    case ZONE_MONSTER:
    case ZONE_SPELL: TakeSlot(*this, card, player, sequence); break;
    case ZONE_GRAVE: PutOnTop(*this, player, ZONE_GRAVE, card); break;
    case ZONE_REMOVED: PutOnTop(*this, player, ZONE_REMOVED, card); break;
    case ZONE_EXTRA: PutInExtraDeck(*this, player, card); break;
    default: break;
  }
  card->current.in_pendulum_zone = pendulum_zone;
  // Waits until slot or pile, controller, location and pendulum flag are all set, so the effects
  // are registered for the finished place.
  card->RegisterFieldEffects();
  card->field_id = card->real_field_id = NewFieldId();
  MarkUniqueConflict(*this, card);
  card->turn_id = turn_count;
}

void DuelField::RemoveCard(DuelCard* card) {
  CardSnapshot& place = card->current;
  // A card without a place is left alone, so removing it twice does no harm.
  if (place.controller >= PLAYER_NONE || place.location == 0) return;
  PlayerState& side = players[place.controller];
  if (IsZone(place.location)) {
    LeaveSlot(*this, card);
  } else if (side.Cards(place.location)) {
    TakeOutOfPile(place.controller, place.location, card);
  }
  if (place.location == ZONE_DECK) MarkForReshuffle(*this, deck_reshuffle_pending[place.controller]);
  if (place.location == ZONE_HAND) card->SetStatus(CSTAT_JUST_ADDED_TO_HAND, false);
  // Mirrors the count made in PutInExtraDeck, and does not let it fall below 0.
  if (place.location == ZONE_EXTRA && card->HasPrintedType(CTYPE_PENDULUM) && card->IsPosition(FACE_UP)) {
    side.extra_faceup_count = std::max(side.extra_faceup_count - 1, 0);
  }
  // From here the order matters: effects are unregistered and the place remembered while `place`,
  // a reference to the card's own record, still holds it. The zero location afterwards is what
  // lets AddCard accept the card again.
  card->UnregisterFieldEffects();
  RememberPlace(card);
  place.controller = PLAYER_NONE;
  place.location = 0;
  card->SetSequence(0);
}

void DuelField::MoveCard(uint8_t player, DuelCard* card, uint8_t location, uint8_t sequence, bool pendulum_zone) {
  // Checked before the card is touched, so a refused move leaves it where it was.
  if (player >= PLAYER_NONE || !CheckLocation(player, location, sequence)) return;
  location = RedirectExtraDeckMonster(card, location);
  if (card->current.location != 0) {
    // Going between an ordinary spell slot and a pendulum zone is a change of location, so the
    // card leaves and enters anew.
    const bool same_location = card->current.location == location && card->current.in_pendulum_zone == pendulum_zone;
    if (same_location && MoveWithinLocation(*this, player, card, sequence)) return;
    location = RedirectPendulumMonster(card, player, location);
    RemoveCard(card);
  }
  AddCard(player, card, location, sequence, pendulum_zone);
}

// Each card goes to the other's side and row, to the slot named for it, which need not be the one
// the other vacates.
void DuelField::SwapCardPlaces(DuelCard* a, DuelCard* b, uint8_t sequence_for_b, uint8_t sequence_for_a) {
  if (!IsZone(a->current.location) || !IsZone(b->current.location)) return;
  const PackedLocation from_a = a->GetPackedLocation();
  const PackedLocation from_b = b->GetPackedLocation();
  // A slot the other card is about to vacate is still marked as used, so CheckLocation is asked
  // only for a different one.
  const bool b_takes_a_slot = sequence_for_b == from_a.sequence;
  const bool a_takes_b_slot = sequence_for_a == from_b.sequence;
  if (!b_takes_a_slot && !CheckLocation(from_a.controller, from_a.location, sequence_for_b)) return;
  if (!a_takes_b_slot && !CheckLocation(from_b.controller, from_b.location, sequence_for_a)) return;
  // In a shared row this refuses a swap that leaves a card in place or sends both to one slot.
  // With a in 1 and b in 3, sequence_for_b 3 would not move b.
  if (from_a.controller == from_b.controller && from_a.location == from_b.location &&
      (sequence_for_b == from_b.sequence || sequence_for_a == from_a.sequence || sequence_for_a == sequence_for_b)) {
    return;
  }

  if (from_a.location == from_b.location) {
    // Both slots are emptied before either is taken. Had a, from slot 1, already taken b's slot 3,
    // emptying b's slot would wipe a out again.
    for (DuelCard* card : {a, b}) {
      RememberPlace(card);
      LeaveSlot(*this, card);
    }
    TakeSlot(*this, a, from_b.controller, sequence_for_a);
    TakeSlot(*this, b, from_a.controller, sequence_for_b);
    if (from_a.controller != from_b.controller) {
      for (DuelCard* card : {a, b}) ArriveOnOtherSide(*this, card);
    }
  } else {
    // The rows differ, so both cards leave completely and their field effects are registered for
    // the new location.
    for (DuelCard* card : {a, b}) RemoveCard(card);
    AddCard(from_b.controller, a, from_b.location, sequence_for_a);
    AddCard(from_a.controller, b, from_a.location, sequence_for_b);
  }

  if (b_takes_a_slot && a_takes_b_slot) {
    duel.Write(DMSG_CARDS_SWAPPED).U32(a->profile.code).Location(from_a).U32(b->profile.code).Location(from_b);
    return;
  }
  // The card that vacates the other's new slot is reported first.
  if (b_takes_a_slot) WriteMove(a, from_a, 0);
  WriteMove(b, from_b, 0);
  if (!b_takes_a_slot) WriteMove(a, from_a, 0);
}

// Each takes the other's present slot, so no slot check is needed and one swap message reports
// both.
void DuelField::SwapSequence(DuelCard* a, DuelCard* b) { SwapCardPlaces(a, b, a->Sequence(), b->Sequence()); }

void DuelField::GrantControl(DuelCard* card, uint8_t player, uint16_t reset_phase, uint8_t reset_count) {
  constexpr uint32_t kEndsWithTheMonster = RSTF_KIND_EVENT | RSTF_TO_PILE | RSTF_OVERLAY | RSTF_FIELD_MOVE;
  // control_lock_present spares the effect lookup while no lock is about.
  if (control_lock_present && card->GetAffectingEffect(EFC_CONTROL_LOCK)) return;
  if (card->ResolveControler().player == player) return;
  DuelCard* granter = reason_effect ? reason_effect->GetHandler() : nullptr;
  DuelEffect* control =
      duel.CreateOwnCardEffect(granter ? granter : card, EFC_SET_CONTROL, EFP_UNDISABLEABLE, kEndsWithTheMonster);
  // The effect is created for the granter but sits on the monster whose control changes.
  control->handler = card;
  control->SetValue(player);
  // A count of 0 sets no phase limit; the effect then lasts until one of the events in
  // kEndsWithTheMonster.
  if (reset_count != 0) {
    control->reset_flags |= RSTF_AT_PHASE | RSTF_EVERY_TURN | reset_phase;
    control->reset_count = reset_count;
  }
  card->RegisterEffect(control);
  card->current.controller = player;
}

}  // namespace vantor
