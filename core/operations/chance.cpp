// Coins, dice and the hand game.
#include <algorithm>
#include <span>

#include "core/flow/effect_walk_charges.h"
#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

// Draws coins and dice and plays the hand game, each as a unit that runs in steps. A toss first
// offers itself to an effect that may decide it; if none does, it stores random results in flow_,
// reports them and raises an event, and its second step raises the closing event. The hand game
// asks player 0, then player 1, through the shared reply buffer, and keeps the first hand in its
// state meanwhile.
constexpr int32_t kTossUntilZero = -1;
constexpr int32_t kDieFaces = 6;

// Between the two steps, continuous effects may still change the results.
enum class TossStep : uint16_t { kToss = 0, kAnnounce = 1 };

// `by_player` is passed on as the player behind the events, while `player` is the one who tosses.
struct TossState {
  DuelEffect* effect = nullptr;
  uint8_t by_player = PLAYER_NONE;
  uint8_t player = 0;
  int32_t count = 0;
  uint8_t opponent_count = 0;  // Of dice.
};

class TossUnit : public OperationUnit<TossState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult RunCoins() {
    // Uses the number of coins stored by the first step, because the requested count may have been
    // kTossUntilZero.
    if (unit_.Step<TossStep>() == TossStep::kAnnounce) return Announce(EVC_COIN_TOSSED, flow_.coin_count);
    const bool until_zero = state_.count == kTossUntilZero;
    // Zero and the other negative counts toss nothing and raise no event.
    if (state_.count <= 0 && !until_zero) return StepResult::kFinished;
    flow_.coin_results = {};
    // The decider replaces the whole toss, so neither event is raised from here.
    if (HandOverTo(EFC_COIN_DECIDER, state_.count)) return StepResult::kFinished;
    const size_t most = until_zero ? kMaxCoins : state_.count;
    size_t tossed = 0;
    while (tossed < most) {
      const auto side = static_cast<uint8_t>(field_.duel.RandomInRange(0, 1));
      flow_.coin_results[tossed++] = side;
      // The closing 0 is one of the results: 1, 1, 0 counts as three coins. A run without a 0 ends
      // at kMaxCoins.
      if (until_zero && side == 0) break;
    }
    flow_.coin_count = static_cast<int32_t>(tossed);
    field_.duel.Write(DMSG_COIN_RESULT).U8(state_.player).U8(tossed).Bytes(std::span(flow_.coin_results).first(tossed));
    Raise(EVC_COIN_RESULTS_MADE, state_.count);
    return StepResult::kContinue;
  }

  StepResult RunDice() {
    // Packs both counts into one event value, the opponent's in the upper half: 2 and 1 dice give
    // 0x00010002.
    const uint32_t counts = state_.count | state_.opponent_count << 16;
    if (unit_.Step<TossStep>() == TossStep::kAnnounce) return Announce(EVC_DICE_ROLLED, counts);
    flow_.dice_results = {};
    if (HandOverTo(EFC_DICE_DECIDER, counts)) return StepResult::kFinished;
    const std::span dice(flow_.dice_results);
    Roll(state_.player, dice.first(state_.count));
    // The opponent's dice follow the player's in the same array. With 2 and 1 dice, the player has
    // entries 0 and 1 and the opponent has entry 2.
    if (state_.opponent_count != 0) Roll(1 - state_.player, dice.subspan(state_.count, state_.opponent_count));
    Raise(EVC_DICE_RESULTS_MADE, counts);
    return StepResult::kContinue;
  }

 private:
  // The span looks into flow_.dice_results, so the rolls are stored there directly.
  void Roll(uint8_t player, std::span<uint8_t> dice) {
    for (uint8_t& die : dice) die = static_cast<uint8_t>(field_.duel.RandomInRange(1, kDieFaces));
    field_.duel.Write(DMSG_DICE_RESULT).U8(player).U8(dice.size()).Bytes(dice);
  }

  // The first effect that can decide the toss takes it over entirely. A script can register any number of them, and
  // toss over and over, so the walk is charged as a window's is. What it runs answers the script that asked for the
  // toss, which waits for it.
  bool HandOverTo(uint32_t code, uint32_t value) {
    // The same event serves to test a decider and to run it, so the effect sees the circumstances
    // under which it qualified.
    const RaisedEvent event{.reason_effect = state_.effect,
                            .value = value,
                            .event_player = state_.player,
                            .reason_player = state_.by_player,
                            .raiser = ScriptOwnerId(field_.duel.script_host.RaisingOwner())};
    EffectWalkCharges charges(field_.duel, kEffectOfferWork);
    DuelEffect* found = nullptr;
    for (DuelEffect* decider : field_.effects_by_kind.Find(EffectKind::kContinuous, code)) {
      if (field_.SetsAsideSilenced(charges.Visit(decider))) continue;
      if (decider->IsActivatable(decider->GetHandlerPlayer(), event)) {
        found = decider;
        break;
      }
    }
    // Charged once for all the visited effects, whether or not one was found, and before the
    // decider is queued.
    charges.Charge();
    if (found) field_.QueueContinuousEffect(found->GetHandlerPlayer(), found, event);
    return found != nullptr;
  }

  void Raise(uint32_t code, uint32_t value) {
    field_.RaiseEvent(nullptr, code, state_.effect, 0, state_.by_player, state_.player, value);
    field_.ProcessRaisedEvents();
  }

  StepResult Announce(uint32_t code, uint32_t value) {
    Raise(code, value);
    return StepResult::kFinished;
  }
};

