// The real program, in a game folder, on a display of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/client/game_folder.h"
#include "tests/support/window/child_process.h"
#include "tests/support/window/virtual_display.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

class Program : public testing::Test {
 protected:
  Program() { std::filesystem::copy(BuildFolder() / "vantor", game.path()); }

  // The OpenGL driver leaks a little as it is unloaded, which would change the exit status of a sanitized program.
  void Launch() {
    program.emplace(Command{"env", "LSAN_OPTIONS=detect_leaks=0", game.PathOf("vantor")}, game.PathOf("output.txt"));
  }

  // The window's id, once its caption shows that frames are being drawn; empty when that does not happen.
  static std::string AwaitWindow() {
    std::string id;
    const bool drawing = Eventually([&id] {
      std::istringstream(RunCommand({"xdotool", "search", "--onlyvisible", "--class", "vantor"}).value_or("")) >> id;
      return !id.empty() && RunCommand({"xdotool", "getwindowname", id}).value_or("").starts_with("Vantor FPS: ");
    });
    return drawing ? id : "";
  }

  // A click that comes before the new layout misses, so it is repeated.
  bool ClickUntilExit(const std::string& window, int x, int y) {
    return Eventually([&] {
      RunCommand({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
      return program->Wait(500ms).has_value();
    });
  }

  VirtualDisplay display{1400, 900};
  GameFolder game;
  std::optional<ChildProcess> program;
};

TEST_F(Program, FollowsItsWindowAndSavesTheSettingsOnExit) {
  Launch();
  const std::string window = AwaitWindow();
  ASSERT_FALSE(window.empty()) << game.Read("output.txt");
  ASSERT_TRUE(RunCommand({"xdotool", "windowsize", "--sync", window, "1280", "800"}));
  ASSERT_TRUE(ClickUntilExit(window, 700, 461));  // where the exit button lies at this size only
  EXPECT_EQ(program->Wait(0ms), 0) << game.Read("output.txt");
  EXPECT_THAT(game.Read("system.conf"), HasSubstr("window_width = 1280\nwindow_height = 800\n"));
}

TEST_F(Program, RunsWithoutTextures) {
  std::filesystem::remove_all(game.path() / "textures");
  Launch();
  const std::string window = AwaitWindow();
  ASSERT_FALSE(window.empty()) << game.Read("output.txt");
  ASSERT_TRUE(ClickUntilExit(window, 510, 385));
  EXPECT_EQ(program->Wait(0ms), 0) << game.Read("output.txt");
}

TEST_F(Program, AFailedStartSaysWhyAndExitsWithAnError) {
  game.Write("system.conf", "use_d3d = 1\n");
  Launch();
  EXPECT_EQ(program->Wait(60s), 1);
  EXPECT_THAT(game.Read("output.txt"), HasSubstr("Failed to create Irrlicht Engine device!"));
  EXPECT_THAT(game.Read("error.log"), HasSubstr("Failed to create Irrlicht Engine device!"));
}

}  // namespace
}  // namespace vantor
