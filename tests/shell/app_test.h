// The real application, run inside the test without a window, one frame at a time.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/client_app.h"
#include "tests/support/client/game_folder.h"

namespace vantor {

using Edges = std::array<int, 4>;

inline Edges EdgesOf(const irr::gui::IGUIElement* element) {
  const Rect rect = element->getRelativePosition();
  return {rect.UpperLeftCorner.X, rect.UpperLeftCorner.Y, rect.LowerRightCorner.X, rect.LowerRightCorner.Y};
}

inline std::wstring TextOf(const irr::gui::IGUIElement* element) { return element->getText(); }

class AppTest : public testing::Test {
 protected:
  AppTest() {
    std::filesystem::remove_all(game.path() / "textures");  // nothing is drawn, so loading them only takes time
    game.Enter();
  }
  ~AppTest() override { errorlog = kErrorLogToChat | kErrorLogToFile; }

  bool Start(std::string_view settings = "") {
    game.Write("system.conf", settings);
    return app.StartUp({.headless = true});
  }
  void Step(int frames = 1) {
    for (int frame = 0; frame < frames; ++frame) ASSERT_TRUE(app.StepFrame());
  }
  void Resize(irr::u32 width, irr::u32 height) {
    app.video_driver->OnResize({width, height});
    Step();
  }

  GameFolder game;
  ClientApp app;
};

}  // namespace vantor
