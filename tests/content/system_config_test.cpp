#include "content/system_config.h"

#include "tests/content/content_test.h"
#include "tests/support/files/full_disk.h"

namespace vantor {
namespace {

using testing::HasSubstr;
using testing::Not;

// Every setting differs from its default, and no two numbers are alike.
constexpr char kWholeFile[] = R"(#config file
#nickname & gamename should be less than 20 characters
use_d3d = 1
use_image_scale = 0
antialias = 2
errorlog = 1
nickname = Früh am Tag
gamename = My room
lastcategory = Old decks
lastdeck = Tide and Stone
textfont = fonts/text.ttf 18
numfont = fonts/numbers.ttf
serverport = 65000
lasthost = 127.0.0.1
lastport = 7000
automonsterpos = 11
autospellpos = 12
randompos = 13
autochain = 14
waitchain = 15
showchain = 16
mute_opponent = 17
mute_spectators = 18
use_lflist = 19
default_lflist = 20
default_rule = 4
hide_setname = 21
hide_hint_button = 22
#control_mode = 0: Key A/S/D/R Chain Buttons. control_mode = 1: MouseLeft/MouseRight/NULL/F9 Without Chain Buttons
control_mode = 23
draw_field_spell = 24
separate_clear_button = 25
#auto_search_limit >= 0: Start search automatically when the user enters N chars
auto_search_limit = -26
#search_multiple_keywords = 0: Disable. 1: Search mutiple keywords with separator " ". 2: with separator "+"
search_multiple_keywords = 27
ignore_deck_changes = 28
default_ot = 29
enable_bot_mode = 30
bot_deck_path = ./bot decks
quick_animation = 31
auto_save_replay = 32
draw_single_chain = 33
hide_player_name = 34
prefer_expansion_script = 35
window_maximized = 1
window_width = 1280
window_height = 800
resize_popup_menu = 1
)";

class Settings : public ContentTest {
 protected:
  void TearDown() override { errorlog = kErrorLogToChat | kErrorLogToFile; }

  SystemConfig Read(const std::string& text) {
    folder.Write("system.conf", text);
    SystemConfig config;
    ReadSystemConfig(config);
    return config;
  }

  std::string Written(const SystemConfig& config) {
    EXPECT_TRUE(WriteSystemConfig(config));
    return folder.Read("system.conf");
  }
};

TEST_F(Settings, TheFileComesBackAsItWasRead) {
  const SystemConfig config = Read(kWholeFile);
  EXPECT_EQ(config.nickname, L"Früh am Tag");
  EXPECT_EQ(config.textfont_size, 18);
  EXPECT_EQ(errorlog, 1u);
  EXPECT_EQ(Written(config), kWholeFile);
}

TEST_F(Settings, TheDefaultsSurviveARoundTrip) {
  SystemConfig config;
  ReadSystemConfig(config);
  EXPECT_EQ(config, SystemConfig{}) << "without a file";
  const std::string text = Written(config);
  EXPECT_THAT(text, HasSubstr("\ndefault_rule = 0\n"));
  EXPECT_EQ(Read(text), SystemConfig{});
}

TEST_F(Settings, ValuesAreFittedToTheirSettings) {
  const std::pair<std::string, SystemConfig> cases[] = {
      {"use_d3d = 7\nuse_image_scale = -1", {.use_d3d = true, .use_image_scale = false}},
      {"serverport = 65537\nantialias = -1", {}},  // what the setting cannot hold
      {"default_rule = 3\ndefault_rule = -3", {}},
      {"window_width = wide\nwindow_height =720px", {}},  // a number that does not read whole is none
      {"window_width = 1e9\nwindow_height = 0x300\nuse_d3d = 1.5", {}},
      {"window_width = 1e9\nwindow_width = 1024 \t", {.window_width = 1024}},
      {"textfont = font.ttf 14pt", {}},
      {"lasthost = two words\nnickname = two words\r\n", {.lasthost = L"two", .nickname = L"two words"}},
      {"lastport = 123456789012345", {.lastport = L"123456789"}},
      {"gamename = " + std::string(30, 'g'), {.gamename = std::wstring(19, L'g')}},
      {"textfont = font.ttf\nuse_lflist = \r\nUSE_D3D = 1\nuse_d3d2 = 1\nuse_d3d=1\n#use_d3d = 1", {}},
      {Garbage(20000) + "\nautochain = 1", {.autochain = 1}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Read(text), expected) << text.substr(0, 40);
  Read("errorlog = 258");
  EXPECT_EQ(errorlog, 2u);
}

// The player learns which settings gave way, each once however often the file repeats it.
TEST_F(Settings, AValueThatIsNoWholeNumberIsNamed) {
  folder.Write("system.conf",
               "window_width = 1e9\nwindow_width = 1e9\nwindow_height = 720px\nserverport = 65537\n"
               "default_rule = x\nerrorlog = 3 \nnickname = 1e9\ntextfont = a.ttf 14pt\nuse_d3d = 1\n");
  SystemConfig config;
  const UnreadSettings unread = ReadSystemConfig(config);
  EXPECT_THAT(unread.bad_values,
              testing::ElementsAre("window_width", "window_height", "serverport", "default_rule", "textfont"));
  EXPECT_TRUE(unread.too_long.empty());
  EXPECT_EQ(config, (SystemConfig{.use_d3d = true, .nickname = L"1e9"}));
}

TEST_F(Settings, ALineTooLongToReadIsNamed) {
  folder.Write("system.conf", "textfont = ./" + std::string(10 << 20, 'f') +
                                  ".ttf 16\nnickname = " + std::string(300, 'n') + "\nserverport = 7912\n");
  SystemConfig config;
  EXPECT_EQ(ReadSystemConfig(config), (UnreadSettings{.too_long = {"textfont"}, .bad_values = {}}));
  EXPECT_EQ(config.textfont, SystemConfig().textfont);
  EXPECT_EQ(config.nickname, std::wstring(19, L'n'));
  EXPECT_EQ(config.serverport, 7912);
}

TEST_F(Settings, ThePasswordIsReadButNeverWritten) {
  const SystemConfig config = Read("roompass = secret");
  EXPECT_EQ(config.roompass, L"secret");
  EXPECT_THAT(Written(config), Not(HasSubstr("secret")));
}

TEST_F(Settings, ANameCannotSmuggleInAnotherSetting) {
  EXPECT_EQ(Read(Written({.lastdeck = L"a\nroompass = b"})), SystemConfig{.lastdeck = L"a"});
}

TEST_F(Settings, AFailedWriteLeavesTheOldFileWhole) {
  folder.Write("system.conf", kWholeFile);
  const bool written = (FullDisk(), WriteSystemConfig({}));
  EXPECT_FALSE(written);
  EXPECT_EQ(folder.Read("system.conf"), kWholeFile);
}

}  // namespace
}  // namespace vantor
