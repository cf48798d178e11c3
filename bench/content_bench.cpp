// How long a full card database takes to load, against the least that SQLite needs to hand over the same values.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <chrono>

#include "common/text.h"
#include "content/card_database.h"
#include "tests/support/content/generated_cards.h"
#include "tests/support/content/null_engine.h"
#include "tests/support/files/temp_folder.h"

namespace vantor {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kNumberColumns = 11;
constexpr int kFirstTextColumn = 12;
constexpr int kColumns = 30;

// Asks for every value that the loader reads, keeps none, and answers the number of rows.
size_t WalkWithSqlite(const std::string& path) {
  sqlite3* connection = nullptr;
  sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt* row = nullptr;
  sqlite3_prepare_v2(connection, "select * from datas,texts where datas.id=texts.id", -1, &row, nullptr);
  size_t rows = 0;
  for (; sqlite3_step(row) == SQLITE_ROW; ++rows) {
    for (int column = 0; column < kNumberColumns; ++column) sqlite3_column_int64(row, column);
    for (int column = kFirstTextColumn; column < kColumns; ++column) sqlite3_column_text(row, column);
  }
  sqlite3_finalize(row);
  sqlite3_close(connection);
  return rows;
}

// The two take turns, so that whatever else the machine does weighs on both alike. With `fresh_memory` the load
// also pays, as it does at start-up, for the system to hand out every page that the cards fill.
void LoadCardDatabase(benchmark::State& state, bool fresh_memory) {
  const TempFolder folder;
  const NullEngine engine;
  const std::string path = folder.PathOf("cards.cdb");
  WriteCardFile(path, GenerateCards());
  Milliseconds walking{};
  Milliseconds loading{};
  for (auto _ : state) {
    if (fresh_memory) malloc_trim(0);
    const auto start = Clock::now();
    const size_t rows = WalkWithSqlite(path);
    const auto walked = Clock::now();
    CardDatabase cards;
    const bool complete = static_cast<bool>(cards.LoadCardFile(Utf8ToWide(path)));
    const std::chrono::duration<double> load = Clock::now() - walked;
    if (!complete || rows != kFullCardPoolSize || cards.all_texts().size() != rows) {
      state.SkipWithError("cards are missing");
      return;
    }
    state.SetIterationTime(load.count());
    walking += walked - start;
    loading += load;
  }
  state.counters["bare_walk_ms"] = walking.count() / state.iterations();
  state.counters["load_over_walk"] = loading / walking;
}
BENCHMARK_CAPTURE(LoadCardDatabase, reused_memory, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadCardDatabase, fresh_memory, true)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
