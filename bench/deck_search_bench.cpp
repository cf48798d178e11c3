// The deck builder's search over a full card pool. It may run at every keystroke, so it has 16 ms with its sort.
#include <benchmark/benchmark.h>

#include "content/card_database.h"
#include "shell/deck_editor/card_search.h"
#include "tests/support/content/generated_cards.h"

namespace vantor {
namespace {

struct FullCardPool {
  FullCardPool() {
    for (const GeneratedCard& card : GenerateCards()) card_database.StoreCard(card.record, card.text);
  }
  ~FullCardPool() { card_database = {}; }
};

void DeckSearch(benchmark::State& state, const wchar_t* typed) {
  const FullCardPool pool;
  const CardSearch search;
  DeckList::Cards results;
  for (auto _ : state) {
    results = search.SortResults(search.CollectMatches({}, ParseKeywords(typed, 1), {}), ResultOrder::kName, typed);
  }
  state.counters["found"] = static_cast<double>(results.size());
}
BENCHMARK_CAPTURE(DeckSearch, everything, L"")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeckSearch, first_letters, L"ke")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeckSearch, word, L"graveyard")->Unit(benchmark::kMillisecond);
// A word that no card has makes the search read every text to its end.
BENCHMARK_CAPTURE(DeckSearch, absent_word, L"eel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeckSearch, several_words, L"card \"battle phase\" -counter -$ember")->Unit(benchmark::kMillisecond);

// Once, when the deck builder first opens.
void PrepareDeckSearch(benchmark::State& state) {
  const FullCardPool pool;
  for (auto _ : state) benchmark::DoNotOptimize(CardSearch());
}
BENCHMARK(PrepareDeckSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
