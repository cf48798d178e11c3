// The counters with which scripts watch for activities that their filter refuses.
#include <algorithm>
#include <ranges>
#include <span>

#include "core/field/field.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// For summons and attacks a counter only tells whether there was one, so its filter is not asked again.
void NoteActivity(DuelField& field, std::span<DuelCard* const> cards, uint32_t kind, uint8_t player) {
  if (player >= PLAYER_NONE) return;
  if (kind < ACTV_SUMMON || kind > ACTV_ATTACK) kind = ACTV_ATTACK;
  for (CustomActivityCounter& counter : field.custom_activity_counters[kind] | std::views::values) {
    const auto passes = [&](DuelCard* card) { return field.duel.script_host.CallCondition(counter.filter, card); };
    if (counter.counts[player] == 0 && !std::ranges::all_of(cards, passes)) ++counter.counts[player];
  }
}

}  // namespace

void DuelField::UpdateCustomActivityCard(DuelCard* card, uint32_t kind, uint8_t player) {
  NoteActivity(*this, {&card, 1}, kind, player);
}

void DuelField::UpdateCustomActivityGroup(DuelGroup* group, uint32_t kind, uint8_t player) {
  NoteActivity(*this, Snapshot(group->cards), kind, player);
}

void DuelField::UpdateCustomActivityChain(DuelEffect* effect, uint8_t player, uint8_t link_number, bool undo) {
  if (player >= PLAYER_NONE) return;
  for (CustomActivityCounter& counter : custom_activity_counters[ACTV_CHAIN] | std::views::values) {
    if (duel.script_host.CallCondition(counter.filter, effect, player, link_number)) continue;
    if (!undo) {
      ++counter.counts[player];
    } else if (counter.counts[player] > 0) {
      --counter.counts[player];
    }
  }
}

}  // namespace vantor
