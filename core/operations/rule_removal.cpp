// Putting the field back in order: second copies of a unique card, cards whose own effects remove them, and trap
// monsters that have stopped being monsters.
#include <algorithm>
#include <iterator>
#include <utility>

#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

// Carries out two clean-ups as units that run step by step and wait in between for what they have
// queued. RuleRemovalUnit holds three separate sequences, and the function that queues it picks
// one by its starting step: settle a unique conflict, destroy waiting cards, or send waiting cards
// to the graveyard. ZoneShortageUnit goes through both players in turn order, sets aside the cards
// for which there is no room, and then moves the rest to the spell zones. Both units take their
// cards from sets in the field's flow, and a continued step goes on to the next number, so the
// values within a sequence must stay consecutive.
enum class RemovalStep : uint16_t {
  kChooseSurvivor = 0,
  kDestroyOtherCopies = 1,
  kEndConflict = 2,
  kDestroyNext = 10,
  kEndDestroying = 11,
  kSendNextToGrave = 20,
  kEndSending = 21,
};

// Of a unique-on-field conflict: the card that carries the rule, and the side for which it is tested.
struct RemovalState {
  DuelCard* card = nullptr;
  uint8_t player = 0;
};

// Names who is behind a removal. The request that follows adds the reason, and keeps these two by PLAYER_KEEP.
void Blame(DuelCard* card, DuelEffect* effect, uint8_t player) {
  StampCause(card, {effect, card->current.reason, player});
}

// Only the conflict sequence reads RemovalState; the other two run with its defaults, so their
// steps must not touch the card.
class RuleRemovalUnit : public OperationUnit<RemovalState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<RemovalStep>()) {
      case RemovalStep::kChooseSurvivor: return ChooseSurvivor();
      case RemovalStep::kDestroyOtherCopies: return DestroyOtherCopies();
      case RemovalStep::kEndConflict: return EndConflict();
      case RemovalStep::kDestroyNext: return RemoveNext(flow_.rule_destroy_cards, EFC_SELF_DESTROY);
      case RemovalStep::kSendNextToGrave: return RemoveNext(flow_.rule_grave_cards, EFC_SELF_TO_GRAVE);
      case RemovalStep::kEndDestroying:
      case RemovalStep::kEndSending: break;
    }
    return FinishWithCards({});
  }

 private:
  StepResult ChooseSurvivor() {
    // The card may have stopped being registered for this side while the unit waited its turn, and
    // then there is nothing to settle.
    if (!field_.unique_cards[state_.player].contains(state_.card)) return EndConflict();
    const CardSet matches = state_.card->CollectUniqueMatches(state_.player);
    if (matches.size() <= 1) {
      // A lone match is remembered by its field id as the settled card; 0 means that none is
      // there.
      state_.card->unique_conflict = matches.empty() ? 0 : (*matches.begin())->field_id;
      return EndConflict();
    }
    flow_.select_cards = SurvivorCandidates(matches);
    if (flow_.select_cards.size() == 1) {
      // Fills in the reply as a choice of one card, the one at index 0, so that the next step
      // reads it like a player's answer.
      field_.reply.SetU8(0, 1);
      field_.reply.SetU8(1, 0);
    } else {
      // All candidates have the same rank and therefore the same controller, so the first one
      // speaks for them all.
      const uint8_t chooser = flow_.select_cards.front()->current.controller;
      field_.WriteSelectHint(chooser, kTextSelectKeepOnField);
      field_.QueueSelectCard(chooser, 1, 1);
    }
    return StepResult::kContinue;
  }

  // Copies that were there before go ahead of those that have just arrived, and then the player's own go first.
  CardVector SurvivorCandidates(const CardSet& matches) const {
    // The lowest pair wins, and false sorts before true. A settled card of the opponent gives
    // (false, true) and beats the player's own new arrival with (true, false).
    const auto rank = [&](const DuelCard* card) {
      return std::pair(card->unique_conflict == DuelCard::kUniqueUnsettled, card->current.controller != state_.player);
    };
    // Needs at least one match; the caller comes here only with two or more.
    const auto best = rank(std::ranges::min(matches, {}, rank));
    CardVector candidates;
    std::ranges::copy_if(matches, std::back_inserter(candidates), [&](DuelCard* card) { return rank(card) == best; });
    return candidates;
  }

  StepResult DestroyOtherCopies() {
    DuelCard* survivor = field_.ChosenCards().front();
    state_.card->unique_conflict = survivor->field_id;
    CardSet others = state_.card->CollectUniqueMatches(state_.player, survivor);
    for (DuelCard* card : others) Blame(card, state_.card->unique_effect, state_.card->current.controller);
    field_.QueueDestroy(others, nullptr, WHY_RULE, PLAYER_KEEP);
    return StepResult::kContinue;
  }

  StepResult EndConflict() {
    // Every way out of a conflict passes here, so the card does not stay listed as being in one.
    flow_.unique_conflict_cards.erase(state_.card);
    return StepResult::kFinished;
  }

  // One card at a time, because each has a reason effect of its own and may take another's with it.
  StepResult RemoveNext(CardSet& waiting, uint32_t code) {
    if (waiting.empty()) return StepResult::kContinue;
    // Taken out before anything is queued, so each pass shortens the set and the repetition ends.
    DuelCard* card = waiting.extract(waiting.begin()).value();
    // An earlier removal may have ended the effect; the card then stays where it is.
    if (DuelEffect* effect = card->GetAffectingEffect(code)) {
      Blame(card, effect, effect->GetHandlerPlayer());
      if (code == EFC_SELF_DESTROY) {
        field_.QueueDestroyCard(card, nullptr, WHY_EFFECT, PLAYER_KEEP);
      } else {
        field_.QueueSendCardTo(card, nullptr, WHY_EFFECT, PLAYER_KEEP);
      }
    }
    // Returns to the same step, 10 or 20, until the set is empty and the unit moves on to 11 or
    // 21.
    return unit_.ContinueAt(unit_.Step<RemovalStep>());
  }
};

