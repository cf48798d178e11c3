// The dialogues in which a player chooses cards to release for an effect, or to tribute for a summon. They move no
// card, and leave the choice in the reply just as a card prompt does.
#include <algorithm>
#include <iterator>
#include <numeric>

#include "core/constants/effect_codes.h"
#include "core/field/field.h"
#include "core/flow/prompt_texts.h"
#include "core/operations/selection_support.h"

namespace vantor {
namespace {

// Kept in the unit between steps, and shared by both dialogues. For a plain release the tribute
// fields keep their defaults.
struct SelectionState {
  uint8_t player = 0;
  bool cancelable = false;
  CardsToChoose left{};  // For tributes, `min` is the release value still to be reached.
  // Tributes only.
  DuelCard* summoned = nullptr;
  uint8_t to_player = 0;
  uint32_t zone = 0;
  bool needs_double_tribute = false;  // Nothing but one monster that counts for two will do.
  DuelEffect* once_effect = nullptr;  // Lent one of the opponent's monsters.
};

// Adds up values, not cards: one monster that counts for two and one that counts for one give 3.
int32_t ReleaseValueOf(const CardSet& cards) {
  return std::accumulate(cards.begin(), cards.end(), 0, [](int32_t sum, const DuelCard* card) {
    return sum + static_cast<int32_t>(card->release_value);
  });
}

// Built anew for each step, so whatever has to outlast a prompt lives in the unit's state or in
// the field's flow lists, which the members refer to. A plain member value would be lost while the
// player is thinking.
class Selection {
 public:
  Selection(DuelField& field, ProcessingUnit& unit)
      : field_(field),
        unit_(unit),
        state_(unit.State<SelectionState>()),
        left_(state_.left),
        ordinary_(field.flow.release_candidates),
        opponents_(field.flow.opponent_release_candidates),
        once_(field.flow.once_release_candidates),
        chosen_(field.flow.operated_cards) {}

 protected:
  StepResult AskFor(const CardSet& offered, CardsToChoose count) {
    AskForCards(field_, state_.player, kTextSelectRelease, Snapshot(offered), count, state_.cancelable);
    return StepResult::kContinue;
  }

  StepResult Ask(uint32_t question) {
    field_.QueueSelectYesNo(state_.player, question);
    return StepResult::kContinue;
  }

  // Meaningful only right after a yes/no question. Where a step that tests this is reached without
  // asking, AssumeYes takes the question's place, since the reply would otherwise still hold an
  // earlier answer.
  bool IsDeclined() const { return field_.reply.Int() == 0; }

  // Rebuilds the reply as if a single prompt had offered exactly the chosen cards and all had been
  // taken: the count, then the indices into select_cards. Three cards give the bytes 3, 0, 1, 2.
  // The list and the indices have to be written together, as the indices mean nothing without it.
  StepResult ReportChoice() {
    field_.flow.select_cards = Snapshot(chosen_);
    field_.reply.SetInt(0);
    field_.reply.SetU8(0, static_cast<uint8_t>(chosen_.size()));
    for (size_t index = 0; index < chosen_.size(); ++index) field_.reply.SetU8(index + 1, static_cast<uint8_t>(index));
    return StepResult::kFinished;
  }

  DuelField& field_;
  ProcessingUnit& unit_;
  SelectionState& state_;
  CardsToChoose& left_;
  CardSet& ordinary_;
  const CardSet& opponents_;  // The opponent's monsters that have to be used first.
  const CardSet& once_;       // The opponent's monsters of which one may be used.
  CardSet& chosen_;
};

// ---- Cards to release ----

enum class ReleaseStep : uint16_t {
  kOfferOpponents = 0,
  kTakeOpponents = 1,
  kAskAboutOnce = 2,
  kOfferOnce = 3,
  kTakeOnce = 4,
  kOfferOrdinary = 5,
  kTakeOrdinary = 6,
  kReport = 7,
};

// Goes through the opponent's compulsory monsters, then at most one of the once-only monsters,
// then the ordinary cards, lowering left_ after each of the first two so that the next prompt asks
// only for the remainder.
class ReleaseSelection : Selection {
 public:
  using Selection::Selection;

