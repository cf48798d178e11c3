// How many slots a player can use, and which: used and disabled zones, the shared extra monster zones, and the effects
// that limit or forbid zones.
#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"

namespace vantor {
namespace {

// From this rule on, most monsters from the extra deck may again use any main zone.
constexpr int32_t kFreeExtraSummonRule = 5;

// Slot numbers double as bit positions in the zone masks, so each extra monster zone is the single
// bit at its slot number.
constexpr uint32_t kLeftExtraZone = 1u << SEQ_EXTRA_MONSTER_LEFT;
constexpr uint32_t kRightExtraZone = 1u << SEQ_EXTRA_MONSTER_RIGHT;

// Of the five main slots of a row.
int32_t CountMainSlots(uint32_t slots) { return std::popcount(slots & ZMASK_MAIN_MONSTER); }

// Starts from the number of zones that exist and keeps the smallest value named by an effect on
// the player. Limits therefore do not add up: from 5, effects that answer 3 and 2 give 2, and an
// effect that answers 7 changes nothing.
int32_t LowerLimit(DuelField& field, uint32_t code, int32_t limit, uint8_t player, uint8_t user, uint32_t use) {
  // Without a user there is nobody to ask the effects about, so the limit stays as it was passed
  // in.
  if (user >= PLAYER_NONE) return limit;
  VisitPlayerEffects(field, player, code, WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
    const std::optional<int32_t> lower = effect.TryEvaluateInt(player, user, use);
    // A value that fails is passed over, and counts() is reached only once there is a value to
    // count.
    if (lower && counts()) limit = std::min(limit, *lower);
    return false;
  });
  // Far enough from the smallest integer for the callers to subtract from it and to negate it.
  return std::max<int32_t>(limit, INT16_MIN);
}

// Whether a card in that empty extra monster zone would be joined by links to the monster in the other one.
bool WouldLinkExtraZones(DuelField& field, DuelCard* card, uint8_t player, uint8_t slot) {
  // A reference to the live state, not a copy. The link test reads the board, so the card is put
  // into the slot for a moment and taken out again below. An early return in between would leave
  // it registered in a zone it does not hold.
  CardSnapshot& place = card->current;
  // Kept apart and written back last, so that neither call of SetSequence can leave a changed pile
  // number behind.
  const PileNumber pile_number = card->pile_number;
  // Braces evaluate from left to right: each exchange records the old value while it writes the
  // new one, and the old sequence is read before SetSequence replaces it.
  const PackedLocation real_place{std::exchange(place.controller, player), std::exchange(place.location, ZONE_MONSTER),
                                  card->Sequence()};
  card->SetSequence(slot);
  field.players[player].monster_slots[slot] = card;
  const bool linked = field.IsExtraZoneLinked(player);
  // The slot goes back to null, not to an earlier content, which is why the caller has to pass an
  // empty one.
  field.players[player].monster_slots[slot] = nullptr;
  place.controller = real_place.controller;
  place.location = real_place.location;
  card->SetSequence(real_place.sequence);
  card->pile_number = pile_number;
  return linked;
}

// A player may use one extra monster zone, and the second only by joining the two.
uint32_t BlockedExtraZones(DuelField& field, DuelCard* card, uint8_t player) {
  const CardVector& slots = field.players[player].monster_slots;
  const bool holds_one = slots[SEQ_EXTRA_MONSTER_LEFT] || slots[SEQ_EXTRA_MONSTER_RIGHT];
  // Both zones start as blocked and are opened one by one, so a zone that fails CheckLocation
  // stays blocked without further handling.
  uint32_t blocked = kLeftExtraZone | kRightExtraZone;
  for (const uint8_t slot : {SEQ_EXTRA_MONSTER_LEFT, SEQ_EXTRA_MONSTER_RIGHT}) {
    if (!field.CheckLocation(player, ZONE_MONSTER, slot)) continue;
    // With neither zone held, each available one is open. With one held, the other opens only for
    // a card that completes the link; without a card it stays blocked.
    if (!holds_one || (card && WouldLinkExtraZones(field, card, player, slot))) blocked &= ~(1u << slot);
  }
  return blocked;
}

}  // namespace

int32_t DuelField::GetMZoneLimitLeft(uint8_t player, uint8_t user, uint32_t use) {
  // The starting limit and the used zones must be counted over the same mask. Extra monster zones
  // enter both only from kExtraZoneRule on.
  const uint32_t counted = rule >= kExtraZoneRule ? ZMASK_MONSTER : ZMASK_MAIN_MONSTER;
  const int32_t used = std::popcount(players[player].used_zones & counted);
  // Can be negative, as a limit may arrive when more zones are already in use: a limit of 2 with
  // three used zones leaves -1.
  return LowerLimit(*this, EFC_MONSTER_ZONE_LIMIT, std::popcount(counted), player, user, use) - used;
}

