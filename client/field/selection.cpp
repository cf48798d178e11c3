// The marks that prompts and the pointer put on cards, and the order and upkeep of the selection lists.
#include <algorithm>
#include <functional>
#include <tuple>

#include "client/field/field_model.h"
#include "client/field/pick_sums.h"
#include "core/constants/cards.h"
#include "core/constants/messages.h"

namespace vantor {
namespace {

// Keeps the pickable and picked flags of cards in step with the lists of the current prompt. The
// two sum evaluations hand picked_cards and the rest of sum_candidates to a check, and its verdict
// rewrites the flags, addable_cards and pickable_cards together. The reset methods reach flagged
// cards only through the lists, so marks must be reset before a list is emptied elsewhere. Sorting
// reads the picked flags and chain_entries but changes neither.
void ClearPickMarks(const CardViewList& cards) {
  for (CardView* card : cards) card->pickable = card->picked = false;
}

std::vector<PickValue> ValuesOf(const CardViewList& cards) {
  std::vector<PickValue> values;
  for (const CardView* card : cards) values.push_back(PickValue::FromWord(card->pick_value));
  return values;
}

// Marks the picked cards, lets `check` judge them and the other candidates, and offers those that it finds addable.
bool ReviewPickedValues(PromptState& prompt, int forced_count,
                        const std::function<PickVerdict(PickValues picked, PickValues candidates)>& check) {
  // The old marks go first, so that a card taken back since the last review does not stay picked.
  ClearPickMarks(prompt.sum_candidates);
  int index = 0;
  for (CardView* card : prompt.picked_cards) {
    card->picked = true;
    // Forced cards must stand first in picked_cards. With forced_count 2 and three picked cards,
    // the first two cannot be taken back and the third can.
    card->pickable = index++ >= forced_count;
  }
  CardViewList candidates = prompt.sum_candidates;
  std::erase_if(candidates, [](const CardView* card) { return card->picked; });

  // ValuesOf keeps the order, so verdict.addable[i] speaks of candidates[i]; the check must give
  // an entry for each candidate.
  const PickVerdict verdict = check(ValuesOf(prompt.picked_cards), ValuesOf(candidates));
  prompt.addable_cards.clear();
  for (size_t i = 0; i < candidates.size(); ++i) {
    candidates[i]->pickable = verdict.addable[i];
    if (verdict.addable[i]) prompt.addable_cards.push_back(candidates[i]);
  }
  prompt.pickable_cards = prompt.addable_cards;
  return verdict.satisfied;
}

// The number of the last chain link that the card forms or is targeted by; 0 when there is none.
int LatestLinkWith(const std::vector<ClientChainEntry>& chain, const CardView& card) {
  const auto link = std::find_if(chain.rbegin(), chain.rend(), [&card](const ClientChainEntry& entry) {
    return entry.card == &card || entry.Targets(card);
  });
  // In a chain of three, a match on the last link gives 3 and one on the first gives 1; without a
  // match, link equals rend and gives 0.
  return static_cast<int>(chain.rend() - link);
}

}  // namespace

void FieldModel::ResetCommandLists() {
  for (CardViewList* list : {&summon_list, &spsummon_list, &mset_list, &sset_list, &reposition_list, &attack_list}) {
    for (CardView* card : *list) card->command_flags = 0;
    list->clear();
  }
  for (const Activation& activation : activate_list) activation.card->command_flags = 0;
  activate_list.clear();
  marker_activations.clear();
  pile_marks = {};
}

void FieldModel::ResetChainMarks() {
  for (const Activation& activation : activate_list) {
    CardView& card = *activation.card;
    card.command_flags = card.activation_code = 0;
    card.pickable = card.picked = false;
  }
  activate_list.clear();
  marker_activations.clear();
  // Clears these marks by name, where ResetCommandLists resets the whole of pile_marks.
  for (const PileMark mark : {kMarkGrave, kMarkBanished, kMarkDeck, kMarkExtra, kMarkActivationMarker}) {
    pile_marks[mark] = false;
  }
}

void FieldModel::ResetSelectMarks() {
  for (const CardViewList* list : {&pickable_cards, &picked_cards, &sum_candidates, &addable_cards}) {
    ClearPickMarks(*list);
  }
}

void FieldModel::MarkRelations(const CardView& card, bool marked) {
  // A call with false undoes one with true only while the card's relations and the chain are still
  // the same.
  if (card.equip_host) card.equip_host->equip_mark = marked;
  for (CardView* equipment : card.equipped_cards) equipment->equip_mark = marked;
  for (CardView* target : card.targets) target->target_mark = marked;
  for (CardView* source : card.targeted_by) source->target_mark = marked;
  for (const ClientChainEntry& entry : chain_entries) {
    if (entry.card == &card) {
      for (CardView* target : entry.targets) target->chain_target_mark = marked;
    }
    if (entry.card && entry.Targets(card)) entry.card->chain_target_mark = marked;
  }
}

bool FieldModel::SelectListLess(const CardView& a, const CardView& b) const {
  const auto key = [this](const CardView& card) {
    // Piles list the cards of the latest chain links first, and then the rest from the top down.
    const bool in_pile = (card.location & kPileLocations) != 0;
    // A pile card tied to link 3 gets first = -3 and precedes one tied to link 1 with -1; untied
    // cards follow with 0. Among those, sequence 7 gives -7 and so precedes sequence 2.
    const int link = in_pile ? LatestLinkWith(chain_entries, card) : 0;
    const int first = in_pile ? -link : card.Holder().Sequence();
    const int second = !in_pile ? card.Sequence() : link == 0 ? -card.Sequence() : 0;
    return std::tuple(card.picked, card.Holder().controller, card.location, first, second);
  };
  return key(a) < key(b);
}

void FieldModel::SortCardPointers(CardViewList& cards) const {
  // Cards with equal keys, such as two in one pile tied to the same link, keep the order they had.
  std::ranges::stable_sort(cards, [this](const CardView* a, const CardView* b) { return SelectListLess(*a, *b); });
}

bool FieldModel::EvaluateSumPick() {
  return ReviewPickedValues(*this, forced_pick_count, [this](PickValues picked, PickValues candidates) {
    if (sum_mode != SUM_MODE_EXACT) return CheckAtLeastSum(picked, candidates, sum_target);
    // The bounds leave out forced cards. With one forced card, three picked and bounds of 1 to 4,
    // chosen is 2 and the check gets -1 and 2.
    const int chosen = static_cast<int>(picked.size()) - forced_pick_count;
    return CheckExactSum(picked, candidates, sum_target, pick_min - chosen, pick_max - chosen);
  });
}

bool FieldModel::RefreshTributePick() {
  // A forced count of 0 lets the player take back any picked card.
  return ReviewPickedValues(*this, 0, [this](PickValues picked, PickValues candidates) {
    return CheckTributeSum(picked, candidates, pick_min, pick_max);
  });
}

}  // namespace vantor
