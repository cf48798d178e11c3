// What may be done to a card, and what it may do: the questions asked before an operation touches it.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/summon_rules.h"

namespace vantor {
namespace {

// The outcome of a predicted move. `redirected` is also true when a redirect names the very place
// that was asked for, so comparing locations alone does not tell whether one took part.
struct Arrival {
  uint32_t location = 0;
  bool redirected = false;
};

// Where the card would really end up if it were sent to `location`.
Arrival PredictArrival(DuelCard* card, uint8_t location) {
  // The question borrows the card's own destination field, so the pending value is kept here and
  // put back before returning. Without that, merely asking would change where a move already under
  // way is heading.
  const CardDestination pending = card->destination;
  card->destination.location = location;
  const auto on_leaving = static_cast<uint16_t>(card->IsLocation(ZONE_ONFIELD) ? card->GetLeaveFieldDest() : 0);
  // The second redirect is asked about the new heading, not the original one. A card sent from the
  // field to the graveyard, with a leaving redirect to ZONE_REMOVED, is therefore asked what
  // happens on arriving in ZONE_REMOVED. An arriving redirect has the last word.
  const uint16_t heading = on_leaving != 0 ? on_leaving : location;
  const auto on_arriving = static_cast<uint16_t>(card->GetRedirectDestination(static_cast<uint8_t>(heading)));
  card->destination = pending;
  return {on_arriving != 0 ? on_arriving : heading, on_leaving != 0 || on_arriving != 0};
}

// A redirect back to the same location still counts as arriving, since only the final place is
// compared.
bool WouldArrive(DuelCard* card, uint8_t location) { return PredictArrival(card, location).location == location; }

// The printed type matters as well as the place: a pendulum card lying in the extra deck without
// an extra deck type is not held back by this and may still go to the hand or the main deck.
bool IsInItsExtraDeck(const DuelCard* card) {
  return card->IsLocation(ZONE_EXTRA) && card->HasPrintedType(CTYPE_EXTRA_DECK);
}

// Both the card and the player must be free to do it. The hand, extra deck and graveyard cost
// questions lean on this too, because a card may end up in a deck there.
bool MayReturnToADeck(DuelCard* card, uint8_t player) {
  return !card->GetAffectingEffect(EFC_CANNOT_GO_TO_DECK) && card->field().IsPlayerCanSendtoDeck(player, card);
}

bool IsReleasableWhereItIs(const DuelCard* card) {
  return !card->TestStatus(CSTAT_SUMMONING) && card->IsDestructable();
}

// Whether an effect that spares the card a number of times would do so once more.
bool SparesAgain(DuelCard* card, DuelEffect* protection, DuelEffect* effect, uint8_t player) {
  // A protection with a use limit of its own keeps its own tally, and its value is a plain yes or
  // no. Once used up, its value is not asked for.
  if (protection->HasProperty(EFP_COUNT_LIMITED)) {
    return !protection->IsUsedUp() && protection->EvaluateBool(effect, WHY_EFFECT, player);
  }
  const int32_t times = protection->EvaluateInt(effect, WHY_EFFECT, player);
  // Here the value is how many times the card is spared, set against a tally held on the card for
  // each protection's field id. With a value of 1, a tally of 0 spares the card (0 < 1) and a
  // tally of 1 no longer does. Asking does not raise the tally.
  return times != 0 && card->indestructible_counts[protection->field_id] < times;
}

}  // namespace

// ---- Disabling, destroying and releasing ----

bool DuelCard::IsCanBeDisabledByEffect(DuelEffect* effect, bool monster_effect) {
  // A disabled trap monster can still be disabled as a trap.
  if (TestStatus(CSTAT_DISABLED) && (monster_effect || !(GetType() & CTYPE_TRAP_MONSTER))) return false;
  return !GetAffectingEffect(EFC_CANNOT_BE_DISABLED) && IsSubjectToEffect(effect);
}

// An overlay material, or a card in the graveyard or banished, cannot be destroyed. Releasing
// relies on the same test through IsReleasableWhereItIs.
bool DuelCard::IsDestructable() const { return !overlay_holder && !IsLocation(ZONE_GRAVE | ZONE_REMOVED); }

bool DuelCard::IsEffectDestructable(DuelEffect* effect, uint8_t player) {
  // A null effect passes both tests here, leaving only the general and the counted protections
  // below to spare the card.
  if (!IsSubjectToEffect(effect) || GetIndestructableEffect(effect, player)) return false;
  const auto spares = [&](DuelEffect& protection) { return protection.EvaluateBool(effect, WHY_EFFECT, player); };
  const auto spares_again = [&](DuelEffect* protection) { return SparesAgain(this, protection, effect, player); };
  // The counted protections come last, so their values are asked only when no unconditional
  // protection has already answered.
  return !AskEffects(EFC_INDESTRUCTIBLE, WalkCalls::kValue, spares) &&
         !AskAnyOf(duel, CollectEffects(EFC_INDESTRUCTIBLE_COUNT), WalkCalls::kValue,
                   [&](DuelEffect& protection) { return spares_again(&protection); });
}

// Returns the protection itself, not just a yes or no. These values receive the player and this
// card, whereas the protections asked in IsEffectDestructable receive a reason and the player.
DuelEffect* DuelCard::GetIndestructableEffect(DuelEffect* effect, uint8_t player) {
  if (!effect) return nullptr;
  return AskAnyOf(duel, CollectEffects(EFC_INDESTRUCTIBLE_BY_EFFECT), WalkCalls::kValue,
                  [&](DuelEffect& protection) { return protection.EvaluateBool(effect, player, this); });
}

bool DuelCard::IsReleasable(uint8_t player, uint32_t reason) {
  // Spells and traps in the hand are ruled out here but not in IsReleasableForTribute, which
  // leaves such cards to the player's and the card's own effects.
  if (!IsReleasableWhereItIs(this) || (IsLocation(ZONE_HAND) && HasPrintedType(CTYPE_SPELL | CTYPE_TRAP))) return false;
  return field().IsPlayerCanRelease(player, this, reason) && !GetAffectingEffect(EFC_UNRELEASABLE_OTHERWISE);
}

// The limits run both ways: this card may refuse to be released for `summoned`, and `summoned` may
// refuse this card as a tribute. The second is asked only when `summoned` is not null.
bool DuelCard::IsReleasableForTribute(uint8_t player, DuelCard* summoned) {
  return IsReleasableWhereItIs(this) && field().IsPlayerCanRelease(player, this, WHY_SUMMON) &&
         !GetAffectingEffectWithTarget(EFC_UNRELEASABLE_FOR_SUMMON, summoned) &&
         !(summoned && summoned->GetAffectingEffectWithTarget(EFC_TRIBUTE_LIMIT, this));
}

bool DuelCard::IsReleasableByEffect(uint8_t player, DuelEffect* effect) {
  const auto protects = [&](DuelEffect* protection) { return protection->EvaluateBool(effect, player, this); };
  return !effect || std::ranges::none_of(CollectEffects(EFC_UNRELEASABLE_BY_EFFECT), protects);
}

// ---- Sending ----

bool DuelCard::IsAbleToRemove(uint8_t player, uint8_t position, uint32_t reason) {
  // A token may be banished face-up but not face-down; any face-down bit in `position` is enough
  // to refuse it.
  return field().IsPlayerCanRemove(player, this, reason) && !GetAffectingEffect(EFC_CANNOT_REMOVE) &&
         !(HasPrintedType(CTYPE_TOKEN) && (position & FACE_DOWN));
}

bool DuelCard::IsAbleToGrave(uint8_t player) {
  return !GetAffectingEffect(EFC_CANNOT_GO_TO_GRAVE) && field().IsPlayerCanSendtoGrave(player, this);
}

bool DuelCard::IsAbleToHand(uint8_t player) {
  if (TestStatus(CSTAT_TO_GRAVE_AFTER_CHAIN) || IsInItsExtraDeck(this)) return false;
  if (GetAffectingEffect(EFC_CANNOT_GO_TO_HAND)) return false;
  // Such a monster would go to the extra deck instead.
  if (HasPrintedType(CTYPE_EXTRA_DECK) && !MayReturnToADeck(this, player)) return false;
  return field().IsPlayerCanSendtoHand(player, this);
}

// `ignore_status` lifts only the check for a card bound for the graveyard after the chain. A card
// in its own extra deck is refused either way.
bool DuelCard::IsAbleToDeck(uint8_t player, bool ignore_status) {
  if (!ignore_status && TestStatus(CSTAT_TO_GRAVE_AFTER_CHAIN)) return false;
  return !IsInItsExtraDeck(this) && MayReturnToADeck(this, player);
}

bool DuelCard::IsAbleToExtra(uint8_t player) {
  return HasPrintedType(CTYPE_EXTRA_DECK | CTYPE_PENDULUM) && MayReturnToADeck(this, player);
}

bool DuelCard::IsAbleToRemoveAsCost(uint8_t player, uint8_t position) {
  if (IsLocation(ZONE_REMOVED) || GetAffectingEffect(EFC_NO_USE_AS_COST)) return false;
  if (!IsAbleToRemove(player, position, WHY_COST)) return false;
  // A redirect banishes face-up.
  const Arrival arrival = PredictArrival(this, ZONE_REMOVED);
  // A face-down banishment fails as soon as any redirect takes part, even one that leads to
  // ZONE_REMOVED; the same redirect is fine for a face-up cost.
  return arrival.location == ZONE_REMOVED && !(arrival.redirected && (position & FACE_DOWN));
}

bool DuelCard::IsAbleToGraveAsCost(uint8_t player) {
  if (HasPrintedType(CTYPE_TOKEN)) return false;
  // From the field, a pendulum card goes to the extra deck when it can.
  if (HasPrintedType(CTYPE_PENDULUM) && IsLocation(ZONE_ONFIELD) && MayReturnToADeck(this, player)) return false;
  // A cost must really be paid, so being allowed to go is not enough: if a redirect would banish
  // the card instead, WouldArrive is false and the card cannot be used.
  return !IsLocation(ZONE_GRAVE) && !GetAffectingEffect(EFC_NO_USE_AS_COST) &&
         !GetAffectingEffect(EFC_CANNOT_GO_TO_GRAVE_AS_COST) && IsAbleToGrave(player) && WouldArrive(this, ZONE_GRAVE);
}

bool DuelCard::IsAbleToHandAsCost(uint8_t player) {
  return !HasPrintedType(CTYPE_EXTRA_DECK | CTYPE_TOKEN) && !IsLocation(ZONE_HAND) &&
         !GetAffectingEffect(EFC_NO_USE_AS_COST) && IsAbleToHand(player) && WouldArrive(this, ZONE_HAND);
}

bool DuelCard::IsAbleToDeckAsCost(uint8_t player) {
  return !HasPrintedType(CTYPE_EXTRA_DECK | CTYPE_TOKEN) && !IsLocation(ZONE_DECK) &&
         !GetAffectingEffect(EFC_NO_USE_AS_COST) && IsAbleToDeck(player) && WouldArrive(this, ZONE_DECK);
}

bool DuelCard::IsAbleToExtraAsCost(uint8_t player) {
  // The move is checked as one to ZONE_DECK, so the rules of IsAbleToDeck apply, including its
  // refusal of a card bound for the graveyard after the chain.
  return HasPrintedType(CTYPE_EXTRA_DECK) && !IsLocation(ZONE_EXTRA) && !GetAffectingEffect(EFC_NO_USE_AS_COST) &&
         IsAbleToDeck(player) && WouldArrive(this, ZONE_DECK);
}

// ---- Attacking, positions and control ----

bool DuelCard::IsAttackable() {
  if (!IsPosition(FACE_UP_ATTACK) && !(IsPosition(FACE_UP_DEFENSE) && GetAffectingEffect(EFC_DEFENSE_KEEPS_ATTACK))) {
    return false;
  }
  // The battle skip is looked up for the turn player, not for this card's controller.
  return !TestStatus(CSTAT_FORBIDDEN) && !GetAffectingEffect(EFC_CANNOT_ATTACK) &&
         !GetAffectingEffect(EFC_ATTACK_NEGATED_MARK) &&
         !field().GetPlayerAffectingEffect(field().turn_player, EFC_SKIP_BATTLE);
}

bool DuelCard::IsChainAttackable(uint8_t player) {
  // Being able to attack is not yet being able to declare one: declaring has its own prohibition,
  // and the attack's costs must be payable by `player`.
  return IsAttackable() && !GetAffectingEffect(EFC_CANNOT_DECLARE_ATTACK) && CheckCostEffects(EFC_ATTACK_COST, player);
}

bool DuelCard::IsPositionChangeable(uint8_t player) {
  if (TestStatus(kPositionSettledThisTurn | CSTAT_FORBIDDEN) || attack_announce_count != 0) return false;
  // The same code can sit on the card or on the player, and either one blocks the change.
  return IsCanChangePosition() && !GetAffectingEffect(EFC_CANNOT_CHANGE_POSITION) &&
         !field().GetPlayerAffectingEffect(player, EFC_CANNOT_CHANGE_POSITION);
}

bool DuelCard::IsCanChangePosition() const { return !HasPrintedType(CTYPE_LINK); }

bool DuelCard::IsCanTurnSet(uint8_t player) {
  return !HasPrintedType(CTYPE_LINK | CTYPE_TOKEN) && !IsPosition(FACE_DOWN) &&
         !GetAffectingEffect(EFC_CANNOT_TURN_SET) && !field().GetPlayerAffectingEffect(player, EFC_CANNOT_TURN_SET);
}

bool DuelCard::IsAbleToChangeControler() { return !GetAffectingEffect(EFC_CANNOT_CHANGE_CONTROL); }

bool DuelCard::IsControlerCanBeChanged(bool ignore_zone, uint32_t zone) {
  const uint8_t side = current.controller;
  // Must come before `1 - side` is used below, which names the opponent only when `side` is 0 or
  // 1.
  if (side >= PLAYER_NONE || !IsLocation(ZONE_MONSTER)) return false;
  const auto has_room = [&](uint32_t location, uint32_t slots) {
    return field().GetLocationCount(this, 1 - side, location, side, ZONE_USE_CONTROL, slots) > 0;
  };
  // `ignore_zone` waives only the monster zone; the spell/trap zone of a trap monster is still
  // required below.
  if (!ignore_zone && !has_room(ZONE_MONSTER, zone)) return false;
  // Under the older rules a trap monster takes up a spell/trap zone as well.
  if (field().rule <= kExtraZoneRule && (GetType() & CTYPE_TRAP_MONSTER) && !has_room(ZONE_SPELL, ZMASK_ANY_SLOT)) {
    return false;
  }
  return IsAbleToChangeControler();
}

// ---- Being chosen ----

bool DuelCard::IsCanBeBattleTarget(DuelCard* attacker) {
  // Both sides are asked, the target for its protection and the attacker for its restrictions, so
  // `attacker` must not be null.
  return !GetAffectingEffectWithTarget(EFC_CANNOT_BE_BATTLE_TARGET, attacker) &&
         !attacker->GetAffectingEffectWithTarget(EFC_CANNOT_SELECT_BATTLE_TARGET, this) &&
         !GetAffectingEffectWithTarget(EFC_IGNORED_AS_BATTLE_TARGET, attacker);
}

bool DuelCard::IsCanBeEffectTarget(DuelEffect* effect, uint8_t player) {
  if (TestStatus(CSTAT_SUMMONING | CSTAT_BATTLE_DESTROYED) || IsLocation(ZONE_DECK | ZONE_HAND | ZONE_EXTRA)) {
    return false;
  }
  const auto shields = [&](DuelEffect& shield) { return shield.EvaluateIntForEffect(effect, player) != 0; };
  if (AskEffects(EFC_CANNOT_BE_EFFECT_TARGET, WalkCalls::kValue, shields)) return false;
  DuelCard* handler = effect ? effect->GetHandler() : nullptr;
  const auto forbids = [&](DuelEffect* limit) { return limit->EvaluateIntForEffect(effect, this) != 0; };
  // Without an effect there is no handler to restrict the choice, and only the card's own shields
  // have been asked.
  return !handler || std::ranges::none_of(handler->CollectEffects(EFC_CANNOT_SELECT_EFFECT_TARGET), forbids);
}

bool DuelCard::IsCanOverlay(uint8_t player) {
  if (HasPrintedType(CTYPE_TOKEN) || (!IsLocation(ZONE_ONFIELD) && TestStatus(CSTAT_FORBIDDEN))) return false;
  // Attaching a card the opponent controls takes it from them, so it must be able to change
  // control. For player 0 that concerns only cards controlled by player 1.
  return current.controller != 1 - player || IsAbleToChangeControler();
}

}  // namespace vantor
