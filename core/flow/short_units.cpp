// The units of a step or two that single script functions queue.
#include <algorithm>
#include <numeric>
#include <vector>

#include "core/constants/effect_codes.h"
#include "core/constants/event_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/flow/prompt_texts.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// Each of these units starts something, takes up the outcome, and at most waits for what that has queued.
enum class ShortStep : uint16_t { kStart = 0, kConclude = 1, kDone = 2 };

struct FusionChoice {
  uint8_t player = 0;
  DuelGroup* materials = nullptr;
  DuelCard* must_use = nullptr;
  uint16_t check_field = 0;
  uint8_t not_material = 0;
};

struct HandDiscard {
  uint8_t player = 0;
  uint8_t min = 0;
  uint8_t max = 0;
  uint32_t reason = 0;
};

struct DeckTopSort {
  uint8_t sorting_player = 0;
  uint8_t deck_player = 0;
  uint8_t count = 0;
};

// The id has to match the one recorded for the battle, so being the field's attacker is not
// enough. A scripted battle can't be negated this way.
bool CanNegateAttack(DuelField& field) {
  DuelCard* attacker = field.attacker;
  return attacker && field.flow.scripted_damage_calc == ScriptedDamageCalc::kNone &&
         attacker->real_field_id == field.flow.battle_relation_ids[0] && attacker->IsLocation(ZONE_MONSTER) &&
         attacker->IsAttackable() && attacker->IsSubjectToEffect(field.reason_effect);
}

// Reply byte i is the new depth of the card that was i cards below the top.
void ReorderDeckTop(DuelField& field, uint8_t player, size_t count) {
  // The top of the deck is the end of the vector, hence the reverse iterators. The caller limits
  // count to the size of the deck.
  CardVector& deck = field.players[player].deck;
  const CardVector old_order(deck.rbegin(), deck.rbegin() + static_cast<ptrdiff_t>(count));
  std::vector<size_t> old_depths(count);
  std::iota(old_depths.begin(), old_depths.end(), 0);
  // For cards A, B, C from the top and reply bytes 2, 0, 1, the sorted depths are 1, 2, 0, which
  // gives B, C, A. Equal bytes keep their old order.
  std::ranges::stable_sort(old_depths, {}, [&](size_t depth) { return field.reply.U8(depth); });
  std::ranges::transform(old_depths, deck.rbegin(), [&](size_t depth) { return old_order[depth]; });
  field.RenumberPile(player, ZONE_DECK);
  // Moves on the spot and without a code make the hosts forget what they knew of these cards.
  for (size_t depth = 0; depth < count; ++depth) {
    const PackedLocation place = deck[deck.size() - 1 - depth]->GetPackedLocation();
    field.duel.Write(DMSG_MOVE).U32(0).Location(place).Location(place).U32(WHY_EFFECT);
  }
}

}  // namespace

void DuelField::QueuePause() { AddUnit(PROC_PAUSE); }

StepResult DuelField::RunPauseUnit(ProcessingUnit&) { return StepResult::kFinished; }

void DuelField::QueueNegateAttack() { AddUnit(PROC_NEGATE_ATTACK); }

StepResult DuelField::RunNegateAttackUnit(ProcessingUnit& unit) {
  // The answer is written once the units queued for the event have finished, since they may use
  // the same reply buffer. The conditions are not tested again then, so the reply stays 1 even if
  // the attacker has left meanwhile.
  const bool negated = unit.Step<ShortStep>() == ShortStep::kConclude;
  if (negated || !CanNegateAttack(*this)) {
    reply.SetInt(negated);
    return StepResult::kFinished;
  }
  // No real card owns the mark, so that it holds even on a disabled attacker.
  attacker->RegisterEffect(duel.CreateOwnCardEffect(temp_card, EFC_ATTACK_NEGATED_MARK));
  attacker->SetStatus(CSTAT_ATTACK_CANCELLED, true);
  RaiseEvent(attacker, EVC_ATTACK_NEGATED, reason_effect, 0, reason_player);
  ProcessRaisedEvents();
  return StepResult::kContinue;
}

