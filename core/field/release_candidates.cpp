// Which monsters a player could release for an effect or tribute for a summon, and whether they are enough.
#include <algorithm>
#include <iterator>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"

namespace vantor {
namespace {

// Enters the candidate into the set, if there is one, and answers what it counts for.
int32_t Admit(CardSet* set, DuelCard* card) {
  // Without a set the candidate is still counted but not recorded. release_value must have been
  // set before, or a stale value is added.
  if (set) set->insert(card);
  return static_cast<int32_t>(card->release_value);
}

DuelEffect* GetUsableEffect(DuelCard* card, uint32_t code) {
  DuelEffect* effect = card->GetAffectingEffect(code);
  return effect && !effect->IsUsedUp() ? effect : nullptr;
}

// The cards that the summoned card's own effects let it take as tributes.
CardSet CollectTributeSources(DuelField& field, DuelCard* summoned, uint32_t kind) {
  CardSet cards;
  // An effect's value is a mask of tribute kinds, and counts() is asked only when the kind fits.
  AskEachOf(field.duel, summoned->CollectEffects(EFC_TRIBUTE_SOURCE_RANGE), WalkCalls::kValue,
            [&](DuelEffect& effect, const auto& counts) {
              if ((effect.EvaluateInt() & kind) && counts()) field.CollectRangeCards(&effect, cards);
              return false;
            });
  return cards;
}

// Gives Admit its number: a monster worth two tributes adds 2 to the totals of GetTributeGroup.
void RateTribute(DuelCard* tribute, DuelCard* summoned) {
  tribute->release_value = tribute->GetAffectingEffectWithTarget(EFC_COUNTS_AS_TWO_TRIBUTES, summoned) ? 2 : 1;
}

// The shift binds more tightly than the &. For a monster in slot 3 and a zone of 8, 8 >> 3 & 1 is
// 1.
bool StandsIn(const DuelCard* monster, uint32_t zone) { return (zone >> monster->Sequence() & 1) != 0; }

}  // namespace

// The returned pointers lead into `flow`, so what a search enters through them stays there after
// it ends.
ReleaseSets DuelField::ResetReleaseCandidates() {
  const ReleaseSets sets{&flow.release_candidates, &flow.opponent_release_candidates, &flow.once_release_candidates};
  for (CardSet* set : {sets.ordinary, sets.opponent, sets.once}) set->clear();
  return sets;
}

// Returns how many cards could be released together. Of those releasable only once, one counts
// however many there are: two own monsters, one of the opponent's and three of the once kind give
// 2 + 1 + 1 = 4.
int32_t DuelField::GetReleaseGroup(uint8_t player, const ReleaseSets& sets, const CardFilter& filter, bool use_hand,
                                   uint32_t reason) {
  const auto qualify = [&](DuelCard* card) {
    if (filter.Excludes(card) || !card->IsReleasable(player, reason)) return false;
    // Tested for equality, so a reason that combines WHY_EFFECT with other bits skips this check.
    if (reason == WHY_EFFECT && !card->IsReleasableByEffect(player, reason_effect)) return false;
    if (!filter.Accepts(card)) return false;
    card->release_value = 1;
    return true;
  };
  int32_t count = 0;
  for (DuelCard* card : players[player].Monsters()) {
    if (qualify(card)) count += Admit(sets.ordinary, card);
  }
  // The conditional yields a copy of the hand, or an empty vector, so this loop does not walk the
  // hand itself.
  for (DuelCard* card : use_hand ? players[player].hand : CardVector()) {
    if (qualify(card)) count += Admit(sets.ordinary, card);
  }
  int32_t once = 0;
  for (DuelCard* card : players[1 - player].Monsters()) {
    // A filter would give away what a face-down monster is.
    if ((filter.index != 0 && card->IsPosition(FACE_DOWN)) || !qualify(card)) continue;
    if (card->GetAffectingEffect(EFC_RELEASABLE_BY_OPPONENT)) {
      count += Admit(sets.opponent, card);
    } else if (DuelEffect* effect = GetUsableEffect(card, EFC_ONCE_RELEASABLE_BY_OPPONENT)) {
      // Assigned and not added, which keeps this group at one.
      if (effect->EvaluateBool(reason_effect, reason, reason_player)) once = Admit(sets.once, card);
    }
  }
  return count + once;
}

bool DuelField::CheckReleaseGroup(uint8_t player, int32_t count, const CardFilter& filter, bool use_hand,
                                  uint32_t reason) {
  CardSet candidates;
  CardSet once;
  // Own and opposing candidates share one set, since only their number matters here.
  GetReleaseGroup(player, {&candidates, &candidates, &once}, filter, use_hand, reason);
  // Each forced card must be a candidate and is used up. One taken from `once` spends that single
  // chance, so the rest of the set goes too.
  for (DuelCard* card : flow.forced_selection) {
    if (candidates.erase(card)) continue;
    if (!once.contains(card)) return false;
    once.clear();
  }
  // Counts what remains beside the forced cards. Three candidates, one of them forced, and a
  // non-empty `once` give 2 + 1 = 3.
  return std::ssize(candidates) + !once.empty() >= count;
}

int32_t DuelField::GetTributeGroup(DuelCard* card, const ReleaseSets& sets, DuelGroup* excluded, bool to_opponent,
                                   uint32_t zone, uint32_t kind) {
  const uint8_t player = card->current.controller;
  if (player >= PLAYER_NONE) return 0;
  const CardSet sources = CollectTributeSources(*this, card, kind);
  const auto qualify = [&](DuelCard* monster, uint32_t side_zone) {
    if (!StandsIn(monster, side_zone) || !monster->IsReleasableForTribute(player, card)) return false;
    if (excluded && excluded->cards.contains(monster)) return false;
    RateTribute(monster, card);
    return true;
  };
  int32_t total = 0;
  for (DuelCard* monster : players[player].Monsters()) {
    if (qualify(monster, zone)) total += Admit(sets.ordinary, monster);
  }
  // Only one such monster can be used, so the most valuable counts: values 1 and 2 add 2, not 3.
  int32_t best_once = 0;
  for (DuelCard* monster : players[1 - player].Monsters()) {
    // The opponent's zones sit in the mask higher up by ZMASK_OPPONENT_SHIFT and are brought down
    // to plain slot bits.
    if (!qualify(monster, zone >> ZMASK_OPPONENT_SHIFT)) continue;
    if (to_opponent || sources.contains(monster)) {
      total += Admit(sets.ordinary, monster);
    } else if (monster->GetAffectingEffect(EFC_RELEASABLE_BY_OPPONENT)) {
      total += Admit(sets.opponent, monster);
    } else if (GetUsableEffect(monster, EFC_ONCE_TRIBUTABLE_BY_OPPONENT)) {
      best_once = std::max(best_once, Admit(sets.once, monster));
    }
  }
  for (DuelCard* source : sources) {
    // Sources in a monster zone were dealt with in the loops above; counting them here would count
    // them twice.
    if (source->IsLocation(ZONE_MONSTER) || !source->IsReleasableForTribute(player, card)) continue;
    RateTribute(source, card);
    total += Admit(sets.ordinary, source);
  }
  return total + best_once;
}

bool DuelField::CheckTribute(DuelCard* card, int32_t min, int32_t max, DuelGroup* excluded, uint8_t to_player,
                             uint32_t zone, uint32_t releasable_zones, uint32_t kind) {
  const uint8_t player = card->current.controller;
  if (player >= PLAYER_NONE || to_player >= PLAYER_NONE) return false;
  CardSet ordinary;
  CardSet opponent;
  // The once set is left null, so such a monster raises the maximum without being recorded.
  max = std::min(max,
                 GetTributeGroup(card, {&ordinary, &opponent}, excluded, to_player != player, releasable_zones, kind));
  if (max < min) return false;

  int32_t free_zones = CountFreeZonesInMask(card, to_player, ZONE_MONSTER, player, ZONE_USE_PLACE, zone);
  if (free_zones == 0 && max <= 0) return false;
  int32_t leaving = 0;
  // A tribute on the receiving side frees its slot, which helps only if `zone` allows that slot.
  for (const DuelCard* tribute : ordinary) {
    if (!tribute->IsLocation(ZONE_MONSTER) || tribute->current.controller != to_player) continue;
    ++leaving;
    free_zones += StandsIn(tribute, zone);
  }
  if (free_zones == 0) return false;

  // Turns the remaining limit into the number of monsters that must go: 0 left means 1 must leave,
  // while 2 left gives -1, which any tribute meets.
  const int32_t must_leave = 1 - GetMZoneLimitLeft(to_player, player, ZONE_USE_PLACE);
  // Tributes in `opponent` free nothing on the receiving side. With max 2 and two of them, 0
  // remain, too few if 1 must leave.
  return leaving >= must_leave && std::max<int64_t>(max - std::ssize(opponent), 0) >= must_leave;
}

}  // namespace vantor