int32_t DuelField::GetSZoneLimitLeft(uint8_t player, uint8_t user, uint32_t use) {
  // Monster and spell zones share the used_zones mask; the spell mask already sits at the spell
  // bits, so nothing has to be shifted for a count.
  const int32_t used = std::popcount(players[player].used_zones & ZMASK_MAIN_SPELL);
  return LowerLimit(*this, EFC_SPELL_ZONE_LIMIT, MAIN_SLOT_COUNT, player, user, use) - used;
}

std::optional<uint32_t> DuelField::GetAllowedSlots(AskedValues& asked, DuelEffect* restriction, DuelCard* card,
                                                   uint8_t player, uint8_t user, uint32_t use) {
  // An effect that targets players is asked without arguments; any other is told which card is
  // placed, on whose side, by whom and for what use.
  const auto ask = [&] {
    return restriction->HasProperty(EFP_TARGETS_PLAYERS) ? restriction->TryEvaluateInt()
                                                         : restriction->TryEvaluateInt(card, player, user, use);
  };
  // Flattens two layers into one: no answer from Ask and an answer without a value both end as
  // nullopt.
  const std::optional<int32_t> zones = asked.Ask(*restriction, ask).value_or(std::nullopt);
  if (!zones) return std::nullopt;
  // Unsigned before the shift below, which then fills with zeros. A negative int32_t would shift
  // ones in from the top and allow zones that the effect did not name.
  const auto slots = static_cast<uint32_t>(*zones);
  // The value is written from the side of the effect's handler, with the opponent's zones in the
  // upper bits. For the other player those bits are moved down to where that player's own zones
  // are expected.
  return restriction->GetHandlerPlayer() == player ? slots : slots >> ZMASK_OPPONENT_SHIFT;
}

// A restriction whose value is silenced forbids nothing: what its failed call returns, no zone at all, is no answer of
// its card's, and would leave the player no zone for as long as the restriction lasts.
void DuelField::ApplyZoneRestrictions(uint8_t player, uint8_t user, uint32_t use, DuelCard* card, uint32_t& blocked) {
  EffectList restrictions;
  // The zones belong to player, but the restrictions asked are those on user, who places the card.
  // With no user, only the card's own restrictions count.
  if (user < PLAYER_NONE) FilterPlayerEffects(user, EFC_ZONE_RESTRICTION, restrictions);
  if (card) card->CollectEffects(EFC_ZONE_RESTRICTION, restrictions);
  if (restrictions.empty()) return;
  AskedValues asked(duel);
  for (DuelEffect* effect : restrictions) {
    if (effect->IsUsedUp()) continue;
    // Restrictions add to what is blocked, so only zones that all of them allow remain: 0b00011
    // and 0b00110 together leave 0b00010.
    if (const auto allowed = GetAllowedSlots(asked, effect, card, player, user, use))
      blocked |= ~*allowed & ZMASK_MONSTER;
  }
  asked.Charge();
}

uint32_t DuelField::GetExtraSummonZones(uint8_t player, DuelCard* card) {
  if (rule < kExtraZoneRule) return ZMASK_MAIN_MONSTER;
  // Face-up pendulum monsters are left out here and, like a null card, fall through to the linked
  // zones and the extra monster zones.
  if (rule >= kFreeExtraSummonRule && card && card->HasPrintedType(CTYPE_FUSION | CTYPE_SYNCHRO | CTYPE_XYZ) &&
      (card->IsPosition(FACE_DOWN) || !card->HasPrintedType(CTYPE_PENDULUM))) {
    return ZMASK_MONSTER;
  }
  return GetLinkedZone(player) | ZMASK_EXTRA_MONSTER;
}

CardSet DuelField::GetZoneFreeingCards(DuelCard* card, uint8_t player) {
  const uint32_t reachable = GetExtraSummonZones(player, card);
  // Starts at zero and not at BlockedZones, because occupied zones are the very ones looked for.
  // Only zones the card could not use even when empty are taken out.
  uint32_t forbidden = 0;
  ApplyZoneRestrictions(player, player, ZONE_USE_PLACE, card, forbidden);
  CardSet cards;
  CollectZoneCards(cards, player, ZONE_MONSTER, reachable & ~forbidden);
  return cards;
}

