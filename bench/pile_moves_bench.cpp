// What the core's piles cost as an effect moves a whole pile, one card at a time: as many banished cards as the duel's
// card cap allows, each taken out of its pile and put into the deck.
#include <benchmark/benchmark.h>

#include <optional>

#include "core/field/field.h"
#include "core/objects/duel.h"
#include "core/operations/operation_unit.h"
#include "tests/support/duel/test_table.h"

namespace vantor {
namespace {

constexpr uint32_t kCode = 101;
constexpr int kPile = 4950;

enum class Order : int64_t {
  kAnEffects = 0,    // as an effect sends a group's cards: by their sequences, highest first
  kBottomFirst = 1,  // the card at the pile's bottom each time
};

void MoveABanishedPileIntoTheDeck(benchmark::State& state) {
  const auto order = static_cast<Order>(state.range(0));
  const auto where = static_cast<uint8_t>(state.range(1));
  std::optional<TestTable> table;
  for (auto _ : state) {
    state.PauseTiming();
    table.reset();
    table.emplace();
    table->Define(Monster(kCode));
    for (int placed = 0; placed < kPile; ++placed) CorePlaceCard(table->duel(), kCode, 0, 0, ZONE_REMOVED, 0, FACE_UP);
    DuelField& field = *table->duel()->field;
    const CardVector& removed = field.players[0].removed;
    CardVector moving = order == Order::kAnEffects ? InFieldOrder(CardSet(removed.begin(), removed.end())) : removed;
    state.ResumeTiming();
    for (DuelCard* card : moving) field.MoveCard(0, card, ZONE_DECK, where);
    benchmark::DoNotOptimize(field.players[0].deck.size());
    state.PauseTiming();
    if (!removed.empty()) state.SkipWithError("a card stayed behind");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(kPile * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(MoveABanishedPileIntoTheDeck)
    ->ArgNames({"order", "where"})
    ->ArgsProduct({{0, 1}, {SEQ_DECK_TOP, SEQ_DECK_SHUFFLE}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
