// From nothing to the first frame of the main menu, with a full-sized card pool and a real window.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <optional>

#include "content/card_database.h"
#include "shell/client_app.h"
#include "tests/support/client/game_folder.h"
#include "tests/support/content/generated_cards.h"
#include "tests/support/window/virtual_display.h"

namespace vantor {
namespace {

void StartUpToMenu(benchmark::State& state) {
  const VirtualDisplay display;
  GameFolder game;
  game.Enter();
  std::filesystem::remove("cards.cdb");
  WriteCardFile("cards.cdb", GenerateCards());
  card_database = CardDatabase();

  std::optional<ClientApp> app;
  for (auto _ : state) {
    if (!app.emplace().StartUp() || !app->StepFrame()) state.SkipWithError("the program did not start");
  }
  // Of the whole process, so it means something only when this benchmark runs alone.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(StartUpToMenu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
