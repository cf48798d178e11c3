// The order of the effects that a chain prompt lists. A hostile card may offer clones of one effect by the ten
// thousand, each for a few events, and the whole list is sorted within one step of the core.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/flow/chain_link.h"
#include "core/objects/duel.h"
#include "core/objects/effect.h"
#include "tests/support/duel/test_table.h"

namespace vantor {
namespace {

enum class Offer : int64_t {
  kClonesForTwoEvents = 0,  // one card's clones in the order of their age, once for each of two events
  kClonesOfAnyAge = 1,      // one card's clones in no order
  kManyCards = 2,           // forty cards of four descriptions each, in no order
};

ChainLinkVector Candidates(DuelInstance& duel, Offer offer, int count) {
  std::mt19937 random;
  std::vector<DuelCard*> handlers;
  for (int i = 0; i < 40; ++i) handlers.push_back(duel.CreateCard(0));
  std::vector<DuelEffect*> effects;
  const int distinct = offer == Offer::kClonesForTwoEvents ? count / 2 : count;
  for (int i = 0; i < distinct; ++i) {
    DuelEffect* effect = effects.emplace_back(duel.CreateEffect());
    effect->field_id = 1 + (offer == Offer::kClonesForTwoEvents ? i : random() % distinct);
    effect->handler = handlers[offer == Offer::kManyCards ? random() % handlers.size() : 0];
    effect->description = offer == Offer::kManyCards ? random() % 4 : 0;
  }
  ChainLinkVector links;
  for (int i = 0; i < count; ++i) {
    links.push_back({.chain_id = static_cast<uint16_t>(i), .effect = effects[i % distinct]});
  }
  return links;
}

void SortChainCandidatesOf(benchmark::State& state) {
  TestTable table;
  const ChainLinkVector unsorted =
      Candidates(*table.duel(), static_cast<Offer>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    ChainLinkVector links = unsorted;
    state.ResumeTiming();
    SortChainCandidates(links);
    benchmark::DoNotOptimize(links.data());
  }
}
BENCHMARK(SortChainCandidatesOf)
    ->ArgNames({"offer", "candidates"})
    ->ArgsProduct({{0, 1, 2}, {1'000, 120'000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
