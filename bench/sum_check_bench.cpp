// How long it takes to find that no choice among 40 two-valued cards meets a sum. Trying them all would mean 3^40
// tries.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/field/sum_checks.h"

namespace vantor {
namespace {

constexpr uint32_t kCards = 40;

// Only even values, so that no odd sum can be met. The scale is 1 for levels and 100 for attack values.
std::vector<uint32_t> EvenCards(uint32_t scale) {
  std::vector<uint32_t> cards;
  for (uint32_t i = 0; i < kCards; ++i) cards.push_back(2 * scale * (1 + i % 6) | (2 * scale * (1 + i % 13) + 2) << 16);
  return cards;
}

void UnsatisfiableExactSum(benchmark::State& state) {
  const auto scale = static_cast<int32_t>(state.range(0));
  const std::vector<uint32_t> cards = EvenCards(scale);
  for (auto _ : state) {
    if (CheckSumEqual(cards, 300 * scale + 1, 1, kCards - 1, 0)) state.SkipWithError("an odd sum was met");
  }
}
BENCHMARK(UnsatisfiableExactSum)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

void UnsatisfiableAtLeastSum(benchmark::State& state) {
  const auto scale = static_cast<int32_t>(state.range(0));
  std::vector<uint32_t> cards = EvenCards(scale);
  // A forced card of value 1 allows no overshoot, and makes every total odd.
  cards.insert(cards.begin(), 1);
  for (auto _ : state) {
    if (CheckSumGreater(cards, 300 * scale, 1)) state.SkipWithError("an even sum was met");
  }
}
BENCHMARK(UnsatisfiableAtLeastSum)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// What the sum prompt asks of a reply that names all the cards.
void WrongSumReply(benchmark::State& state) {
  const auto scale = static_cast<int32_t>(state.range(0));
  const std::vector<uint32_t> cards = EvenCards(scale);
  for (auto _ : state) {
    if (CheckSumReachable(cards, 400 * scale + 1)) state.SkipWithError("an odd sum was accepted");
  }
}
BENCHMARK(WrongSumReply)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
