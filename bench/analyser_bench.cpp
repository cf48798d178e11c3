// What the screen spends on messages that a host sends faster than they can be shown, on a field of as many cards as
// it holds.

#include <benchmark/benchmark.h>

#include "client/field/field_view.h"
#include "client/net/analyser/analyser.h"
#include "client/net/screen_hold.h"
#include "common/byte_writer.h"
#include "core/constants/messages.h"
#include "shell/client_app.h"
#include "tests/support/client/game_folder.h"
#include "tests/support/window/virtual_display.h"

namespace vantor {
namespace {

constexpr int kCardsInADrawMessage = 250;

void PlayCaughtUp(const ByteBuffer& message) {
  BeginPacketOnThisThread(true, StampOnThisThread());
  AnalyzeDuelMessage(message);
}

// A deck of the given size, all drawn, a message's count at a time.
void DrawTheWholeDeckInAHurry(benchmark::State& state) {
  const VirtualDisplay display;
  GameFolder folder;
  folder.Enter();
  ClientApp app;
  if (!app.StartUp({})) return state.SkipWithError("the program does not start");
  const auto deck = static_cast<uint16_t>(state.range(0));
  ByteBuffer start;
  ByteWriter(start).U8(DMSG_DUEL_START).U8(0).U8(5).U32(8000).U32(8000).U16(deck).U16(0).U16(0).U16(0);
  ByteBuffer draw;
  ByteWriter(draw).U8(DMSG_DRAW).U8(0).U8(kCardsInADrawMessage);
  for (int card = 0; card < kCardsInADrawMessage; ++card) ByteWriter(draw).U32(0);
  for (auto _ : state) {
    PlayCaughtUp(start);
    for (int drawn = 0; drawn < deck; drawn += kCardsInADrawMessage) PlayCaughtUp(draw);
  }
  state.counters["hand"] = static_cast<double>(app.field_view->hand_row[0].size());
}
BENCHMARK(DrawTheWholeDeckInAHurry)->Arg(2000)->Arg(5000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