  StepResult Run() {
    switch (unit_.Step<ReleaseStep>()) {
      case ReleaseStep::kOfferOpponents: return OfferOpponents();
      case ReleaseStep::kTakeOpponents: return TakeOpponents();
      case ReleaseStep::kAskAboutOnce: return AskAboutOnce();
      case ReleaseStep::kOfferOnce:
        return IsDeclined() ? unit_.ContinueAt(ReleaseStep::kOfferOrdinary) : AskFor(once_, {1, 1});
      case ReleaseStep::kTakeOnce: return TakeOnce();
      case ReleaseStep::kOfferOrdinary: return AskFor(ordinary_, left_);
      case ReleaseStep::kTakeOrdinary: AddChosenCards(field_, chosen_); return StepResult::kContinue;
      case ReleaseStep::kReport: return ReportChoice();
    }
    return StepResult::kFinished;
  }

 private:
  StepResult OfferOpponents() {
    // The set is shared with other operations, so earlier contents must not leak into this choice.
    chosen_.clear();
    return opponents_.empty() ? unit_.ContinueAt(ReleaseStep::kAskAboutOnce) : AskFor(opponents_, left_);
  }

  StepResult TakeOpponents() {
    const auto count = std::ssize(field_.ChosenCards());
    // Nothing was chosen before this prompt, so if no more can be added its own reply and card
    // list already are the result, and no report is needed.
    if (count == left_.max || (ordinary_.empty() && once_.empty())) return StepResult::kFinished;
    AddChosenCards(field_, chosen_);
    left_.Reduce(count);
    return StepResult::kContinue;
  }

  StepResult AskAboutOnce() {
    if (once_.empty()) return unit_.ContinueAt(ReleaseStep::kOfferOrdinary);
    // The player has a say only if the ordinary cards suffice alone. With a minimum of 2 and one
    // ordinary card, the once-only monster is needed and the question is skipped.
    if (std::ssize(ordinary_) >= left_.min) return Ask(kTextAskReleaseOpponents);
    return AssumeYes(field_, unit_, ReleaseStep::kOfferOnce);
  }

  StepResult TakeOnce() {
    if (DuelCard* card = ChosenCard(field_)) {
      chosen_.insert(card);
      left_.Reduce(1);
      // The release itself spends the effect's count.
      if (DuelEffect* effect = card->GetAffectingEffect(EFC_ONCE_RELEASABLE_BY_OPPONENT)) {
        field_.flow.pending_release_effects.push_back(effect);
      }
    }
    // Leaves for the report when the maximum is used up or no ordinary card remains; otherwise the
    // ordinary prompt asks for the rest.
    return unit_.ContinueAt(left_.max == 0 || ordinary_.empty() ? ReleaseStep::kReport : ReleaseStep::kOfferOrdinary);
  }
};

// ---- Tributes ----

enum class TributeStep : uint16_t {
  kOfferZoneFreeing = 0,
  kTakeZoneFreeing = 1,
  kPlan = 2,
  kOfferOnce = 3,
  kTakeOnce = 4,
  kOfferOpponents = 5,
  kTakeOpponents = 6,
  kOfferOrdinary = 7,
  kTakeRest = 8,
  kReport = 9,
};

constexpr int32_t kDoubleTribute = 2;

// Counts tributes by value towards the minimum but by card towards the maximum, and first makes
// sure that the summoned monster will have a zone. Steps that can settle the choice early call
// Report directly.
class TributeSelection : Selection {
 public:
  using Selection::Selection;

  StepResult Run() {
    switch (unit_.Step<TributeStep>()) {
      case TributeStep::kOfferZoneFreeing: return OfferZoneFreeing();
      case TributeStep::kTakeZoneFreeing: return TakeZoneFreeing();
      case TributeStep::kPlan: return IsDeclined() ? Report() : Plan();
      case TributeStep::kOfferOnce: return OfferOnce();
      case TributeStep::kTakeOnce: return TakeOnce();
      case TributeStep::kOfferOpponents: return OfferOpponents();
      case TributeStep::kTakeOpponents: return TakeOpponents();
      case TributeStep::kOfferOrdinary: return IsDeclined() ? Report() : AskForRest(ordinary_, left_);
      case TributeStep::kTakeRest: return TakeRest();
      case TributeStep::kReport: return Report();
    }
    return StepResult::kFinished;
  }