void DuelField::QueueChooseFusionMaterial(DuelEffect* effect, uint8_t player, DuelGroup* materials, DuelCard* must_use,
                                          uint16_t check_field, uint8_t not_material) {
  AddUnit(PROC_CHOOSE_FUSION_MATERIAL)
      .With(FusionChoice{player, materials, must_use, check_field, not_material})
      .effect = effect;
}

StepResult DuelField::RunChooseFusionMaterialUnit(ProcessingUnit& unit) {
  if (unit.Step<ShortStep>() == ShortStep::kConclude) {
    // The value applies only while the recipe runs, so it is reset as soon as that has finished.
    fusion_not_material = 0;
    return StepResult::kFinished;
  }
  flow.fusion_materials.clear();
  // Without a recipe the unit ends with an empty material list, and before fusion_not_material is
  // set, so there is nothing to reset.
  if (!unit.effect) return StepResult::kFinished;
  const auto& choice = unit.State<FusionChoice>();
  fusion_not_material = choice.not_material;
  // Added before the run is queued, so that the recipe finds them as its parameters.
  duel.script_host.AddParams(choice.must_use, choice.check_field);
  // The recipe runs for the script that asked for the materials, which waits for it.
  QueueRunOperation(unit.effect, choice.player,
                    {.cards = choice.materials,
                     .reason_effect = unit.effect,
                     .reason_player = choice.player,
                     .raiser = ScriptOwnerId(duel.script_host.RaisingOwner())});
  return StepResult::kContinue;
}

void DuelField::QueueDiscardHand(uint8_t player, uint8_t min, uint8_t max, uint32_t reason) {
  AddUnit(PROC_DISCARD_HAND).With(HandDiscard{player, min, max, reason});
}

StepResult DuelField::RunDiscardHandUnit(ProcessingUnit& unit) {
  const auto& discard = unit.State<HandDiscard>();
  switch (unit.Step<ShortStep>()) {
    case ShortStep::kStart:
      WriteSelectHint(discard.player, discard.reason & WHY_DISCARD ? kTextSelectDiscard : kTextSelectToGrave);
      QueueSelectCard(discard.player, discard.min, discard.max);
      return StepResult::kContinue;
    case ShortStep::kConclude:
      if (const CardVector chosen = ChosenCards(); !chosen.empty()) {
        QueueSendTo(CardSet(chosen.begin(), chosen.end()), reason_effect, discard.reason, reason_player,
                    discard.player);
      } else {
        // With no card chosen nothing is sent, so the count has to be set here. Otherwise kDone
        // leaves the reply as the queued move left it.
        reply.SetInt(0);
      }
      return StepResult::kContinue;
    case ShortStep::kDone: break;
  }
  return StepResult::kFinished;
}

void DuelField::QueueSortDeckTop(uint8_t sorting_player, uint8_t deck_player, uint8_t count) {
  AddUnit(PROC_SORT_DECK_TOP).With(DeckTopSort{sorting_player, deck_player, count});
}

StepResult DuelField::RunSortDeckTopUnit(ProcessingUnit& unit) {
  // Can't be mistaken for a depth: count is at most 255, so the deepest card has depth 254.
  constexpr uint8_t kKeepOrder = 0xff;
  const auto& sort = unit.State<DeckTopSort>();
  const CardVector& deck = players[sort.deck_player].deck;
  // Worked out again at each step from the deck as it is now. A request for 5 cards with 3 in the
  // deck sorts 3.
  const size_t count = std::min<size_t>(sort.count, deck.size());
  if (unit.Step<ShortStep>() == ShortStep::kStart) {
    // Listed from the top down, so that reply byte i belongs to the card at depth i, as
    // ReorderDeckTop expects.
    flow.select_cards.assign(deck.rbegin(), deck.rbegin() + static_cast<ptrdiff_t>(count));
    QueueSortCards(sort.sorting_player);
    return StepResult::kContinue;
  }
  // With no cards there is no byte in the reply to read.
  if (count == 0) return StepResult::kFinished;
  if (reply.U8(0) != kKeepOrder) ReorderDeckTop(*this, sort.deck_player, count);
  ShowDeckTopIfVisible(sort.deck_player);
  return StepResult::kFinished;
}

}  // namespace vantor
