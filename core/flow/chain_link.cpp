#include "core/flow/chain_link.h"

#include <algorithm>

#include "core/objects/effect.h"

namespace vantor {

void ChainHandlerState::Capture(DuelCard* card) {
  controller = card->current.controller;
  location = card->current.location;
  if (card->IsLocation(ZONE_FIELD_SPELL)) {
    location |= ZONE_FIELD_SPELL;
  } else if (card->IsLocation(ZONE_PENDULUM)) {
    location |= ZONE_PENDULUM;
  }
  sequence = card->current.sequence;
  position = card->current.position;
  snapshot.code = card->GetCode();
  snapshot.second_code = card->GetSecondCode();
  snapshot.level = card->GetLevel();
  snapshot.rank = card->GetRank();
  snapshot.attribute = card->GetAttribute();
  snapshot.race = card->GetRace();
  const AttackDefense values = card->CalculateAttackDefense();
  snapshot.attack = values.attack;
  snapshot.defense = values.defense;
}

ChainLink MakeContinuousLink(uint8_t player, DuelEffect* effect, const RaisedEvent& event) {
  return {.triggering_player = player, .effect = effect, .event = event};
}

void DeleteLinkGroups(DuelInstance& duel, const ChainLink& link) {
  duel.DeleteGroup(link.target_cards);
  for (const auto& [category, info] : link.operation_infos) duel.DeleteGroup(info.cards);
}

bool CompareChainCandidates(const ChainLink& a, const ChainLink& b) {
  if (a.effect && b.effect) {
    if (a.effect->handler == b.effect->handler && a.effect->description != b.effect->description) {
      return a.effect->description < b.effect->description;
    }
    if (a.effect->field_id != b.effect->field_id) return a.effect->field_id < b.effect->field_id;
  }
  return a.chain_id < b.chain_id;
}

// An insertion sort of our own: the standard sorts are undefined for this comparison, and replays depend on the order.
void SortChainCandidates(ChainLinkVector& candidates) {
  for (auto next = candidates.begin(); next != candidates.end(); ++next) {
    auto place = next;
    while (place != candidates.begin() && CompareChainCandidates(*next, *(place - 1))) --place;
    std::rotate(place, next, next + 1);
  }
}

}  // namespace vantor
