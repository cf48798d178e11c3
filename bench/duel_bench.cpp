// Whole duels of the starter decks on one core. The figures include the random players and their message decoding.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>

#include "bench/hook_comparison.h"
#include "core/objects/duel.h"
#include "core/script/object_arena.h"
#include "tests/support/duel/random_duel.h"
#include "tests/support/files/build_paths.h"

namespace vantor {
namespace {

// The allocator's blocks, and the pages of the duels' arenas, which the allocator does not hand out.
double HeapBytesInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd + ObjectArena::HeldInProcess());
}

benchmark::Counter Bytes(double bytes) { return {bytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024}; }

// From creation to destruction, so that the rate is what a busy host would see.
void PlayRandomDuels(benchmark::State& state) {
  uint32_t seed = 0;
  double prompts = 0;
  for (auto _ : state) {
    RandomDuel duel({.seed = seed++});
    duel.PlayToEnd();
    prompts += duel.prompts_answered();
  }
  state.counters["prompts"] = {prompts, benchmark::Counter::kIsRate};
  state.counters["prompts_a_duel"] = {prompts, benchmark::Counter::kAvgIterations};
}
BENCHMARK(PlayRandomDuels)->Iterations(300)->Unit(benchmark::kMillisecond);

double SecondsToPlay(uint32_t seed) {
  const auto start = std::chrono::steady_clock::now();
  RandomDuel(RandomDuelSettings::Varied(seed)).PlayToEnd();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the scripts' budget costs: its hook and every charge, the bytes they allocate included. Each seed is played with
// the hook and without it, in turns, so that both meet the same duels and the same machine.
void RandomDuelsWithAndWithoutTheBudget(benchmark::State& state) {
  CompareWithAndWithoutTheHook(state, 1, SecondsToPlay);
}
BENCHMARK(RandomDuelsWithAndWithoutTheBudget)->Iterations(300)->Unit(benchmark::kMillisecond);

struct ScriptFigures {
  double longest_call = 0;
  double largest_own_call = 0;
  double largest_own_call_outside_setups = 0;
  int most_given_calls = 0;
  int most_resumes = 0;
  double largest_nested_call = 0;
  double most_passed_over_share = 0;
  double largest_action = 0;
  double largest_card_action = 0;
  double largest_heap = 0;
  double largest_holding = 0;
  ActionOutput largest_output;
  size_t most_cards = 0;
  size_t most_kept = 0;
  size_t most_kept_for_copies = 0;
  size_t most_kept_by_a_copy = 0;
  size_t most_kept_beyond_by_copies = 0;
  int most_log_lines_in_action = 0;
  int most_log_lines_in_duel = 0;

  void Take(const DuelInstance& duel) {
    most_kept = std::max(most_kept, duel.kept_objects().most_of_an_owner());
    most_kept_for_copies = std::max(most_kept_for_copies, duel.kept_objects().most_for_copies_of_an_owner());
    most_kept_by_a_copy = std::max(most_kept_by_a_copy, duel.most_kept_by_a_copy());
    most_kept_beyond_by_copies = std::max(most_kept_beyond_by_copies, duel.most_kept_beyond_by_copies());
    largest_output.TakeLargest(duel.largest_action_output());
    most_cards = std::max(most_cards, duel.most_cards());
    const ScriptLogLines& log_lines = duel.script_host.log_lines();
    most_log_lines_in_action = std::max(most_log_lines_in_action, log_lines.most_of_an_owner_in_action());
    most_log_lines_in_duel = std::max(most_log_lines_in_duel, log_lines.most_of_an_owner_in_duel());
    const ScriptBudget& budget = duel.script_host.budget;
    longest_call = std::max(longest_call, static_cast<double>(budget.largest_call()));
    largest_own_call = std::max(largest_own_call, static_cast<double>(budget.largest_own_call()));
    largest_own_call_outside_setups =
        std::max(largest_own_call_outside_setups, static_cast<double>(budget.largest_own_call_outside_setups()));
    most_given_calls = std::max(most_given_calls, budget.most_given_calls());
    most_resumes = std::max(most_resumes, budget.most_resumes());
    largest_nested_call = std::max(largest_nested_call, static_cast<double>(budget.largest_nested_call()));
    most_passed_over_share =
        std::max(most_passed_over_share, static_cast<double>(budget.most_nested_passed_over_share()));
    largest_action = std::max(largest_action, static_cast<double>(budget.largest_action()));
    largest_card_action = std::max(largest_card_action, static_cast<double>(budget.largest_card_action()));
    largest_heap = std::max(largest_heap, static_cast<double>(budget.peak_heap_bytes()));
    largest_holding = std::max(largest_holding, static_cast<double>(budget.peak_owner_bytes()));
  }
};

// The starter puzzles, as far as their first prompt.
void TakePuzzleFigures(ScriptFigures& figures) {
  for (const auto& file : std::filesystem::directory_iterator(StarterDataFolder() / "single")) {
    TestTable table;
    CoreLoadScript(table.duel(), "./single/" + file.path().filename().string());
    CoreStartDuel(table.duel(), 0);
    table.RunToPrompt();
    figures.Take(*table.duel());
  }
}

// The most that the starter set's scripts spend: the longest call from the core and the largest action (everything the
// core does between two prompts), in instructions and the bytes they allocate, the largest heap of one duel's
// interpreter and of one card or file in it, the most messages, bytes and events of one action, the most cards of one
// duel, and the most lines of the log that one card or file writes. Each is shown beside the budget or cap set over it,
// which must stay far above it.
void ScriptSpending(benchmark::State& state) {
  ScriptFigures figures;
  TakePuzzleFigures(figures);
  uint32_t seed = 0;
  for (auto _ : state) {
    RandomDuel duel(RandomDuelSettings::Varied(seed++));
    duel.PlayToEnd();
    figures.Take(*duel.duel());
  }
  state.counters["longest_call_instructions"] = figures.longest_call;
  state.counters["call_budget"] = static_cast<double>(kScriptInstructionBudget);
  // What one call spent of its own, without the calls that the core made within it, in all and outside the setups,
  // beside what a call may spend so in the action's overtime.
  state.counters["largest_own_call_instructions"] = figures.largest_own_call;
  state.counters["largest_own_call_outside_setups_instructions"] = figures.largest_own_call_outside_setups;
  state.counters["overtime_own_call_instructions"] = static_cast<double>(kScriptOvertimeOwnCallBudget);
  // The calls of its own card's functions that one call gave the core, and its resumes, in the players' actions,
  // beside how many of them are left out of its own there.
  state.counters["most_given_calls_of_a_call"] = figures.most_given_calls;
  state.counters["given_calls_left_out"] = kScriptOwnGivenCallsLeftOut;
  state.counters["most_resumes_of_a_call"] = figures.most_resumes;
  state.counters["resumes_left_out"] = kScriptOwnResumesLeftOut;
  // A value function or a filter that the core calls within another call, beside what it may put on its caller's
  // account at each call.
  state.counters["largest_nested_call_instructions"] = figures.largest_nested_call;
  state.counters["nested_call_on_callers_account"] = static_cast<double>(kScriptNestedCallOnCallersAccount);
  // Past this, such a call is heavier than any honest one, and stays its function's wherever a caller keeps it.
  state.counters["heavy_nested_call"] = static_cast<double>(kScriptHeavyNestedCall);
  // Past this by itself, without the calls within it, such a call stays its function's where a caller ends over the
  // share with it.
  state.counters["big_nested_call"] = static_cast<double>(kScriptBigNestedCall);
  // A call within a call that makes few calls and ends over the share by them puts all of it on the account of a caller
  // that loops: how much one ever did, in honest duels.
  state.counters["few_nested_calls"] = kScriptFewNestedCalls;
  state.counters["most_nested_passed_over_share_instructions"] = figures.most_passed_over_share;
  state.counters["largest_action_instructions"] = figures.largest_action;
  state.counters["action_budget"] = static_cast<double>(kScriptActionBudget);
  state.counters["largest_card_action_instructions"] = figures.largest_card_action;
  state.counters["largest_heap_bytes"] = Bytes(figures.largest_heap);
  state.counters["memory_cap"] = Bytes(static_cast<double>(kScriptMemoryCap));
  // What one card or file holds, beside what one may hold with its request and still draw on the reserve.
  state.counters["largest_holding_bytes"] = Bytes(figures.largest_holding);
  state.counters["modest_holding"] = Bytes(static_cast<double>(kScriptModestHolding));
  // What one card or file keeps of effects, cards and kept groups, beside what one may keep and still draw on the
  // part of their share that is not open to all.
  state.counters["largest_kept_objects_bytes"] = Bytes(static_cast<double>(figures.most_kept));
  state.counters["modest_kept_objects"] = Bytes(static_cast<double>(kModestKeptObjects));
  // What copies of other cards' scripts keep for a copier: one copy, beside what it may keep freely and at most; all
  // of a copier's, beside what they may keep and still draw on the reserve; and those of one script beyond what each
  // keeps freely, beside what they may keep so over all of them.
  state.counters["largest_kept_by_a_copy_bytes"] = Bytes(static_cast<double>(figures.most_kept_by_a_copy));
  state.counters["kept_freely_by_a_copy"] = Bytes(static_cast<double>(kKeptFreelyByACopy));
  state.counters["most_kept_by_a_copy"] = Bytes(static_cast<double>(kMostKeptByACopy));
  state.counters["largest_kept_by_copies_for_a_copier_bytes"] =
      Bytes(static_cast<double>(figures.most_kept_for_copies));
  state.counters["modest_kept_by_copies"] = Bytes(static_cast<double>(kModestKeptByCopies));
  state.counters["largest_kept_beyond_by_copies_bytes"] =
      Bytes(static_cast<double>(figures.most_kept_beyond_by_copies));
  state.counters["most_kept_beyond_by_copies"] = Bytes(static_cast<double>(kMostKeptBeyondByCopies));
  state.counters["largest_action_messages"] = static_cast<double>(figures.largest_output.messages);
  state.counters["action_message_cap"] = static_cast<double>(kActionMessageCap);
  state.counters["largest_action_bytes"] = Bytes(static_cast<double>(figures.largest_output.bytes));
  state.counters["action_byte_cap"] = Bytes(static_cast<double>(kActionMessageByteCap));
  state.counters["largest_action_events"] = static_cast<double>(figures.largest_output.events);
  state.counters["action_event_cap"] = static_cast<double>(kActionEventCap);
  // A single call may write and raise a share of the action's caps: the largest action stands for the largest call.
  state.counters["call_message_cap"] = static_cast<double>(kActionMessageCap / kCallShareOfActionOutput);
  state.counters["call_byte_cap"] = Bytes(static_cast<double>(kActionMessageByteCap / kCallShareOfActionOutput));
  state.counters["call_event_cap"] = static_cast<double>(kActionEventCap / kCallShareOfActionOutput);
  // Past the action's budget, only a function or card that spent this much of it is silenced, and the action runs at
  // most this much in all.
  state.counters["least_offending_instructions"] = static_cast<double>(kScriptOffenderInstructions);
  state.counters["most_action_instructions"] =
      static_cast<double>(kScriptActionBudget + kScriptActionBudget / kOvertimeShareOfPool);
  // In the overtime, what a call may spend before a full collection that it needs stops it.
  state.counters["overtime_call_instructions"] = static_cast<double>(kScriptOvertimeCallBudget);
  // Once the overtime is spent, the cards that spent the most are silenced until the rest spent no more than this.
  state.counters["kept_past_overtime_instructions"] = static_cast<double>(kScriptActionBudget / kKeptShareOfPool);
  state.counters["most_cards_of_a_duel"] = static_cast<double>(figures.most_cards);
  state.counters["duel_card_cap"] = static_cast<double>(kDuelCardCap);
  state.counters["most_log_lines_of_an_owner_in_action"] = figures.most_log_lines_in_action;
  state.counters["log_lines_of_an_owner_in_action"] = kMostLogLinesOfOwnerInAction;
  state.counters["most_log_lines_of_an_owner_in_duel"] = figures.most_log_lines_in_duel;
  state.counters["log_lines_of_an_owner_in_duel"] = kMostLogLinesOfOwnerInDuel;
}
BENCHMARK(ScriptSpending)->Iterations(10'000)->Unit(benchmark::kMillisecond);

void CreateDuelWithTwoDecks(benchmark::State& state) {
  uint32_t seed = 0;
  for (auto _ : state) RandomDuel duel({.seed = seed++});
}
BENCHMARK(CreateDuelWithTwoDecks)->Unit(benchmark::kMillisecond);

// The most that one duel ever holds, and what is still held after the last of them beyond what the first left.
void DuelMemory(benchmark::State& state) {
  RandomDuel({.seed = 0}).PlayToEnd();
  const double at_rest = HeapBytesInUse();
  uint32_t seed = 0;
  double peak = 0;
  for (auto _ : state) {
    RandomDuel duel(RandomDuelSettings::Varied(seed++));
    while (duel.Step()) {
      duel.messages.clear();
      peak = std::max(peak, HeapBytesInUse() - at_rest);
    }
  }
  const double growth = HeapBytesInUse() - at_rest;
  state.counters["peak_bytes"] = Bytes(peak);
  state.counters["growth_bytes"] = Bytes(growth);
}
BENCHMARK(DuelMemory)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
