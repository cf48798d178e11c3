// The real program, in a game folder, on a display of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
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
  // `environment` holds options of env(1), which come before the variables that it sets.
  void Launch(const Command& environment = {}) {
    Command command = {"env"};
    command.insert(command.end(), environment.begin(), environment.end());
    command.insert(command.end(), {"LSAN_OPTIONS=detect_leaks=0", game.PathOf("vantor")});
    program.emplace(command, game.PathOf("output.txt"));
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

struct UnusableCase {
  const char* settings;
  const char* logged;
  std::vector<std::string> saved;  // so that the next start needs no second try
  int exit_x = 510;                // the exit button, at the default size
  int exit_y = 385;
};

class UnusableSettings : public Program, public testing::WithParamInterface<UnusableCase> {};

// A setting that this machine cannot honour gives way to its default, and the sound ones stay.
TEST_P(UnusableSettings, GiveWayAndTheProgramStarts) {
  const UnusableCase& unusable = GetParam();
  game.Write("system.conf", unusable.settings);
  Launch();
  const std::string window = AwaitWindow();
  ASSERT_FALSE(window.empty()) << game.Read("output.txt") << game.Read("error.log");
  EXPECT_EQ(std::regex_replace(game.Read("error.log"), std::regex(R"(\[[-0-9: ]+\])"), ""), unusable.logged);
  ASSERT_TRUE(ClickUntilExit(window, unusable.exit_x, unusable.exit_y));
  EXPECT_EQ(program->Wait(0ms), 0) << game.Read("output.txt");
  for (const std::string& line : unusable.saved) EXPECT_THAT(game.Read("system.conf"), HasSubstr(line));
}

const std::vector<std::string> kScreenSize = {"window_width = 1400\nwindow_height = 900\n"};
constexpr char kFitted[] = "Brought window_width, window_height of system.conf within the screen.\n";

INSTANTIATE_TEST_SUITE_P(
    Program, UnusableSettings,
    testing::Values(
        UnusableCase{"window_width = 2147483647\nwindow_height = 100000\n", kFitted, kScreenSize, 697, 509},
        // Larger than the screen, which would cost gigabytes and many seconds at every start: the window takes all of
        // the screen instead.
        UnusableCase{"window_width = 16384\nwindow_height = 16384\n", kFitted, kScreenSize, 697, 509},
        UnusableCase{"window_width = 1280\nwindow_height = 1000\n",
                     "Brought window_height of system.conf within the screen.\n",
                     {"window_width = 1280\nwindow_height = 900\n"},
                     638,
                     509},
        UnusableCase{"window_width = 0\nwindow_height = -5\n",
                     "Could not open the window as system.conf says; opened it with the defaults of window_width, "
                     "window_height.\n",
                     {"window_width = 1024\nwindow_height = 640\n"}},
        // "1e9" reads as 1, a side too small to use, and "720px" as 720.
        UnusableCase{"window_width = 1e9\nwindow_height = 720px\n",
                     "Could not open the window as system.conf says; opened it with the defaults of window_width.\n",
                     {"window_width = 1024\nwindow_height = 720\n"},
                     510,
                     433},
        UnusableCase{"window_width = 1\nwindow_height = 1\n",
                     "Could not open the window as system.conf says; opened it with the defaults of window_width, "
                     "window_height.\n",
                     {"window_width = 1024\nwindow_height = 640\n"}},
        UnusableCase{"window_width = 2147483647\nwindow_height = 100000\nuse_d3d = 1\n",
                     "Could not open the window as system.conf says; opened it with the defaults of use_d3d.\n"
                     "Brought window_width, window_height of system.conf within the screen.\n",
                     {"use_d3d = 0\n", kScreenSize[0]},
                     697,
                     509},
        UnusableCase{
            "use_d3d = 1\nantialias = 2\nwindow_width = 1280\nwindow_height = 800\n",
            "Could not open the window as system.conf says; opened it with the defaults of use_d3d.\n",
            {"use_d3d = 0\nuse_image_scale = 1\nantialias = 2\n", "window_width = 1280\nwindow_height = 800\n"},
            700,
            461}));

TEST_F(Program, AFailedStartSaysWhyAndExitsWithAnError) {
  game.Write("system.conf", "use_d3d = 1\n");
  Launch({"-u", "DISPLAY"});
  EXPECT_EQ(program->Wait(60s), 1);
  EXPECT_THAT(game.Read("output.txt"), HasSubstr("Failed to create Irrlicht Engine device!"));
  EXPECT_THAT(game.Read("error.log"), HasSubstr("Failed to create Irrlicht Engine device!"));
}

}  // namespace
}  // namespace vantor