int32_t DuelField::CountFreeZonesFromExtra(DuelCard* card, uint8_t player, uint8_t user, uint32_t zone,
                                           uint32_t* blocked) {
  // All reasons against a zone are gathered in one mask by OR, so a zone blocked twice still
  // counts once.
  uint32_t taken = players[player].BlockedZones();
  ApplyZoneRestrictions(player, user, ZONE_USE_PLACE, card, taken);
  taken |= BlockedExtraZones(*this, card, player);
  // A zone has to be both reachable from the extra deck and part of the zones asked about; the
  // complement blocks all others. With two linked main zones and both extra zones open, the count
  // is 2 + 1 = 3.
  taken |= ~(GetExtraSummonZones(player, card) & zone);
  if (blocked) *blocked = taken & ZMASK_MONSTER;
  // Two free extra monster zones count as one.
  return CountMainSlots(~taken) + ((~taken & ZMASK_EXTRA_MONSTER) != 0);
}

int32_t DuelField::CountFreeZonesInMask(DuelCard* card, uint8_t player, uint32_t location, uint8_t user, uint32_t use,
                                        uint32_t zone, uint32_t* blocked) {
  // Other locations have no slots to count here; the caller's blocked mask is then left untouched.
  if (location != ZONE_MONSTER && location != ZONE_SPELL) return 0;
  uint32_t taken = players[player].BlockedZones();
  if (location == ZONE_SPELL) {
    // Brings the spell zones down to the lowest bits, so that zone, the main mask and the reported
    // mask read the same for both locations.
    taken >>= ZMASK_SPELL_SHIFT;
  } else if (use & ZONE_USE_PLACE) {
    // Zone restrictions matter only when a card is to be placed in a monster zone; other uses skip
    // them.
    ApplyZoneRestrictions(player, user, use, card, taken);
  }
  taken = (taken | ~zone) & ZMASK_MAIN_MONSTER;
  // This count covers main zones only, so the extra monster zones are reported as blocked to match
  // it.
  if (blocked) *blocked = location == ZONE_MONSTER ? taken | ZMASK_EXTRA_MONSTER : taken;
  return CountMainSlots(~taken);
}

int32_t DuelField::CountFreeZones(DuelCard* card, uint8_t player, uint32_t location, uint8_t user, uint32_t use,
                                  uint32_t zone, uint32_t* blocked) {
  // Free slots and the remaining limit are separate bounds, and the tighter one decides: three
  // free zones, a limit of 3 and two in use leave min(3, 3 - 2) = 1.
  const int32_t free_zones = CountFreeZonesInMask(card, player, location, user, use, zone, blocked);
  return std::min(free_zones, location == ZONE_MONSTER ? GetMZoneLimitLeft(player, user, use)
                                                       : GetSZoneLimitLeft(player, user, use));
}

int32_t DuelField::GetUsableMZoneCount(DuelCard* card, uint8_t player, uint8_t user, uint32_t zone, uint32_t* blocked) {
  if (!card) {
    temp_card->current.location = ZONE_EXTRA;
    const int32_t count = GetUsableMZoneCount(temp_card, player, user, zone, blocked);
    temp_card->current.location = 0;
    return count;
  }
  if (rule >= kExtraZoneRule) return CountFreeZonesFromExtra(card, player, user, zone, blocked);
  return CountFreeZonesInMask(card, player, ZONE_MONSTER, user, ZONE_USE_PLACE, zone, blocked);
}

int32_t DuelField::GetLocationCountFromEx(DuelCard* card, uint8_t player, uint8_t user, uint32_t zone,
                                          uint32_t* blocked) {
  const int32_t free_zones = GetUsableMZoneCount(card, player, user, zone, blocked);
  // GetUsableMZoneCount knows only which zones are open; the limits set by effects are applied
  // here.
  return std::min(free_zones, GetMZoneLimitLeft(player, user, ZONE_USE_PLACE));
}

int32_t DuelField::GetLocationCount(DuelCard* card, uint8_t player, uint32_t location, uint8_t user, uint32_t use,
                                    uint32_t zone, uint32_t* blocked) {
  // A card from the extra deck follows its own zone rules, and is always counted as being placed:
  // use is not passed on.
  if (card && location == ZONE_MONSTER && card->current.location == ZONE_EXTRA) {
    return GetLocationCountFromEx(card, player, user, zone, blocked);
  }
  return CountFreeZones(card, player, location, user, use, zone, blocked);
}

int32_t DuelField::CountFreeMonsterZones(DuelCard* card, uint8_t player, uint32_t zone, uint32_t* blocked) {
  // Leaves the limits of GetMZoneLimitLeft out, unlike GetLocationCount. The card is read at once,
  // so it must not be null.
  if (card->current.location == ZONE_EXTRA) return GetUsableMZoneCount(card, player, player, zone, blocked);
  return CountFreeZonesInMask(card, player, ZONE_MONSTER, player, ZONE_USE_PLACE, zone, blocked);
}

}  // namespace vantor
