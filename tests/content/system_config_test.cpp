/*
 * Drives ReadSystemConfig and WriteSystemConfig through a system.conf in the test folder and
 * checks what survives the way in and out. Text goes in by way of Read, which yields a
 * SystemConfig to compare whole, and Written turns a config back into the text of the file. A
 * config compares by value, so a case names just the settings that differ from the defaults and
 * thereby checks that the others stayed put. The errorlog setting lives outside SystemConfig in a
 * global that reading changes, so it is checked on its own and put back after a test.
 */
#include "content/system_config.h"

#include "content/text_lines.h"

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
  // Reading a file with an errorlog line changes the global, which would otherwise carry over into
  // the next test run in the same process.
  void TearDown() override { errorlog = kErrorLogToChat | kErrorLogToFile; }

  // Starts from a fresh SystemConfig, so a setting that the text leaves out or gets wrong shows
  // its default, not a value of an earlier call. The list of unread settings is dropped here;
  // tests that need it call ReadSystemConfig themselves.
  SystemConfig Read(const std::string& text) {
    folder.Write("system.conf", text);
    SystemConfig config;
    ReadSystemConfig(config);
    return config;
  }

  // The written file stays in the folder, so a test can read it back with ReadSystemConfig
  // afterwards.
  std::string Written(const SystemConfig& config) {
    EXPECT_TRUE(WriteSystemConfig(config));
    return folder.Read("system.conf");
  }
};

// Comparing the whole text covers the settings that have no check of their own: one that was not
// read would be written with its default and differ. It also pins the order of the lines and the
// comments between them, which the writer has to supply itself.
TEST_F(Settings, TheFileComesBackAsItWasRead) {
  const SystemConfig config = Read(kWholeFile);
  EXPECT_EQ(config.nickname, L"Früh am Tag");
  EXPECT_EQ(config.textfont_size, 18);
  EXPECT_EQ(errorlog, 1u);
  EXPECT_EQ(Written(config), kWholeFile);
}

// A missing file must leave the config as it was. The default rule is written as 0, and reading
// that 0 has to give the default again, or the last comparison fails.
TEST_F(Settings, TheDefaultsSurviveARoundTrip) {
  SystemConfig config;
  ReadSystemConfig(config);
  EXPECT_EQ(config, SystemConfig{}) << "without a file";
  const std::string text = Written(config);
  EXPECT_THAT(text, HasSubstr("\ndefault_rule = 0\n"));
  EXPECT_EQ(Read(text), SystemConfig{});
}

// Numbers are read from their leading digits, so 1e9 gives 1 and 0x300 gives 0. The 16-bit
// settings wrap (70000 - 65536 = 4464, and -1 becomes 65535), while the 32-bit ones stop at
// INT32_MIN or INT32_MAX. When a setting is repeated, a later readable value replaces the earlier
// one.
TEST_F(Settings, ValuesAreFittedToTheirSettings) {
  const std::pair<std::string, SystemConfig> cases[] = {
      {"use_d3d = 7\nuse_image_scale = -1", {.use_d3d = true, .use_image_scale = false}},
      {"serverport = 65537\nantialias = -1", {.antialias = 65535, .serverport = 1}},  // the low 16 bits
      {"serverport = 70000", {.serverport = 4464}},
      {"serverport = 7952 # mine\nwaitchain = 3 or 4", {.serverport = 7952, .waitchain = 3}},  // the first word
      {"default_rule = 3\ndefault_rule = -3", {}},
      {"window_width = wide\nwindow_height =720px", {.window_width = 0, .window_height = 720}},
      {"window_width = 1e9\nwindow_height = 0x300\nuse_d3d = 1.5",
       {.use_d3d = true, .window_width = 1, .window_height = 0}},
      {"waitchain = 2\nwaitchain = x", {.waitchain = 0}},  // a word that is no number is 0
      {"window_width = 99999999999999999999\nautochain = -99999999999",
       {.autochain = INT32_MIN, .window_width = INT32_MAX}},
      {"window_width = 1e9\nwindow_width = 1024 \t", {.window_width = 1024}},
      {"textfont = font.ttf 14pt", {.textfont_size = 14, .textfont = L"font.ttf"}},
      {"textfont = a.ttf 16 bold", {.textfont_size = 16, .textfont = L"a.ttf"}},
      // Quotes around a path without a blank are part of it, as they always were.
      {"textfont = \"a.ttf\" 15\nnumfont = \"n.ttf\"",
       {.textfont_size = 15, .textfont = L"\"a.ttf\"", .numfont = L"\"n.ttf\""}},
      {"numfont = my numbers.ttf\ntextfont = \"a b.ttf 15", {.numfont = L"my"}},
      {"lasthost = two words\nnickname = two words\r\n", {.lasthost = L"two", .nickname = L"two words"}},
      {"lastport = 123456789012345", {.lastport = L"123456789"}},
      {"gamename = " + std::string(30, 'g'), {.gamename = std::wstring(19, L'g')}},
      {"textfont = font.ttf\ntextfont = font.ttf bold\nuse_lflist = \r\nUSE_D3D = 1\nuse_d3d2 = 1\nuse_d3d=1\n"
       "#use_d3d = 1",
       {}},
      {Garbage(20000) + "\nautochain = 1", {.autochain = 1}},
  };
  // One case holds 20000 bytes of garbage, so a failure prints just the first 40 characters of its
  // text.
  for (const auto& [text, expected] : cases) EXPECT_EQ(Read(text), expected) << text.substr(0, 40);
  // 258 is 256 + 2, and only the 2 is kept. This needs a check of its own because comparing
  // configs does not see the global.
  Read("errorlog = 258");
  EXPECT_EQ(errorlog, 2u);
}

