// What the core's walks over a card's clones cost for each clone they meet, beside what a script's instruction costs:
// the charge for each clone (kEffectVisitWork, kEffectOfferWork) must stand for at least that much time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/constants/effect_codes.h"
#include "core/field/field.h"
#include "core/flow/windows.h"
#include "core/objects/duel.h"
#include "tests/support/duel/test_table.h"

namespace vantor {
namespace {

constexpr uint32_t kCode = 101;
constexpr int kClones = 20'000;

enum class Walk : int64_t {
  kWindow = 0,    // the main phase's commands, over quick effects that run no function
  kQuestion = 1,  // a script's question about lasting effects that run no function
};

std::string ClonesOf(Walk walk) {
  const std::string kind = walk == Walk::kWindow
                               ? "e:SetType(EFT_QUICK_OPTIONAL)  e:SetCode(EVC_FREE_CHAIN)"
                               : "e:SetType(EFT_AREA)  e:SetCode(500)  e:SetTargetRange(ZONE_MONSTER, 0)";
  return "local e = Effect.CreateEffect(c)  " + kind + "  e:SetRange(ZONE_MONSTER)  for i = 1, " +
         std::to_string(kClones) + " do c:RegisterEffect(e:Clone()) end";
}

// Seconds for one instruction of a plain loop of arithmetic, of three instructions a turn, in the duel's interpreter.
double SecondsForAnInstruction(TestTable& table) {
  constexpr int kTurns = 10'000'000;
  table.duel()->script_host.budget.StartAction();
  const auto start = std::chrono::steady_clock::now();
  table.RunLua("local x = 0  for i = 1, " + std::to_string(kTurns) + " do x = x + i * 2 end");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds / (3.0 * kTurns);
}

void WalkOverClones(benchmark::State& state) {
  const auto walk = static_cast<Walk>(state.range(0));
  const auto position = static_cast<uint8_t>(state.range(1));
  TestTable table;
  table.Define(Monster(kCode).With(ClonesOf(walk)));
  CorePlaceCard(table.duel(), kCode, 0, 0, ZONE_MONSTER, 0, position);
  DuelField& field = *table.duel()->field;
  field.phase = STEP_MAIN1;
  double seconds = 0;
  for (auto _ : state) {
    table.duel()->script_host.budget.StartAction();
    const auto start = std::chrono::steady_clock::now();
    if (walk == Walk::kWindow) {
      OfferCommandActivations(field);
      benchmark::DoNotOptimize(field.flow.select_chains.size());
    } else {
      benchmark::DoNotOptimize(field.FilterFieldEffects(500).size());
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double per_clone = seconds / static_cast<double>(state.iterations()) / kClones;
  const double instruction = SecondsForAnInstruction(table);
  state.counters["clone_seconds"] = per_clone;
  state.counters["instruction_seconds"] = instruction;
  state.counters["clone_instructions"] = per_clone / instruction;
  state.counters["charged_instructions"] =
      static_cast<double>(walk == Walk::kWindow ? kEffectOfferWork : kEffectVisitWork);
  if (!table.script_errors.empty()) state.SkipWithError(table.script_errors.front().c_str());
}
BENCHMARK(WalkOverClones)
    ->ArgNames({"walk", "position"})
    ->ArgsProduct({{0, 1}, {FACE_UP_ATTACK, FACE_DOWN_DEFENSE}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
