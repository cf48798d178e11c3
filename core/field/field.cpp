// Small services that rules and operations share.
#include "core/field/field.h"

namespace vantor {

// Carries prompts and results through the flow's lists and the reply buffer, which
// ReportOperatedCards writes and ChosenCards reads.
void DuelField::AddHintTiming(uint8_t player, uint32_t timing) {
  if (player < PLAYER_NONE) hint_timing[player] |= timing;
}

void DuelField::ReportOperatedCards(const CardSet& cards) {
  flow.operated_cards = cards;
  reply.SetInt(static_cast<int32_t>(cards.size()));
}

CardVector DuelField::ChosenCards(size_t skipped) const {
  CardVector chosen;
  const int count = reply.I8(0);
  // Entry n lies at n + 1, behind the count: with 1 skipped and a count of 3, positions 2 and 3
  // are read. A negative count reads none.
  for (int entry = static_cast<int>(skipped); entry < count; ++entry) {
    const size_t index = reply.U8(static_cast<size_t>(entry) + 1);
    // An index past the list is dropped, so fewer cards than the count may come back.
    if (index < flow.select_cards.size()) chosen.push_back(flow.select_cards[index]);
  }
  return chosen;
}

void DuelField::ClearOptions() {
  flow.select_options.clear();
  flow.option_effects.clear();
}

void DuelField::AddOption(uint32_t text, DuelEffect* effect) {
  flow.select_options.push_back(text);
  // A null effect is stored too, so that one index fits both lists.
  flow.option_effects.push_back(effect);
}

}  // namespace vantor
