// The checks that run between a click or a keystroke and the next frame. Each has 16 ms.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "client/field/declarable_cards.h"
#include "client/field/pick_sums.h"
#include "content/card_database.h"
#include "core/constants/announce_ops.h"
#include "core/constants/cards.h"

namespace vantor {
namespace {

constexpr int kCandidates = 40;

// Each card has two even values up to `largest`. No choice of them makes an odd total, which is the worst case for a
// search.
std::vector<PickValue> Candidates(int64_t largest) {
  std::mt19937 random;
  const auto value = [&] { return static_cast<uint32_t>(2 * (1 + random() % (largest / 2))); };
  std::vector<PickValue> cards(kCandidates);
  for (PickValue& card : cards) {
    const uint32_t first = value();
    card = PickValue::FromWord(value() << 16 | first);
  }
  return cards;
}

template <PickVerdict (*kCheck)(PickValues, int)>
void SumCheck(benchmark::State& state) {
  const std::vector<PickValue> cards = Candidates(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(kCheck(cards, static_cast<int>(state.range(1))));
}

PickVerdict Exact(PickValues cards, int target) { return CheckExactSum({}, cards, target, 1, kCandidates); }
PickVerdict AtLeast(PickValues cards, int target) { return CheckAtLeastSum({}, cards, target); }
PickVerdict Tribute(PickValues cards, int target) { return CheckTributeSum({}, cards, target, target); }

// Sums of levels, and sums of attack points.
BENCHMARK(SumCheck<Exact>)->Args({12, 121})->Args({5000, 20001})->Unit(benchmark::kMillisecond);
BENCHMARK(SumCheck<AtLeast>)->Args({12, 121})->Args({5000, 20001})->Unit(benchmark::kMillisecond);
BENCHMARK(SumCheck<Tribute>)->Args({2, 41})->Unit(benchmark::kMillisecond);

// With nothing typed, the program runs over every card.
void DeclarableFilter(benchmark::State& state) {
  CardDatabase database;
  for (uint32_t code = 1; code <= 16000; ++code) {
    database.StoreCard({.code = code, .type = code % 2 ? CTYPE_MONSTER : CTYPE_SPELL},
                       {.name = L"Wandering card number " + std::to_wstring(code)});
  }
  const std::vector<uint32_t> program = {CTYPE_EXTRA_DECK, AOP_HAS_TYPE, AOP_NOT, 0x10, AOP_HAS_SET, AOP_NOT, AOP_AND};
  for (auto _ : state) benchmark::DoNotOptimize(ListDeclarableCards(database, program, L""));
}
BENCHMARK(DeclarableFilter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