 private:
  // A tribute prompt that needs no card also accepts -1, which then only means "none".
  bool IsCancelled() const { return state_.cancelable && field_.reply.IsCancelled(); }

  // Replaces whatever the last prompt left in the reply, so the caller sees a cancellation even if
  // cards were chosen in earlier prompts.
  StepResult Cancel() {
    field_.reply.SetInt(ReplyBuffer::kCancelled);
    return StepResult::kFinished;
  }

  void QueueTributePrompt(const CardSet& offered, CardsToChoose count) {
    field_.flow.select_cards = Snapshot(offered);
    field_.WriteSelectHint(state_.player, kTextSelectRelease);
    field_.QueueSelectTributeCards(state_.player, ToPromptCount(count.min), ToPromptCount(count.max),
                                   state_.cancelable);
  }

  StepResult AskForRest(const CardSet& offered, CardsToChoose count) {
    QueueTributePrompt(offered, count);
    return unit_.ContinueAt(TributeStep::kTakeRest);
  }

  // The zone mask has one bit per sequence: with only bit 2 set, a monster of to_player at
  // sequence 2 qualifies and one at sequence 3 does not.
  bool FreesAZone(const DuelCard* card) const {
    return card->IsLocation(ZONE_MONSTER) && card->current.controller == state_.to_player &&
           (state_.zone >> card->Sequence() & 1) != 0;
  }

  StepResult OfferZoneFreeing() {
    chosen_.clear();
    if (field_.CountFreeZonesInMask(state_.summoned, state_.to_player, ZONE_MONSTER, state_.player, ZONE_USE_PLACE,
                                    state_.zone) > 0) {
      return AssumeYes(field_, unit_, TributeStep::kPlan);
    }
    CardSet freeing = ordinary_;
    std::erase_if(freeing, [&](const DuelCard* card) { return !FreesAZone(card); });
    // If the other cards could reach the value alone, the player might free no zone, so one
    // freeing card is demanded first. With a minimum of 2 and three cards worth 1 each, two of
    // them freeing, the others reach only 1 and a single prompt will do.
    const int32_t value_of_others = ReleaseValueOf(ordinary_) - ReleaseValueOf(freeing);
    if (!opponents_.empty() || !once_.empty() || value_of_others >= left_.min) return AskFor(freeing, {1, 1});
    // No choice reaches the value without freeing a zone, so one prompt settles everything.
    QueueTributePrompt(ordinary_, left_);
    return StepResult::kFinished;
  }

  StepResult TakeZoneFreeing() {
    DuelCard* card = ChosenCard(field_);
    if (!card) return Cancel();
    chosen_.insert(card);
    // Taken out of the candidates so that it is neither offered again nor counted again in the
    // sums of Plan.
    ordinary_.erase(card);
    if (ReleaseValueOf(chosen_) < left_.min) return AssumeYes(field_, unit_, TributeStep::kPlan);
    // left_ is still the original count here, so a maximum of 1 means that this card was the only
    // one allowed.
    if (left_.max <= 1) return Report();
    if (!opponents_.empty()) return AssumeYes(field_, unit_, TributeStep::kPlan);
    return ordinary_.empty() && once_.empty() ? Report() : Ask(kTextAskMoreTributes);
  }

  // Subtracts all chosen cards from left_, so it must start from a left_ that does not yet reflect
  // them. One card worth 2 turns a minimum of 2 and a maximum of 2 into 0 and 1. Plan therefore
  // keeps the result local, and only TakeOpponents stores it, once.
  CardsToChoose LeftAfterChosen() const {
    CardsToChoose left = left_;
    left.Reduce(ReleaseValueOf(chosen_), std::ssize(chosen_));
    return left;
  }

