// The `Duel` functions for coins, dice and the hand game.
#include <algorithm>
#include <limits>

#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// The one count below 1 that TossCoin accepts. It asks for tosses until tails comes up instead of
// a fixed number.
constexpr int32_t kUntilTails = -1;

// Returns the first coin_count entries, not the whole array. It serves scripts directly and is
// also the continuation that gives TossCoin its results.
std::vector<uint8_t> GetCoinResult(ScriptCall& call) {
  const FlowState& flow = call.field().flow;
  return {flow.coin_results.begin(), flow.coin_results.begin() + flow.coin_count};
}

void TossCoin(ActingCall& call, PlayerArg player, int32_t count) {
  if (count <= 0 && count != kUntilTails) return;
  DuelField& field = call.field();
  // The cap leaves kUntilTails alone, because -1 is below kMaxCoins.
  field.QueueTossCoin(field.reason_effect, field.reason_player, player, std::min<int32_t>(count, kMaxCoins));
  call.Yield<GetCoinResult>();
}

void SetCoinResult(ScriptCall& call) {
  // Script arguments are numbered from 1, hence i + 1. An argument of 1 is stored as 1, other
  // numbers as 0.
  for (size_t i = 0; i < kMaxCoins; ++i) call.field().flow.coin_results[i] = call.Arg<int32_t>(i + 1) == 1;
}

// There are only so many dice, and the first player takes theirs first.
struct DiceCounts {
  // Asking for kMaxDice and 2 more gives kMaxDice and 0.
  DiceCounts(int32_t wanted, int32_t wanted_by_opponent)
      : own(std::min<int32_t>(wanted, kMaxDice)), opponent(std::min<int32_t>(wanted_by_opponent, kMaxDice - own)) {}

  // Must stay declared before opponent: members are initialised in this order, and opponent's
  // limit is worked out from own.
  uint8_t own;
  uint8_t opponent;
};

std::vector<uint8_t> DiceResults(ScriptCall& call, size_t count) {
  const auto& results = call.field().flow.dice_results;
  return {results.begin(), results.begin() + count};
}

std::vector<uint8_t> DiceContinuation(ScriptCall& call, AnyArg /*player*/, int32_t own, Counted<int32_t> opponent) {
  // Works out the counts again from the script's arguments, with the same capping as TossDice, so
  // it reads as many results as were rolled.
  const DiceCounts counts(own, opponent);
  return DiceResults(call, counts.own + counts.opponent);
}

void TossDice(ActingCall& call, PlayerArg player, int32_t own, Counted<int32_t> opponent) {
  // Keeps negative numbers away from DiceCounts, whose fields are unsigned bytes.
  if (own < 1 || opponent < 0) return;
  DuelField& field = call.field();
  const DiceCounts counts(own, opponent);
  field.QueueTossDice(field.reason_effect, field.reason_player, player, counts.own, counts.opponent);
  call.Yield<DiceContinuation>();
}

void SetDiceResult(ScriptCall& call) {
  for (size_t i = 0; i < kMaxDice; ++i) {
    const int32_t result = call.Arg<int32_t>(i + 1);
    // A result outside 1 to 255 becomes 1: 6 stays 6, while 0 and 300 are stored as 1.
    call.field().flow.dice_results[i] = result >= 1 && result <= std::numeric_limits<uint8_t>::max() ? result : 1;
  }
}

void RockPaperScissors(ActingCall& call, Counted<bool, true> repeat) {
  call.field().QueueRockPaperScissors(repeat);
  call.Yield<ReplyIntContinuation>();
}

constexpr LibraryFunction kFunctions[] = {
    {"TossCoin", Bind<TossCoin>, kChangesDuel},
    {"GetCoinResult", Bind<GetCoinResult>},
    {"SetCoinResult", Bind<SetCoinResult>, kChangesDuel},
    {"TossDice", Bind<TossDice>, kChangesDuel},
    {"GetDiceResult", [](ScriptCall& call) { return DiceResults(call, kMaxDice); }},
    {"SetDiceResult", Bind<SetDiceResult>, kChangesDuel},
    {"RockPaperScissors", Bind<RockPaperScissors>, kChangesDuel},
};

}  // namespace

LibraryTable DuelChanceFunctions() { return kFunctions; }

}  // namespace vantor