// Hands are numbered from 1. Each beats the one before it, and the first beats the last.
constexpr int32_t kHandCount = 3;
// Hands 1 to 3 fit into two bits, so both share one byte: 2 and 3 become 2 + 3 * 4 = 14.
constexpr int32_t kSecondHandShift = 2;

enum class HandGameStep : uint16_t { kBegin = 0, kTakeFirstHand = 1, kTakeSecondHand = 2 };

struct HandGameState {
  bool repeat = false;
  int32_t first_hand = 0;
};

class HandGameUnit : public OperationUnit<HandGameState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    // Read on each run, but at kBegin no hand has been asked for yet and the value goes unused.
    const int32_t hand = field_.reply.Int();
    const bool is_hand = hand >= 1 && hand <= kHandCount;
    switch (unit_.Step<HandGameStep>()) {
      case HandGameStep::kBegin: return Ask(0);
      // Anything but a hand asks player 0 again, and the next reply overwrites what was stored.
      case HandGameStep::kTakeFirstHand: state_.first_hand = hand; return Ask(is_hand ? 1 : 0);
      case HandGameStep::kTakeSecondHand: break;
    }
    // A bad second reply repeats only the second question; the first hand is kept.
    return is_hand ? Compare(state_.first_hand, hand) : Ask(1);
  }

 private:
  StepResult Ask(uint8_t player) {
    field_.duel.Write(DMSG_HAND_GAME_PROMPT).U8(player);
    // 0 is not a hand, so a reply left over from the previous question cannot be taken for the
    // answer to this one.
    field_.reply.SetInt(0);
    return unit_.ContinueAt(player == 0 ? HandGameStep::kTakeFirstHand : HandGameStep::kTakeSecondHand);
  }

  StepResult Compare(int32_t first, int32_t second) {
    field_.duel.Write(DMSG_HAND_GAME_RESULT).U8(first | second << kSecondHandShift);
    // The hand that beats `first` is the next one, wrapping after the last: for 1 it is 2, and for
    // 3 it is 3 % 3 + 1 = 1. If `second` is that hand, player 1 wins.
    if (first != second) return FinishWith(second == first % kHandCount + 1 ? 1 : 0);
    return state_.repeat ? unit_.ContinueAt(HandGameStep::kBegin) : FinishWith(PLAYER_NONE);
  }
};

}  // namespace

void DuelField::QueueTossCoin(DuelEffect* effect, uint8_t by_player, uint8_t player, int32_t count) {
  // Only the upper end is limited, so kTossUntilZero passes through unchanged.
  AddUnit(PROC_TOSS_COIN).With(TossState{effect, by_player, player, std::min<int32_t>(count, kMaxCoins)});
}

StepResult DuelField::RunTossCoinUnit(ProcessingUnit& unit) { return TossUnit(*this, unit).RunCoins(); }

void DuelField::QueueTossDice(DuelEffect* effect, uint8_t by_player, uint8_t player, uint8_t count,
                              uint8_t opponent_count) {
  count = std::min<uint8_t>(count, kMaxDice);
  // The player's dice come first and the opponent gets what is left, which keeps the sum within
  // kMaxDice.
  opponent_count = std::min<uint8_t>(opponent_count, kMaxDice - count);
  AddUnit(PROC_TOSS_DICE).With(TossState{effect, by_player, player, count, opponent_count});
}

StepResult DuelField::RunTossDiceUnit(ProcessingUnit& unit) { return TossUnit(*this, unit).RunDice(); }

void DuelField::QueueRockPaperScissors(bool repeat) { AddUnit(PROC_ROCK_PAPER_SCISSORS).With(HandGameState{repeat}); }

StepResult DuelField::RunRockPaperScissorsUnit(ProcessingUnit& unit) { return HandGameUnit(*this, unit).Run(); }

}  // namespace vantor
