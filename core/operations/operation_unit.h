// What the step machines of the card operations have in common, and the chores that several of them do.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>

#include "core/constants/effect_codes.h"
#include "core/constants/event_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/flow/prompt_texts.h"
#include "core/objects/duel.h"

namespace vantor {

// Made for one step. Whatever has to outlast the step is in the State.
template <typename State>
class OperationUnit {
 public:
  OperationUnit(DuelField& field, ProcessingUnit& unit)
      : field_(field), flow_(field.flow), unit_(unit), state_(unit.State<State>()) {}

 protected:
  StepResult FinishWith(int32_t result) {
    field_.reply.SetInt(result);
    return StepResult::kFinished;
  }
  StepResult FinishWithCards(const CardSet& cards) {
    field_.ReportOperatedCards(cards);
    return StepResult::kFinished;
  }
  // For a unit that owns the group.
  StepResult FinishWithGroup(DuelGroup* group) {
    field_.ReportOperatedCards(group->cards);
    field_.duel.LetGoOfHeldGroup(group);
    return StepResult::kFinished;
  }

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
  State& state_;
};

// Why an operation happens, and who is behind it.
struct OperationCause {
  DuelEffect* effect = nullptr;
  uint32_t reason = 0;
  uint8_t player = PLAYER_NONE;
};

// ---- Reasons ----

OperationCause CauseOf(const DuelCard* card);
void SetCause(DuelCard* card, const OperationCause& cause);
// Saves what it replaces. With PLAYER_KEEP only the reason itself changes.
void StampCause(DuelCard* card, const OperationCause& cause);
// The card leaves the operation, and shows its earlier reason again.
void DropFromOperation(DuelGroup* group, DuelCard* card);

// ---- Events ----

void RaiseCardEvent(DuelCard* card, uint32_t code, const OperationCause& cause, uint8_t event_player = 0);
// Raises nothing for no cards.
void RaiseCardsEvent(DuelField& field, const CardSet& cards, uint32_t code, const OperationCause& cause,
                     uint8_t event_player = 0, uint32_t value = 0);

// Raises single events, and remembers their cards for the group events that follow them.
class EventBatch {
 public:
  void Raise(DuelCard* card, uint32_t code, const OperationCause& cause, uint32_t value = 0);
  void RaiseGroupEvents(DuelField& field, std::initializer_list<uint32_t> codes, const OperationCause& cause);

 private:
  std::map<uint32_t, CardSet> cards_by_event_;
};

// ---- Moving cards ----

// The card's controller, or its holder's for an overlay material.
uint8_t ControllingSide(const DuelCard* card);
CardVector InFieldOrder(const CardSet& cards);
// From the top down; fewer when the deck is shorter.
CardVector DeckTop(const DuelField& field, uint8_t player, size_t count);
// For a card of DeckTop. Unlike any other way out of the deck, this one asks for no shuffle.
void TakeOffDeck(DuelCard* card);
// Tells which card will be on top once `leaving` cards have gone, if that card can be seen.
void ShowUncoveredDeckCard(DuelField& field, uint8_t player, size_t leaving);
// Ends what reaching that pile ends. Nothing for any other location.
void ApplyArrivalReset(DuelCard* card, uint8_t location);
// Raises the card's event for reaching that pile, if it is one.
void RaiseArrival(EventBatch& events, DuelCard* card, uint8_t location);
// Shows a hint on a card that is in the hand of the player who does not own it.
void MarkIfInForeignHand(DuelCard* card);

// ---- Clearing up by rule. These queue nothing for no cards ----

void SendToGraveByRule(DuelField& field, const CardSet& cards, uint32_t further_reason = 0);
// Leaves a card that is there already alone.
void SendCardToGraveByRule(DuelCard* card);
void DestroyLostEquips(DuelField& field, CardSet equips);
// Also records how many there were.
CardSet MaterialsLeftBehind(DuelCard* holder);

// ---- Finding room ----

// The main slots of either row.
inline constexpr uint32_t kMainSlots = ZMASK_MAIN_MONSTER;
// Before this rule, a trap monster also keeps the spell/trap zone that it came from.
inline constexpr int32_t kOneZoneTrapMonsterRule = 5;

// The player's free spell/trap zones, once the disabled zones are up to date.
int32_t CountSpellRoom(DuelField& field, uint8_t player);
// Asks where the card goes on `side`. Bit i of `open_slots` is slot i of the location; ChosenSlot has the answer.
void AskForSlot(const DuelCard* card, uint8_t chooser, uint8_t side, uint8_t location, uint32_t open_slots);
uint8_t ChosenSlot(const DuelField& field);
// Makes ChosenSlot answer without a question.
void PresetChosenSlot(DuelField& field, uint8_t slot);
// Moves the `candidates` for which there is no room from `cards` to `surplus`. True when the player is asked which:
// then MoveChosenCards does it in the next step.
bool SetSurplusAside(DuelField& field, uint8_t player, CardSet candidates, int32_t room, CardSet& cards,
                     CardSet& surplus);
void MoveChosenCards(const DuelField& field, CardSet& from, CardSet& to);

}  // namespace vantor