  StepResult Plan() {
    // Each card chosen so far will vacate a place, so it counts as room.
    const auto room = field_.GetMZoneLimitLeft(state_.to_player, state_.player, ZONE_USE_PLACE) + std::ssize(chosen_);
    const CardsToChoose left = LeftAfterChosen();
    if ((opponents_.empty() && once_.empty()) || (room <= 0 && left.min <= 1)) return AskForRest(ordinary_, left);
    // The compulsory monsters can fill every remaining place in the choice, so nothing else is
    // offered.
    if (std::ssize(opponents_) >= left.max) return AskForRest(opponents_, left);

    const int32_t available = ReleaseValueOf(ordinary_) + ReleaseValueOf(opponents_);
    // Only one once-only monster may be taken, so with nothing else available and a value of 2 to
    // reach, that one has to count for two. The flag is stored because the offer is made in a
    // later step.
    state_.needs_double_tribute = available == 0 && left.min == kDoubleTribute;
    if (available < left.min) return AssumeYes(field_, unit_, TributeStep::kOfferOnce);
    return once_.empty() ? unit_.ContinueAt(TributeStep::kOfferOpponents) : Ask(kTextAskTributeOpponents);
  }

  StepResult OfferOnce() {
    if (IsDeclined()) return unit_.ContinueAt(TributeStep::kOfferOpponents);
    CardSet offered = once_;
    if (state_.needs_double_tribute) {
      std::erase_if(offered, [](const DuelCard* card) { return card->release_value != kDoubleTribute; });
    }
    return AskFor(offered, {1, 1});
  }

  StepResult TakeOnce() {
    DuelCard* card = ChosenCard(field_);
    if (!card) return Cancel();
    chosen_.insert(card);
    // Only remembered here: Report spends the count, so cancelling at a later prompt leaves it
    // unspent.
    state_.once_effect = card->GetAffectingEffect(EFC_ONCE_TRIBUTABLE_BY_OPPONENT);
    return StepResult::kContinue;
  }

  StepResult OfferOpponents() {
    // Minimum and maximum are equal, so every one of these monsters must be taken. They fit,
    // because Plan comes this far only with fewer of them than the remaining maximum: with 3 left
    // there are at most 2, which leaves room for one once-only monster.
    const auto all = static_cast<int32_t>(opponents_.size());
    return AskFor(opponents_, {all, all});
  }

  StepResult TakeOpponents() {
    if (IsCancelled()) return Cancel();
    AddChosenCards(field_, chosen_);
    left_ = LeftAfterChosen();
    // A value still missing makes the ordinary cards compulsory. Otherwise they are optional, and
    // a "no" leads the next step to Report.
    if (left_.min > 0) return AssumeYes(field_, unit_, TributeStep::kOfferOrdinary);
    return left_.max > 0 && !ordinary_.empty() ? Ask(kTextAskMoreTributes) : Report();
  }

  StepResult TakeRest() {
    if (IsCancelled()) return Cancel();
    AddChosenCards(field_, chosen_);
    return StepResult::kContinue;
  }

  // Ends the unit wherever it is called from, so the remembered effect is charged once per
  // dialogue.
  StepResult Report() {
    if (state_.once_effect) state_.once_effect->UseCountLimit(PLAYER_NONE);
    return ReportChoice();
  }
};

}  // namespace

void DuelField::QueueSelectRelease(uint8_t player, bool cancelable, uint8_t min, uint8_t max) {
  AddUnit(PROC_SELECT_RELEASE).With(SelectionState{player, cancelable, {min, max}});
}

StepResult DuelField::RunReleaseSelectUnit(ProcessingUnit& unit) { return ReleaseSelection(*this, unit).Run(); }

// The mask is cut to the main monster zones, so FreesAZone cannot match a monster standing outside
// them.
void DuelField::QueueSummonTribute(DuelCard* card, uint8_t player, bool cancelable, uint8_t min, uint8_t max,
                                   uint8_t to_player, uint32_t zone) {
  AddUnit(PROC_SELECT_TRIBUTE)
      .With(SelectionState{player, cancelable, {min, max}, card, to_player, zone & ZMASK_MAIN_MONSTER});
}

StepResult DuelField::RunTributeSelectUnit(ProcessingUnit& unit) { return TributeSelection(*this, unit).Run(); }

}  // namespace vantor
