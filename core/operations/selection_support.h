// Small pieces of the dialogues in which a player chooses tributes or materials.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/field/field.h"

namespace vantor {

// A number of cards as a prompt can carry it.
inline uint8_t ToPromptCount(int64_t count) {
  return static_cast<uint8_t>(std::clamp<int64_t>(count, 0, std::numeric_limits<uint8_t>::max()));
}

// The answer to a prompt for one card; null when the prompt had nothing to offer.
inline DuelCard* ChosenCard(const DuelField& field) {
  const CardVector chosen = field.ChosenCards();
  return chosen.empty() ? nullptr : chosen.front();
}

inline void AddChosenCards(const DuelField& field, CardSet& cards) {
  for (DuelCard* card : field.ChosenCards()) cards.insert(card);
}

// How many more cards a dialogue needs, and allows.
struct CardsToChoose {
  // Neither goes below 0.
  void Reduce(int64_t min_by, int64_t max_by) {
    min = static_cast<int32_t>(std::max<int64_t>(min - min_by, 0));
    max = static_cast<int32_t>(std::max<int64_t>(max - max_by, 0));
  }
  void Reduce(int64_t by) { Reduce(by, by); }

  int32_t min = 0;
  int32_t max = 0;
};

// Queues a card prompt under the caption `text`.
inline void AskForCards(DuelField& field, uint8_t player, uint32_t text, const CardVector& offered, CardsToChoose count,
                        bool cancelable) {
  field.flow.select_cards = offered;
  field.WriteSelectHint(player, text);
  field.QueueSelectCard(player, ToPromptCount(count.min), ToPromptCount(count.max), cancelable);
}

// Goes on at `next` as if a question had been answered with yes.
template <typename StepEnum>
StepResult AssumeYes(DuelField& field, ProcessingUnit& unit, StepEnum next) {
  field.reply.SetInt(1);
  return unit.ContinueAt(next);
}

}  // namespace vantor
