// Cards that the rules do not let stay: those of which only one may be on the field, and those that remove themselves.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/field/field.h"

namespace vantor {
namespace {

bool IsSuppressed(const DuelCard* card) { return card->TestStatus(CSTAT_DISABLED | CSTAT_FORBIDDEN); }

bool EnforcesUniqueness(const DuelCard* card) {
  return card->IsPosition(FACE_UP) && card->TestStatus(CSTAT_EFFECTS_IN_FORCE) && !IsSuppressed(card);
}

void QueueUniqueConflicts(DuelField& field, uint8_t player) {
  CardVector conflicts;
  for (DuelCard* card : Snapshot(field.unique_cards[player])) {
    // The walk runs over a copy, so a card taken out of the set in the meantime has to be passed
    // over.
    if (!field.unique_cards[player].contains(card) || !EnforcesUniqueness(card)) continue;
    const CardSet matches = card->CollectUniqueMatches(player);
    if (matches.size() > 1) {
      conflicts.push_back(card);
    } else {
      // Settles the mark set on arrival: 0 without a match, otherwise the field_id of the only
      // one.
      card->unique_conflict = matches.empty() ? 0 : (*matches.begin())->field_id;
    }
  }
  std::ranges::stable_sort(conflicts, {}, &DuelCard::field_id);
  for (DuelCard* card : conflicts) {
    field.QueueUniqueConflict(card, player);
    // A non-empty set holds CheckRuleViolations back until this batch is done.
    field.flow.unique_conflict_cards.insert(card);
  }
}

// In card order. A monster that has lost a battle is on its way out already.
CardVector SelfRemovalCandidates(const DuelField& field) {
  CardVector cards;
  cards.reserve(field.players.size() * (MONSTER_SLOT_COUNT + SPELL_SLOT_COUNT));
  for (const PlayerState& side : field.players) {
    for (DuelCard* card : side.Monsters()) {
      if (card->IsPosition(FACE_UP) && !card->TestStatus(CSTAT_BATTLE_DESTROYED)) cards.push_back(card);
    }
    for (DuelCard* card : side.Spells()) {
      if (card->IsPosition(FACE_UP)) cards.push_back(card);
    }
  }
  std::ranges::sort(cards, CardIdLess());
  return cards;
}

void CollectAffected(const CardVector& candidates, uint32_t code, CardSet& cards) {
  for (DuelCard* card : candidates) {
    if (card->GetAffectingEffect(code)) cards.insert(card);
  }
}

}  // namespace

// Enters the card for each side its rule covers, seen from its controller: controller 1 with both
// flags gives sides 1 and 0. Without a controller no side is entered.
void DuelField::AddUniqueCard(DuelCard* card) {
  for (const uint8_t side : Sides(card->current.controller, card->unique_own, card->unique_opponent)) {
    unique_cards[side].insert(card);
  }
  card->unique_conflict = 0;
}

// Works out the sides afresh, so controller and flags must still be those AddUniqueCard saw, or
// the entry stays behind.
void DuelField::RemoveUniqueCard(DuelCard* card) {
  for (const uint8_t side : Sides(card->current.controller, card->unique_own, card->unique_opponent)) {
    unique_cards[side].erase(card);
  }
}

// Looks both ways: first whether a card already there forbids this one, then whether this one's
// own rule would be broken. Returns the effect that objects, or null.
DuelEffect* DuelField::CheckUniqueOnField(DuelCard* card, uint8_t player, uint32_t location, DuelCard* ignored) {
  if (player >= PLAYER_NONE) return nullptr;
  for (DuelCard* other : Snapshot(unique_cards[player])) {
    // A card whose mark is 0 has no match on record and does not object.
    if (other == card || other == ignored || !EnforcesUniqueness(other) || other->unique_conflict == 0) continue;
    if (other->MatchesUniqueCode(card) && (location & other->unique_location)) return other->unique_effect;
  }
  if (card->unique_code == 0 || !(location & card->unique_location) || IsSuppressed(card)) return nullptr;
  CardSet matches = card->CollectUniqueMatches(player, ignored);
  // The card may not have arrived yet, so it is added by hand; the set keeps it from counting
  // twice. One match already there makes 2, which is a conflict.
  if (card->MatchesUniqueCode(card)) matches.insert(card);
  return matches.size() > 1 ? card->unique_effect : nullptr;
}

void DuelField::CheckRuleViolations() {
  const bool batch_under_way =
      !flow.unique_conflict_cards.empty() || !flow.rule_destroy_cards.empty() || !flow.rule_grave_cards.empty();
  // While an earlier batch is pending nothing new is collected, so the same cards are not queued
  // again.
  if (self_destroy_check_off || batch_under_way) return;
  for (const uint8_t player : TurnOrder()) QueueUniqueConflicts(*this, player);

  const CardVector candidates = SelfRemovalCandidates(*this);
  CollectAffected(candidates, EFC_SELF_DESTROY, flow.rule_destroy_cards);
  // The flag spares the effect lookup for every candidate when no such effect is in play.
  if (global_flags & GFLAG_SELF_TO_GRAVE) CollectAffected(candidates, EFC_SELF_TO_GRAVE, flow.rule_grave_cards);
  if (!flow.rule_destroy_cards.empty()) QueueRuleDestroy();
  if (!flow.rule_grave_cards.empty()) QueueRuleSendToGrave();
}

}  // namespace vantor