// The program saves the path of the font that it found, and a file in fonts/ may have a blank in its name.
TEST_F(Settings, AFontPathWithABlankComesBack) {
  // The size follows the font path on the same line, so the writer must mark where a path with
  // blanks ends, and quotes inside the path must not be taken for that mark. The last path ends in
  // a blank, which trimming the line would lose.
  for (const std::wstring path : {L"/path/with a blank/font.ttf", L"C:\\Program Files\\x 3D.ttf", L"\"a b\"", L"a\" b",
                                  L"tab\there", L"trailing "}) {
    // The prefix moves a leading quote of the path into the middle of numfont, so both positions
    // are tried. Size 12 is not the default of 14, so a line rejected as a whole would show up in
    // the size too.
    const SystemConfig config{.textfont_size = 12, .textfont = path, .numfont = L"./fonts/" + path};
    const std::string text = Written(config);
    EXPECT_EQ(Read(text), config) << text;
  }
  // A path without a blank is written bare, with no quotes added.
  EXPECT_THAT(Written({.textfont = L"fonts/a.ttf"}), HasSubstr("\ntextfont = fonts/a.ttf 14\n"));
}

// The player learns which settings gave way, each once however often the file repeats it. A number always reads as
// one: only a font without its size is missing a part.
TEST_F(Settings, AFontWithoutItsSizeIsNamed) {
  // Both textfont lines lack a usable size, yet the name may appear once. The x of default_rule
  // counts as 0 and 1e9 as 1, so neither is reported, and as a nickname 1e9 is plain text.
  folder.Write("system.conf",
               "window_width = 1e9\nserverport = 65537\ntextfont = a.ttf\ntextfont = a.ttf bold\n"
               "default_rule = x\nerrorlog = 3 \nnickname = 1e9\nuse_d3d = 1\n");
  SystemConfig config;
  const UnreadSettings unread = ReadSystemConfig(config);
  EXPECT_THAT(unread.incomplete, testing::ElementsAre("textfont"));
  EXPECT_TRUE(unread.too_long.empty());
  EXPECT_EQ(config, (SystemConfig{.use_d3d = true, .serverport = 1, .nickname = L"1e9", .window_width = 1}));
}

// Two kinds of excess are told apart: the textfont line of over 10 MiB is given up and named,
// while the nickname of 300 characters is just cut to 19 and goes unreported. The serverport line
// behind them shows that reading picks up again at the next line.
TEST_F(Settings, ALineTooLongToReadIsNamed) {
  folder.Write("system.conf", "textfont = ./" + std::string(10 << 20, 'f') +
                                  ".ttf 16\nnickname = " + std::string(300, 'n') + "\nserverport = 7912\n");
  SystemConfig config;
  EXPECT_EQ(ReadSystemConfig(config), (UnreadSettings{.too_long = {"textfont"}, .incomplete = {}}));
  EXPECT_EQ(config.textfont, SystemConfig().textfont);
  EXPECT_EQ(config.nickname, std::wstring(19, L'n'));
  EXPECT_EQ(config.serverport, 7912);
}