enum class ShortageStep : uint16_t {
  kBegin = 0,
  // These three run for each player.
  kFindRoom = 1,
  kTakeChosen = 2,
  kNextPlayer = 3,
  kReturnCards = 4,
};

struct ShortageState {
  bool second_player = false;
  CardSet without_room{};
};

class ZoneShortageUnit : public OperationUnit<ShortageState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    const uint8_t player = field_.TurnOrder()[state_.second_player];
    CardSet& returning = flow_.zone_shortage_cards[player];
    switch (unit_.Step<ShortageStep>()) {
      case ShortageStep::kBegin:
        return unit_.ContinueAt(field_.rule < kOneZoneTrapMonsterRule ? ShortageStep::kReturnCards
                                                                      : ShortageStep::kFindRoom);
      case ShortageStep::kFindRoom: return FindRoom(player, returning);
      case ShortageStep::kTakeChosen:
        MoveChosenCards(field_, returning, state_.without_room);
        return StepResult::kContinue;
      case ShortageStep::kNextPlayer:
        // The first pass finds false, stores true and goes back for the other player; the second
        // finds true and moves on.
        return std::exchange(state_.second_player, true) ? StepResult::kContinue
                                                         : unit_.ContinueAt(ShortageStep::kFindRoom);
      case ShortageStep::kReturnCards: break;
    }
    return ReturnCards();
  }

 private:
  StepResult FindRoom(uint8_t player, CardSet& returning) {
    const int32_t room = CountSpellRoom(field_, player);
    // The surplus leaves the set of returning cards. Only if a player has to choose it is there an
    // answer for kTakeChosen to collect.
    const bool asked = SetSurplusAside(field_, player, returning, room, returning, state_.without_room);
    return unit_.ContinueAt(asked ? ShortageStep::kTakeChosen : ShortageStep::kNextPlayer);
  }

  StepResult ReturnCards() {
    for (const uint8_t player : field_.TurnOrder()) {
      for (DuelCard* card : flow_.zone_shortage_cards[player]) {
        card->ApplyReset(RSTF_TURN_SET, RSTF_KIND_EVENT);
        if (field_.rule < kOneZoneTrapMonsterRule) field_.UpdateDisabledZones();
        field_.QueueMoveToField(card, player, player, ZONE_SPELL, card->current.position, false, MoveMode::kByRule);
      }
    }
    // Holds the surplus of both players; under the older rules it is empty, as no room was
    // counted.
    SendToGraveByRule(field_, state_.without_room);
    return StepResult::kFinished;
  }
};

}  // namespace

void DuelField::QueueUniqueConflict(DuelCard* card, uint8_t player) {
  AddUnit(PROC_RULE_REMOVAL).With(RemovalState{card, player});
}

void DuelField::QueueRuleDestroy() { AddUnit(PROC_RULE_REMOVAL).StartAt(RemovalStep::kDestroyNext); }

void DuelField::QueueRuleSendToGrave() { AddUnit(PROC_RULE_REMOVAL).StartAt(RemovalStep::kSendNextToGrave); }

StepResult DuelField::RunRuleRemovalUnit(ProcessingUnit& unit) { return RuleRemovalUnit(*this, unit).Run(); }

void DuelField::QueueZoneShortage() { AddUnit(PROC_ZONE_SHORTAGE); }

StepResult DuelField::RunZoneShortageUnit(ProcessingUnit& unit) { return ZoneShortageUnit(*this, unit).Run(); }

}  // namespace vantor
