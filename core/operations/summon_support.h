// The pieces that the different summons and sets are made of.
#pragma once

#include <cstdint>

#include "core/field/field.h"

namespace vantor {

// The costs that effects put on a summon. What paying them registers lasts only if the summon is not negated.
class SummonCosts {
 public:
  // Queues the operations of the card's cost effects of that code.
  void Pay(DuelCard* card, uint32_t code, uint8_t player);
  void KeepResults() const;
  void UndoResults() const;

 private:
  EffectVector paid_;
};

// Forgets the materials that a script named for a procedure, and deletes their groups.
void DropMaterialArgs(DuelInstance& duel, ProcedureMaterialArgs& args);

// Lets the player choose among the options that have been added, unless there is only one.
void AskWayOfSummon(DuelField& field, uint8_t player);
// Null for the ordinary way.
DuelEffect* ChosenWayOfSummon(const DuelField& field);

// Does nothing when there is no position, or when the card is there already.
void QueueMoveToMonsterZone(DuelCard* card, uint8_t player, uint8_t to_player, uint8_t positions, uint32_t zone);
// Keeps the first card of a group out of the zones that the `waiting` ones, itself among them, cannot do without.
uint32_t LeaveZonesForOthers(DuelCard* card, const CardVector& waiting, uint8_t player, uint8_t to_player,
                             uint32_t zone);
// Makes the side on which the card has arrived its lasting controller.
void SettleControl(DuelCard* card);
// Writes a message that consists of the card's code and place.
void WriteArrival(uint8_t message_type, const DuelCard* card);
void BringEffectsIntoForce(DuelCard* card);

// Raises the event for each material of the card and for all together, and processes it.
void AnnounceMaterials(DuelCard* card, uint32_t code, DuelEffect* effect, uint32_t reason, uint8_t player);
// Raises the event for the card's own effects and then for all others, and processes it.
void AnnounceSummonSuccess(DuelCard* card, uint32_t code, DuelEffect* effect, uint8_t player);
// Uses up the once-per-turn codes of the cards, each once however many carry it.
void SpendSpecialSummonCodes(DuelField& field, const CardVector& cards, uint8_t player);

// For after the summoning event has been raised.
void OpenNegationWindow(DuelField& field);
// A negated monster that the negating effect has left in its zone, with one of the `marks`, goes to the graveyard.
bool IsLeftNegated(const DuelCard* card, uint32_t marks);
void QueueNegatedToGrave(DuelField& field, const CardSet& cards, uint8_t player);
// Lets the players respond to a summon or set that was no part of a chain.
void OpenResponseWindow(DuelField& field, uint8_t player, uint32_t timing);

// A card for which there is no zone goes to the graveyard once the others have been placed.
void NoteCardWithoutZone(DuelCard* card);
void QueueCardsWithoutZoneToGrave(DuelField& field);

}  // namespace vantor
