// The candidates for ritual and fusion summons, and the materials that a summon is forced to use.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/field/field.h"

namespace vantor {
namespace {

// Gathers the cards that can serve as ritual, fusion or synchro material, sends off the chosen
// ritual materials and checks the forced ones. The getters add to the caller's sets without
// clearing them, mostly through CollectIf, which skips empty slots; a card that passes several
// tests is still held once. CheckMustMaterial builds on GetMustMaterial and compares its cards
// with a chosen group.
bool IsMonsterCard(const DuelCard* card) { return card->HasPrintedType(CTYPE_MONSTER); }

// Over a snapshot, since the test may run scripts.
template <typename Test>
void CollectIf(const CardVector& candidates, CardSet& cards, const Test& test) {
  for (DuelCard* card : Snapshot(candidates)) {
    if (card && test(card)) cards.insert(card);
  }
}

}  // namespace

void DuelField::GetRitualMaterial(uint8_t player, DuelEffect* effect, CardSet& cards, bool any_level) {
  const PlayerState& side = players[player];
  const auto has_level = [&](DuelCard* card) { return any_level || card->GetLevel() > 0; };
  const auto can_release = [&](DuelCard* card) {
    return card->IsReleasable(player, WHY_EFFECT) && card->IsReleasableByEffect(player, effect) && has_level(card);
  };
  for (DuelCard* card : side.Monsters()) {
    if (card->IsSubjectToEffect(effect) && can_release(card)) cards.insert(card);
    // Separate from the test above: a monster that cannot be released itself may still lend its
    // overlay materials.
    if (card->GetAffectingEffect(EFC_RITUAL_OVERLAY_SOURCE)) CollectIf(card->overlay_materials, cards, has_level);
  }
  // An opposing monster needs an effect that lets this player release it and has to be face up, on
  // top of the tests for the player's own monsters.
  CollectIf(players[1 - player].monster_slots, cards, [&](DuelCard* card) {
    return card->IsSubjectToEffect(effect) && card->GetAffectingEffect(EFC_RELEASABLE_BY_OPPONENT) &&
           card->IsPosition(FACE_UP) && can_release(card);
  });
  CollectIf(side.hand, cards,
            [&](DuelCard* card) { return IsMonsterCard(card) && card->IsReleasable(player, WHY_EFFECT); });
  CollectIf(side.grave, cards, [&](DuelCard* card) {
    return IsMonsterCard(card) && card->GetAffectingEffect(EFC_EXTRA_RITUAL_MATERIAL) &&
           card->IsAbleToRemove(player, FACE_UP, WHY_EFFECT) && has_level(card);
  });
  CollectIf(side.extra, cards,
            [&](DuelCard* card) { return card->GetAffectingEffect(EFC_EXTRA_RITUAL_MATERIAL) && has_level(card); });
}

void DuelField::ReleaseRitualMaterial(const CardSet& cards) {
  constexpr uint32_t kReason = WHY_RITUAL | WHY_EFFECT | WHY_MATERIAL;
  CardSet to_grave;
  CardSet to_banish;
  CardSet to_release;
  for (DuelCard* card : cards) {
    // Where a card lies decides how it leaves: extra deck and overlay cards go to the graveyard,
    // graveyard cards are banished, and cards from elsewhere are released.
    if (card->IsLocation(ZONE_EXTRA | ZONE_OVERLAY)) {
      to_grave.insert(card);
    } else if (card->IsLocation(ZONE_GRAVE)) {
      to_banish.insert(card);
    } else {
      to_release.insert(card);
    }
  }
  // The moves are only queued here, so the cards are still in their old places when this method
  // returns.
  QueueSendTo(to_grave, reason_effect, kReason, reason_player);
  QueueRelease(to_release, reason_effect, kReason, reason_player);
  QueueSendTo(to_banish, reason_effect, kReason, reason_player, PLAYER_NONE, ZONE_REMOVED);
}

void DuelField::GetFusionMaterial(uint8_t player, CardSet& all, CardSet& in_locations, uint32_t locations) {
  PlayerState& side = players[player];
  if (locations & ZONE_MONSTER) {
    CollectIf(side.monster_slots, in_locations, [](const DuelCard* card) { return !card->IsLocationPending(); });
  }
  for (const uint8_t pile : {ZONE_HAND, ZONE_GRAVE, ZONE_REMOVED, ZONE_DECK, ZONE_EXTRA}) {
    if (locations & pile) CollectIf(*side.Cards(pile), in_locations, IsMonsterCard);
  }
  CollectIf(side.spell_slots, in_locations, [&](const DuelCard* card) {
    return card->IsLocation(locations & (ZONE_SPELL | ZONE_PENDULUM)) && IsMonsterCard(card) &&
           !card->IsLocationPending();
  });
  // Cards with this effect go into `all` whatever `locations` says, and stay out of `in_locations`
  // unless they also passed a test above. A caller can thus tell the lent cards from the ordinary
  // ones.
  for (const CardVector* cards : {&side.spell_slots, &side.grave}) {
    CollectIf(*cards, all, [](DuelCard* card) { return card->GetAffectingEffect(EFC_EXTRA_FUSION_SOURCE) != nullptr; });
  }
  all.insert(in_locations.begin(), in_locations.end());
}

int32_t DuelField::GetMustMaterial(uint8_t player, uint32_t code, CardSet& cards) {
  for (const DuelEffect* effect : FilterPlayerEffects(player, code)) {
    if (DuelCard* handler = effect->GetHandler()) cards.insert(handler);
  }
  // This is the size of the whole set: cards that the caller had already put in are counted too,
  // and a card forced by two effects counts once.
  return static_cast<int32_t>(cards.size());
}

bool DuelField::CheckMustMaterial(DuelGroup* group, uint8_t player, uint32_t code) {
  CardSet must;
  GetMustMaterial(player, code, must);
  // With nothing forced this holds even for a null group; with one forced card, a null group
  // fails.
  return std::ranges::all_of(must, [&](const DuelCard* card) { return group && group->cards.contains(card); });
}

void DuelField::GetSynchroMaterial(uint8_t player, CardSet& cards, DuelEffect* limit) {
  const auto is_settled = [](const DuelCard* card) { return !card->IsLocationPending(); };
  const auto is_lent = [](DuelCard* card) { return card->GetAffectingEffect(EFC_EXTRA_SYNCHRO_MATERIAL) != nullptr; };
  const PlayerState& side = players[player];
  // A limit with a value other than 0 replaces the usual sources. The value is read as a mask of
  // locations: the hand bit takes the whole hand, lent or not, and the opponent's monsters are
  // left out.
  if (limit && limit->value != 0) {
    if (limit->value & ZONE_MONSTER) CollectIf(side.monster_slots, cards, is_settled);
    if (limit->value & ZONE_HAND) cards.insert(side.hand.begin(), side.hand.end());
    return;
  }
  CollectIf(side.monster_slots, cards, is_settled);
  CollectIf(players[1 - player].monster_slots, cards,
            [&](DuelCard* card) { return is_lent(card) && is_settled(card); });
  CollectIf(side.hand, cards, is_lent);
}

}  // namespace vantor