// The filler alone is as large as the bound, so the autochain line lies wholly beyond it. What was
// read before the bound is kept, past_bound reports the cut, and the giant comment line is not
// listed as too long.
TEST_F(Settings, AFileIsReadUpToItsBound) {
  folder.Write("system.conf", "serverport = 7912\n" + std::string(kMaxTextFileSize, '#') + "\nautochain = 1\n");
  SystemConfig config;
  EXPECT_EQ(ReadSystemConfig(config), (UnreadSettings{.too_long = {}, .incomplete = {}, .past_bound = true}));
  EXPECT_EQ(config, SystemConfig{.serverport = 7912});
}

// Every text at its longest, in one-byte and in four-byte characters, comes back whole; one character more is cut from
// it when written, never part of a character.
TEST_F(Settings, TheLongestValuesComeBackWhole) {
  for (const wchar_t fill : {L'f', L'\U0001F0A1'}) {
    const auto text = [fill](size_t length) { return std::wstring(length, fill); };
    // INT32_MIN takes eleven characters, the longest a 32-bit number can be. Together with the
    // longest font path in four-byte characters it makes the textfont line as long as it gets, and
    // the reader must still take it in one piece.
    const SystemConfig longest = {.textfont_size = INT32_MIN,
                                  .lasthost = text(SystemConfig::kMaxHostLength),
                                  .lastport = text(SystemConfig::kMaxPortLength),
                                  .nickname = text(SystemConfig::kMaxNameLength),
                                  .gamename = text(SystemConfig::kMaxNameLength),
                                  .lastcategory = text(SystemConfig::kMaxDeckNameLength),
                                  .lastdeck = text(SystemConfig::kMaxDeckNameLength),
                                  .textfont = text(SystemConfig::kMaxFontPathLength),
                                  .numfont = text(SystemConfig::kMaxFontPathLength),
                                  .bot_deck_path = text(SystemConfig::kMaxDeckNameLength),
                                  .auto_search_limit = INT32_MIN};
    SystemConfig longer = longest;
    for (std::wstring* value :
         {&longer.lasthost, &longer.lastport, &longer.nickname, &longer.gamename, &longer.lastcategory,
          &longer.lastdeck, &longer.textfont, &longer.numfont, &longer.bot_deck_path}) {
      *value += fill;
    }
    // Both configs must read back as the longest one: the first unchanged, the second with its
    // extra character cut by the writer. No setting may be reported, so a written line never
    // exceeds what the reader accepts.
    for (const SystemConfig& config : {longest, longer}) {
      EXPECT_TRUE(WriteSystemConfig(config));
      SystemConfig read;
      EXPECT_EQ(ReadSystemConfig(read), UnreadSettings{}) << static_cast<uint32_t>(fill);
      EXPECT_EQ(read, longest) << static_cast<uint32_t>(fill);
    }
  }
}

// The room password can be set by hand in the file, but a save leaves it out, so it lasts only
// until the file is next written.
TEST_F(Settings, ThePasswordIsReadButNeverWritten) {
  const SystemConfig config = Read("roompass = secret");
  EXPECT_EQ(config.roompass, L"secret");
  EXPECT_THAT(Written(config), Not(HasSubstr("secret")));
}

// A value is written up to its first line break. Otherwise the rest would stand on a line of its
// own and be read back as the setting roompass.
TEST_F(Settings, ANameCannotSmuggleInAnotherSetting) {
  EXPECT_EQ(Read(Written({.lastdeck = L"a\nroompass = b"})), SystemConfig{.lastdeck = L"a"});
}

TEST_F(Settings, AFailedWriteLeavesTheOldFileWhole) {
  folder.Write("system.conf", kWholeFile);
  // The comma keeps the FullDisk temporary alive until the end of the full expression, so it
  // covers the write and is gone before the file is read below. A named variable would still be in
  // force there.
  const bool written = (FullDisk(), WriteSystemConfig({}));
  EXPECT_FALSE(written);
  EXPECT_EQ(folder.Read("system.conf"), kWholeFile);
}

}  // namespace
}  // namespace vantor
