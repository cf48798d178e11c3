// What a frame with a full field costs, against the least that the engine needs for a picture of that kind.

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

#include "core/constants/messages.h"
#include "shell/client_app.h"
#include "shell/command_line.h"
#include "shell/picture_cache.h"
#include "tests/support/client/game_folder.h"
#include "tests/support/window/virtual_display.h"

namespace vantor {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int kMostFramesToSetUp = 2000;

// Every main zone taken, hands of six, and 25 cards in the piles of each side: 82 cards.
constexpr char kFullField[] = R"lua(
Debug.ReloadFieldBegin(DOPT_AUTO_ANSWER_SECOND)
for player = 0, 1 do
  Debug.SetPlayerInfo(player, 8000, 0, 0)
  local function Add(code, zone, slot, position) Debug.AddCard(code, player, player, zone, slot, position, true) end
  for slot = 0, 4 do
    Add(71001 + slot, ZONE_MONSTER, slot, FACE_UP_ATTACK)
    Add(70001, ZONE_SPELL, slot, FACE_DOWN)
  end
  for i = 1, 6 do Add(72000 + i, ZONE_HAND, 0, FACE_DOWN) end
  for _ = 1, 15 do Add(71002, ZONE_DECK, 0, FACE_DOWN_DEFENSE) end
  for _ = 1, 5 do
    Add(71003, ZONE_GRAVE, 0, FACE_UP)
    Add(71012, ZONE_EXTRA, 0, FACE_DOWN_DEFENSE)
  end
end
)lua";

// The same with a pile of banished cards as high as the rest of the cards that a field may hold.
constexpr char kBanishedPile[] = R"lua(
for _ = 1, 4900 do Debug.AddCard(71002, 0, 0, ZONE_REMOVED, 0, FACE_UP, true) end
)lua";

bool ShowFullField(ClientApp& app, bool with_pile) {
  std::ofstream("single/full.lua") << kFullField << (with_pile ? kBanishedPile : "") << "Debug.ReloadFieldEnd()";
  ApplyCommandLine({.action = LaunchAction::kPuzzle, .open_name = L"full.lua"}, app);
  for (int frame = 0; frame < kMostFramesToSetUp && app.StepFrame(); ++frame) {
    const auto lock = app.LockGui();
    if (app.screen_info.message_type == DMSG_PROMPT_MAIN && app.window_fades.empty()) {
      app.FillCardPanel(71001);
      return true;
    }
  }
  return false;
}

// The background, and 100 card backs of the size that cards have in the middle of the field.
void DrawBareFrame(ClientApp& app) {
  constexpr int kQuads = 100;
  constexpr int kQuadsInRow = 13;
  const irr::core::dimension2di card(52, 72);
  irr::video::IVideoDriver* driver = app.video_driver;
  irr::video::ITexture* back = picture_cache.card_backs[0];
  driver->beginScene();
  driver->draw2DImage(picture_cache.background, Point(0, 0));
  for (int quad = 0; quad < kQuads; ++quad) {
    const Point corner(quad % kQuadsInRow * card.Width, quad / kQuadsInRow * card.Height);
    driver->draw2DImage(back, Rect(corner, card), Rect(Point(0, 0), back->getOriginalSize()), nullptr, nullptr, true);
  }
  driver->endScene();
}

template <typename Draw>
Seconds TimeOf(Draw draw) {
  const auto start = Clock::now();
  draw();
  glFinish();
  return Clock::now() - start;
}

// The two take turns, so that whatever else the machine does weighs on both alike. With an argument of 1, a pile of
// thousands lies among the cards.
void FullFieldFrame(benchmark::State& state) {
  const VirtualDisplay display;
  GameFolder folder;
  folder.Enter();
  ClientApp app;
  const bool with_pile = state.range(0) != 0;
  if (!app.StartUp({}) || !ShowFullField(app, with_pile)) return state.SkipWithError("the field does not appear");
  Seconds bare{};
  Seconds full{};
  for (auto _ : state) {
    bare += TimeOf([&] { DrawBareFrame(app); });
    const Seconds frame = TimeOf([&] { app.StepFrame(); });
    state.SetIterationTime(frame.count());
    full += frame;
  }
  state.counters["bare_frame_ms"] = bare.count() * 1000 / state.iterations();
  state.counters["full_over_bare"] = full / bare;
}
BENCHMARK(FullFieldFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
