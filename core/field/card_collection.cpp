// Gathering the cards that an effect reaches, that match a script's filter, or that lie in some locations.
// Piles are walked by index, since the scripts that are asked about each card may change them.
#include "core/field/field.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// The visiting functions stop, and answer true, as soon as `visit` does.
template <typename Visit>
bool VisitUpwards(const CardVector& cards, const Visit& visit) {
  for (size_t i = 0; i < cards.size(); ++i) {
    if (cards[i] && visit(cards[i])) return true;
  }
  return false;
}

template <typename Visit>
bool VisitFromTop(const CardVector& pile, const Visit& visit) {
  for (size_t i = pile.size(); i-- > 0;) {
    if (i < pile.size() && visit(pile[i])) return true;
  }
  return false;
}

// In the order in which scripts search. A card in a zone and in a part of it is visited twice when both are named.
template <typename Visit>
bool VisitSide(DuelField& field, uint8_t player, uint32_t locations, const Visit& visit) {
  const PlayerState& side = field.players[player];
  const auto visit_slot = [&](uint32_t location, uint32_t sequence) {
    DuelCard* card = locations & location ? field.GetFieldCard(player, location, sequence) : nullptr;
    return card && visit(card);
  };
  return ((locations & ZONE_MONSTER) && VisitUpwards(side.monster_slots, visit)) ||
         ((locations & ZONE_SPELL) && VisitUpwards(side.spell_slots, visit)) ||  //
         visit_slot(ZONE_FIELD_SPELL, 0) || visit_slot(ZONE_PENDULUM, 0) || visit_slot(ZONE_PENDULUM, 1) ||
         ((locations & ZONE_DECK) && VisitFromTop(side.deck, visit)) ||
         ((locations & ZONE_EXTRA) && VisitFromTop(side.extra, visit)) ||
         ((locations & ZONE_HAND) && VisitUpwards(side.hand, visit)) ||
         ((locations & ZONE_GRAVE) && VisitFromTop(side.grave, visit)) ||
         ((locations & ZONE_REMOVED) && VisitFromTop(side.removed, visit));
}

// What looking at one card costs, in instructions, beyond any filter: the checks, and a place in the result.
constexpr int64_t kCardVisitWork = 10;

int64_t CountCards(PlayerState& side, uint32_t locations) {
  size_t count = 0;
  for (const uint8_t location :
       {ZONE_MONSTER, ZONE_SPELL, ZONE_DECK, ZONE_EXTRA, ZONE_HAND, ZONE_GRAVE, ZONE_REMOVED}) {
    if (locations & location) count += side.Cards(location)->size();
  }
  return static_cast<int64_t>(count);
}

// Piles grow with the cards that scripts add, so a script's search is charged for each card it will look at.
template <typename Visit>
bool VisitBothSides(DuelField& field, uint8_t player, uint32_t own, uint32_t opponent, const Visit& visit) {
  if (player >= PLAYER_NONE) return false;
  const int64_t cards = CountCards(field.players[player], own) + CountCards(field.players[1 - player], opponent);
  field.duel.ChargeScriptWork(cards * kCardVisitWork);
  return VisitSide(field, player, own, visit) || VisitSide(field, 1 - player, opponent, visit);
}

void CollectInTargetRanges(DuelField& field, DuelEffect* effect, bool (DuelEffect::*accepts)(DuelCard*),
                           CardSet& cards) {
  const uint8_t handler_player = effect->GetHandlerPlayer();
  if (effect->HasProperty(EFP_TARGETS_PLAYERS | EFP_NOT_ON_CARDS)) return;
  for (const uint8_t player : Sides(handler_player, true, true)) {
    const uint16_t range = player == handler_player ? effect->target_range_own : effect->target_range_opponent;
    for (const uint8_t location :
         {ZONE_MONSTER, ZONE_SPELL, ZONE_GRAVE, ZONE_REMOVED, ZONE_HAND, ZONE_DECK, ZONE_EXTRA}) {
      if (!(range & location)) continue;
      VisitUpwards(*field.players[player].Cards(location), [&](DuelCard* card) {
        if ((effect->*accepts)(card)) cards.insert(card);
        return false;
      });
    }
  }
}

bool IsBeingSummoned(const DuelCard* card) {
  return card->IsLocation(ZONE_MONSTER) && card->TestStatus(CSTAT_SUMMONING | CSTAT_SPSUMMON_STEP);
}

}  // namespace

bool CardFilter::Excludes(const DuelCard* card) const {
  return card == except_card || (except_group && except_group->cards.contains(card));
}

bool CardFilter::Accepts(const DuelCard* card) const {
  return index == 0 || card->duel.script_host.CallFilter(card, index, extra_args);
}

void DuelField::CollectAffectedCards(DuelEffect* effect, CardSet& cards) {
  if (!effect->HasType(EFT_AREA) || effect->HasType(EFT_HAS_ACTION)) return;
  CollectInTargetRanges(*this, effect, &DuelEffect::AffectsCard, cards);
}

void DuelField::CollectRangeCards(DuelEffect* effect, CardSet& cards) {
  CollectInTargetRanges(*this, effect, &DuelEffect::PassesTargetScript, cards);
}

bool DuelField::FilterMatchingCards(const CardFilter& filter, uint8_t player, uint32_t own, uint32_t opponent,
                                    const MatchGoal& goal) {
  int32_t matches = 0;
  return VisitBothSides(*this, player, own, opponent, [&](DuelCard* card) {
    if (card->IsLocation(ZONE_ONFIELD) && card->IsLocationPending()) return false;
    if (filter.Excludes(card) || !filter.Accepts(card)) return false;
    if (goal.targetable && !card->IsCanBeEffectTarget(reason_effect, reason_player)) return false;
    if (goal.first) {
      *goal.first = card;
      return true;
    }
    if (goal.needed != 0 && ++matches >= goal.needed) return true;
    if (goal.found) goal.found->insert(card);
    return false;
  });
}

int32_t DuelField::GetFieldGroup(uint8_t player, uint32_t own, uint32_t opponent, CardSet* cards) {
  int32_t count = 0;
  VisitBothSides(*this, player, own, opponent, [&](DuelCard* card) {
    if (IsBeingSummoned(card)) return false;
    if (cards) cards->insert(card);
    ++count;
    return false;
  });
  return count;
}

void DuelField::GetOverlayGroup(uint8_t player, bool own, bool opponent, CardSet& cards) {
  for (const uint8_t side : Sides(player, own, opponent)) {
    for (const DuelCard* holder : players[side].Monsters()) {
      if (!IsBeingSummoned(holder)) cards.insert(holder->overlay_materials.begin(), holder->overlay_materials.end());
    }
  }
}

int32_t DuelField::GetOverlayCount(uint8_t player, bool own, bool opponent) {
  size_t count = 0;
  for (const uint8_t side : Sides(player, own, opponent)) {
    for (const DuelCard* holder : players[side].Monsters()) {
      if (!IsBeingSummoned(holder)) count += holder->overlay_materials.size();
    }
  }
  return static_cast<int32_t>(count);
}

}  // namespace vantor
