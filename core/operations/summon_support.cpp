/*
 * Supplies the steps that summons and sets share: paying costs, asking for the way of summon,
 * picking and entering zones, raising events and opening the windows after them. Moves, prompts
 * and cost operations are queued, so a caller meets their results in a later step. Data passes
 * between calls through the field: AskWayOfSummon provides for the reply that ChosenWayOfSummon
 * reads, and NoteCardWithoutZone gathers cards until QueueCardsWithoutZoneToGrave sends them off.
 * Only SummonCosts has state of its own, the list of effects whose results are later kept or
 * undone.
 */
#include "core/operations/summon_support.h"

#include <set>
#include <utility>

#include "core/operations/operation_unit.h"

namespace vantor {

void SummonCosts::Pay(DuelCard* card, uint32_t code, uint8_t player) {
  for (DuelEffect* cost : card->CollectEffects(code)) {
    if (cost->operation != 0) card->field().QueueRunOperation(cost, player);
    // Recorded even without an operation, and added to what is there, so one object can cover the
    // costs of several cards.
    paid_.push_back(cost);
  }
}

void SummonCosts::KeepResults() const {
  for (DuelEffect* cost : paid_) cost->field().ForgetEffectCreator(cost);
}

void SummonCosts::UndoResults() const {
  for (DuelEffect* cost : paid_) cost->field().ResetEffectsCreatedBy(cost);
}

void DropMaterialArgs(DuelInstance& duel, ProcedureMaterialArgs& args) {
  // Their groups are the request's own copies, which nothing else points at: a loop of requests leaves none behind.
  for (DuelGroup* group : {args.synchro_group, args.xyz_group, args.link_group}) duel.RecycleGroup(group);
  args = {};
}

void AskWayOfSummon(DuelField& field, uint8_t player) {
  if (field.flow.select_options.size() == 1) {
    // Stands in for the player's answer, so that ChosenWayOfSummon can read the reply in either
    // case.
    field.reply.SetInt(0);
  } else {
    field.QueueSelectOption(player);
  }
}

DuelEffect* ChosenWayOfSummon(const DuelField& field) {
  // An index beyond the effects means the ordinary way: with two effects, 0 and 1 pick one and 2
  // gives null. A negative reply turns into a huge index and gives null as well.
  const auto index = static_cast<size_t>(field.reply.Int());
  return index < field.flow.option_effects.size() ? field.flow.option_effects[index] : nullptr;
}

void QueueMoveToMonsterZone(DuelCard* card, uint8_t player, uint8_t to_player, uint8_t positions, uint32_t zone) {
  card->field().QueueMoveToField(card, player, to_player, ZONE_MONSTER, positions, false, MoveMode::kOrdinary, false,
                                 zone);
}

uint32_t LeaveZonesForOthers(DuelCard* card, const CardVector& waiting, uint8_t player, uint8_t to_player,
                             uint32_t zone) {
  DuelField& field = card->field();
  uint32_t useless_to_main_deck = 0;
  uint32_t useless_to_extra_deck = 0;
  int32_t spare_for_main_deck =
      field.CountFreeZonesInMask(card, to_player, ZONE_MONSTER, player, ZONE_USE_PLACE, zone, &useless_to_main_deck);
  int32_t spare_for_extra_deck = field.GetUsableMZoneCount(card, to_player, player, zone, &useless_to_extra_deck);
  // The card's own entry lowers only the tally of its own kind, while the result depends on the
  // other one. If an Extra Deck card comes first, two zones are free to the main deck and two such
  // cards wait, the tally is 0 and the card is kept to zones useless to them; with three free it
  // may take any in `zone`.
  for (const DuelCard* other : waiting) {
    if (other->IsLocation(ZONE_EXTRA)) {
      --spare_for_extra_deck;
    } else if (!other->IsLocation(ZONE_MONSTER)) {
      --spare_for_main_deck;
    }
  }
  if (card->IsLocation(ZONE_EXTRA)) return spare_for_main_deck == 0 ? zone & useless_to_main_deck : zone;
  return spare_for_extra_deck == 0 ? zone & useless_to_extra_deck : zone;
}

void SettleControl(DuelCard* card) { card->field().GrantControl(card, card->current.controller, 0, 0); }

void WriteArrival(uint8_t message_type, const DuelCard* card) {
  card->duel.Write(message_type).U32(card->profile.code).Location(card->GetPackedLocation());
}

void BringEffectsIntoForce(DuelCard* card) {
  card->SetEffectsInForce(true);
  if (card->TestStatus(CSTAT_DISABLED)) card->ApplyReset(RSTF_DISABLE, RSTF_KIND_EVENT);
}

void AnnounceMaterials(DuelCard* card, uint32_t code, DuelEffect* effect, uint32_t reason, uint8_t player) {
  DuelField& field = card->field();
  for (DuelCard* material : card->materials) field.RaiseSingleEvent(material, code, effect, reason, player, player);
  field.RaiseGroupEvent(card->materials, code, effect, reason, player, player);
  field.ProcessEvents();
}

void AnnounceSummonSuccess(DuelCard* card, uint32_t code, DuelEffect* effect, uint8_t player) {
  DuelField& field = card->field();
  field.RaiseSingleEvent(card, code, effect, 0, player, player);
  field.ProcessSingleEvents();
  field.RaiseEvent(card, code, effect, 0, player, player);
  field.ProcessRaisedEvents();
}

void SpendSpecialSummonCodes(DuelField& field, const CardVector& cards, uint8_t player) {
  std::set<uint32_t> codes;
  for (const DuelCard* card : cards) {
    const uint32_t code = card->spsummon_once_code;
    // A code of 0 stands for none. Two cards with the same code raise its count by 1, because the
    // second insertion fails.
    if (code != 0 && codes.insert(code).second) ++field.special_summon_code_uses[player][code];
  }
}

void OpenNegationWindow(DuelField& field) {
  field.ProcessRaisedEvents();
  field.QueueCollectTriggers(kSummonNegationWindow);
}

bool IsLeftNegated(const DuelCard* card, uint32_t marks) {
  return card->TestStatus(marks) && card->IsLocation(ZONE_MONSTER);
}

void QueueNegatedToGrave(DuelField& field, const CardSet& cards, uint8_t player) {
  field.QueueSendTo(cards, nullptr, WHY_RULE, PLAYER_NONE, player);
}

void OpenResponseWindow(DuelField& field, uint8_t player, uint32_t timing) {
  field.QueueAdjust();
  field.AddHintTiming(player, timing);
  field.QueueCollectTriggers();
}

void NoteCardWithoutZone(DuelCard* card) {
  // A card already in the graveyard has no way to go.
  if (!card->IsLocation(ZONE_GRAVE)) card->field().flow.cards_to_grave.insert(card);
}

void QueueCardsWithoutZoneToGrave(DuelField& field) {
  // Emptied at once: a summon that their arrival sets off must not send them again.
  SendToGraveByRule(field, std::exchange(field.flow.cards_to_grave, {}));
}

}  // namespace vantor
