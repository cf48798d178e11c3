// Whole duels of the starter decks on one core. The figures include the random players and their message decoding.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>

#include "tests/support/duel/random_duel.h"

namespace vantor {
namespace {

double HeapBytesInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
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
