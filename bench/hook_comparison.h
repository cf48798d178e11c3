// Weighs the scripts' budget: the same work with its hook and charges and without them, in turns, so that both meet
// the same machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/script/budget.h"

namespace vantor {

// `seconds_for_round(round)` does one round of the work and says how long it took. The figures are for each of the
// `calls_per_round` calls of a round.
template <typename Round>
void CompareWithAndWithoutTheHook(benchmark::State& state, double calls_per_round, const Round& seconds_for_round) {
  double with_hook = 0;
  double without_hook = 0;
  uint32_t round = 0;
  for (auto _ : state) {
    ScriptBudget::EnableHook(true);
    with_hook += seconds_for_round(round);
    ScriptBudget::EnableHook(false);
    without_hook += seconds_for_round(round);
    ++round;
  }
  ScriptBudget::EnableHook(true);
  const double calls = static_cast<double>(state.iterations()) * calls_per_round;
  state.counters["with_hook_seconds"] = with_hook / calls;
  state.counters["without_hook_seconds"] = without_hook / calls;
  state.counters["ratio"] = with_hook / without_hook;
}

}  // namespace vantor
