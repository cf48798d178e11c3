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
    app.field_view->RelayoutIfPending();
  }
  state.counters["hand"] = static_cast<double>(app.field_view->hand_row[0].size());
}
BENCHMARK(DrawTheWholeDeckInAHurry)->Arg(2000)->Arg(5000)->Iterations(5)->Unit(benchmark::kMillisecond);

// A field that is laid out as a frame lays it out, after so many messages of a pile that comes as fast as the core
// writes it.
constexpr int kMessagesAFrame = 64;

ByteBuffer MoveMessage(PackedLocation from, PackedLocation to) {
  ByteBuffer move;
  ByteWriter(move).U8(DMSG_MOVE).U32(0).Location(from).Location(to).U32(0);
  return move;
}

// A pile of the given size, each card moved from the bottom of the deck to the top of the banished pile and back, one
// message a card, as an effect that moves a whole pile has its cards moved.
void MoveAPileBackAndForthInAHurry(benchmark::State& state) {
  const VirtualDisplay display;
  GameFolder folder;
  folder.Enter();
  ClientApp app;
  if (!app.StartUp({})) return state.SkipWithError("the program does not start");
  const auto pile = static_cast<uint16_t>(state.range(0));
  ByteBuffer start;
  ByteWriter(start).U8(DMSG_DUEL_START).U8(0).U8(5).U32(8000).U32(8000).U16(pile).U16(0).U16(0).U16(0);
  const ByteBuffer banish = MoveMessage({0, ZONE_DECK, 0, FACE_DOWN}, {0, ZONE_REMOVED, 0, FACE_UP});
  const ByteBuffer into_deck = MoveMessage({0, ZONE_REMOVED, 0, FACE_UP}, {0, ZONE_DECK, 0, FACE_DOWN});
  PlayCaughtUp(start);
  for (auto _ : state) {
    for (const ByteBuffer* move : {&banish, &into_deck}) {
      for (int moved = 0; moved < pile; ++moved) {
        PlayCaughtUp(*move);
        if (moved % kMessagesAFrame == 0) app.field_view->RelayoutIfPending();
      }
    }
  }
  state.counters["deck"] = static_cast<double>(app.field_view->deck_pile[0].size());
  state.SetItemsProcessed(2 * pile * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(MoveAPileBackAndForthInAHurry)->Arg(300)->Arg(4950)->Iterations(3)->Unit(benchmark::kMillisecond);

// Cards that go from a hand of thousands to the graveyard and back, one message a card.
void MoveCardsOutOfAndIntoAFullHandInAHurry(benchmark::State& state) {
  const VirtualDisplay display;
  GameFolder folder;
  folder.Enter();
  ClientApp app;
  if (!app.StartUp({})) return state.SkipWithError("the program does not start");
  constexpr uint16_t kHand = 5000, kMoved = 500;
  ByteBuffer start;
  ByteWriter(start).U8(DMSG_DUEL_START).U8(0).U8(5).U32(8000).U32(8000).U16(kHand).U16(0).U16(0).U16(0);
  ByteBuffer draw;
  ByteWriter(draw).U8(DMSG_DRAW).U8(0).U8(kCardsInADrawMessage);
  for (int card = 0; card < kCardsInADrawMessage; ++card) ByteWriter(draw).U32(0);
  PlayCaughtUp(start);
  for (int drawn = 0; drawn < kHand; drawn += kCardsInADrawMessage) PlayCaughtUp(draw);
  const ByteBuffer discard = MoveMessage({0, ZONE_HAND, 0, FACE_DOWN}, {0, ZONE_GRAVE, 0, FACE_UP});
  const ByteBuffer take_back = MoveMessage({0, ZONE_GRAVE, 0, FACE_UP}, {0, ZONE_HAND, 0, FACE_DOWN});
  for (auto _ : state) {
    for (const ByteBuffer* move : {&discard, &take_back}) {
      for (int moved = 0; moved < kMoved; ++moved) {
        PlayCaughtUp(*move);
        if (moved % kMessagesAFrame == 0) app.field_view->RelayoutIfPending();
      }
    }
  }
  state.counters["hand"] = static_cast<double>(app.field_view->hand_row[0].size());
  state.SetItemsProcessed(2 * kMoved * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(MoveCardsOutOfAndIntoAFullHandInAHurry)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
