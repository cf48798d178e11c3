// Discarding the top cards of a deck: a short way to the graveyard, without replacements or departure events.
#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

enum class DiscardStep : uint16_t { kStamp = 0, kMove = 1, kReport = 2 };

struct DiscardState {
  uint8_t player = 0;
  uint8_t count = 0;
  uint32_t reason = 0;
  CardSet discarded{};
};

class DiscardDeckUnit : public OperationUnit<DiscardState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<DiscardStep>()) {
      case DiscardStep::kStamp: return Stamp();
      case DiscardStep::kMove: return Move();
      case DiscardStep::kReport: break;
    }
    return FinishWithCards(state_.discarded);
  }

 private:
  StepResult Stamp() {
    // The ban stops the whole discard, and the operation then reports an empty set.
    if (field_.GetPlayerAffectingEffect(state_.player, EFC_CANNOT_DISCARD_DECK)) return FinishWithCards({});
    for (DuelCard* card : TopCards()) {
      card->destination.location = ZONE_GRAVE;
      SetCause(card, Cause());
      // Asked after the cause has been stamped, so the card already carries it at this point. A
      // result of 0 leaves the graveyard as the destination.
      const auto redirect = static_cast<uint8_t>(card->GetRedirectDestination(ZONE_GRAVE));
      if (redirect != 0) card->destination.location = redirect;
    }
    // The cards still lie on the deck here, so the number about to leave has to be passed along.
    ShowUncoveredDeckCard(field_, state_.player, state_.count);
    return StepResult::kContinue;
  }

  StepResult Move() {
    EventBatch events;
    // The top is read anew, and Move relies on finding the cards that Stamp gave a destination.
    // The list is a copy, so taking cards off the deck does not disturb the loop.
    for (DuelCard* card : TopCards()) {
      const uint8_t location = card->destination.location;
      ApplyArrivalReset(card, location);
      if (location == ZONE_HAND || location == ZONE_DECK) card->SetStatus(CSTAT_SUMMONED_PROPERLY, false);
      // Read before the card leaves the deck, because WriteMove needs the old place.
      const PackedLocation from = card->GetPackedLocation();
      TakeOffDeck(card);
      field_.AddCard(card->owner, card, location, SEQ_DECK_TOP);
      card->SetEffectsInForce(true);
      card->current.position = FACE_UP;
      field_.WriteMove(card, from, card->current.reason);
      RaiseArrival(events, card, location);
      events.Raise(card, EVC_MOVED, CauseOf(card));
      state_.discarded.insert(card);
    }
    // The group events wait until all the cards have moved.
    events.RaiseGroupEvents(field_, {EVC_TO_HAND, EVC_TO_DECK, EVC_TO_GRAVE, EVC_BANISHED, EVC_MOVED}, Cause());
    field_.ProcessEvents();
    field_.AdjustInstantly();
    return StepResult::kContinue;
  }

  CardVector TopCards() const { return DeckTop(field_, state_.player, state_.count); }

  // The queueing call brings only a reason; the effect and the player are those the field holds
  // when a step runs.
  OperationCause Cause() const { return {field_.reason_effect, state_.reason, field_.reason_player}; }
};

}  // namespace

void DuelField::QueueDiscardDeck(uint8_t player, uint8_t count, uint32_t reason) {
  AddUnit(PROC_DISCARD_DECK).With(DiscardState{player, count, reason});
}

StepResult DuelField::RunDiscardDeckUnit(ProcessingUnit& unit) { return DiscardDeckUnit(*this, unit).Run(); }

}  // namespace vantor
