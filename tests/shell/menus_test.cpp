// The menus, worked through their events.
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "host/puzzle_mode.h"
#include "host/replay_file.h"
#include "host/room_server.h"
#include "shell/menus/file_lists.h"
#include "tests/support/client/screen_test.h"
#include "tests/support/files/full_disk.h"
#include "tests/support/window/child_process.h"

namespace vantor {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;

// Opens the replay menu on two real recordings and one file that is no replay. The list then holds
// duel at index 0 and tag at index 1, and the tests choose rows by these numbers.
class ReplayMenu : public ScreenTest {
 protected:
  ReplayMenu() {
    Start();
    for (const auto& [code, card] : card_database.all_records()) {
      if (codes.size() < 4) codes.push_back(code);
    }
    Record(L"duel", {L"Ann", L"Bob"});
    Record(L"tag", {L"Ann", L"../Bob", L"Cy", L"Di"});
    folder.Write("replay/junk.vtr", "not a replay");
    // A replay left under this name could be listed too and shift the rows. Removing a file that
    // is not there is no error.
    std::filesystem::remove("replay/_LastReplay.vtr");
    Click(app->main_menu.menu_replay_button);
  }

  // Deck i holds `codes[i]` and a card that nobody knows.
  void Record(const wchar_t* name, const NameList& players, uint32_t version = PROTOCOL_VERSION) {
    // Four names make a tag duel, which the setup's options and the header's flags must both say.
    // Each deck takes its card from codes[i], so there may be no more players than codes.
    const bool tag = players.size() == 4;
    DuelSetup setup = {.names = players, .options = tag ? DOPT_TAG : 0};
    for (size_t i = 0; i < players.size(); ++i) setup.decks.push_back({.main_deck = {codes[i], 1}});
    ReplayFile replay;
    replay.BeginRecording();
    replay.WriteHeader({.version = version, .flags = RPF_UNBIASED_RANDOM | (tag ? RPF_FOUR_PLAYERS : 0)});
    replay.WriteSetup(setup);
    replay.EndRecording();
    ASSERT_TRUE(replay.SaveAs(name));
  }

  void RenameFirst(const wchar_t* name) {
    Choose(app->solo.replay_list, 0);
    Click(app->solo.replay_rename_button);
    app->dialogs.text_input_edit->setText(name);
    Click(app->dialogs.text_input_ok_button);
  }

  std::vector<uint32_t> codes;
};

TEST_F(ReplayMenu, ARenameNeitherLeavesTheFolderNorOverwrites) {
  // Refused in turn are a path out of the folder, a name that is taken once .vtr is added, and the
  // name of a file that the list does not show.
  for (const wchar_t* name : {L"../duel", L"tag", L"junk.vtr"}) {
    RenameFirst(name);
    ExpectMessage(kTextRenameFailed);
    EXPECT_THAT(ListReplayFiles(), ElementsAre(L"duel.vtr", L"tag.vtr"));
  }
  RenameFirst(L"a");
  EXPECT_STREQ(app->solo.replay_list->getListItem(0), L"a.vtr");
  RenameFirst(L"b.VTR");
  EXPECT_THAT(ListReplayFiles(), ElementsAre(L"b.VTR", L"tag.vtr"));
}

TEST_F(ReplayMenu, OnlyTheReplayAskedAboutIsDeleted) {
  Choose(app->solo.replay_list, 1);
  EXPECT_THAT(std::wstring(app->solo.replay_info_text->getText()), EndsWith(L"\nAnn\n../Bob\n===VS===\nCy\nDi\n"));
  Click(app->solo.replay_remove_button);
  Click(app->dialogs.query_no_button);
  Click(app->solo.replay_remove_button);
  // While the question is open, another row is chosen and the back button clicked. The answer must
  // still delete tag, which the question was about, and leave the window open.
  Choose(app->solo.replay_list, 0);
  Click(app->solo.replay_back_button);
  Click(app->dialogs.query_yes_button);
  EXPECT_TRUE(app->solo.replay_window->isVisible());
  EXPECT_EQ(app->solo.replay_list->getItemCount(), 1);
  EXPECT_THAT(ListReplayFiles(), ElementsAre(L"duel.vtr"));
}

TEST_F(ReplayMenu, ExportedDecksBearTheirOwnPlayersNames) {
  Choose(app->solo.replay_list, 1);
  {
    // Writes fail only while this object lives. The block ends it before the second export, which
    // must then succeed with the same choice.
    const FullDisk full;
    Click(app->solo.replay_export_button);
  }
  ExpectMessage(kTextExportFailed);

  Click(app->solo.replay_export_button);
  // The names were recorded as Ann, ../Bob, Cy, Di, but the third deck belongs to Di and the
  // fourth to Cy. The slash becomes an underscore, so the name cannot lead into another folder.
  const std::string files[] = {"1 Ann", "2 .._Bob", "3 Di", "4 Cy"};
  for (size_t i = 0; i < codes.size(); ++i) {
    // Card 1, which the recorded decks also held, is left out as unknown: #extra directly follows
    // the one known code.
    EXPECT_THAT(folder.Read("deck/tag.vtr-" + files[i] + ".vtd"),
                EndsWith("#main\n" + std::to_string(codes[i]) + "\n#extra\n!side\n"));
  }
}

// Sets up a bot that takes a deck of the player's choice and a room server that listens on the
// loopback address, then opens the menu with that bot chosen. The fixture writes no bot program; a
// test that needs one does so itself.
class BotMenu : public ScreenTest {
 protected:
  BotMenu() {
    folder.Write("bot.conf", "!Rusty\nName=Rusty\nPlays your deck.\nSUPPORT_MASTER_RULE_2020 SELECT_DECKFILE\n");
    folder.Write("deck/Zed's.vtd", "");
    Start("enable_bot_mode = 1\n");
    // With port 0 the system picks a free one, so the tests depend on no fixed port; server_port()
    // tells the real number.
    app->config.serverport = 0;
    app->room_server =
        std::make_unique<RoomServer>(RoomServerOptions{.listen_address = kLoopbackAddress, .lan_probe_port = 0});
    Click(app->main_menu.menu_single_button);
    Choose(app->solo.bot_list, 0);
  }

  // The condition runs with the GUI lock held, taken only after Settle has returned, so it may
  // read what the program's other threads change under that lock.
  bool RunUntil(const std::function<bool()>& done) {
    return Eventually([&] {
      Settle();
      const auto lock = app->LockGui();
      return done();
    });
  }
};

TEST_F(BotMenu, TheBotStartsIntoAnOpenRoomAndIsReaped) {
  // The script writes pid before arguments, so once arguments exists the pid can be read. A bar
  // after each argument shows where it ends.
  const std::string bot = folder.Write("bot", "#!/bin/sh\necho $$ >pid\nprintf '%s|' \"$@\" >arguments\n");
  std::filesystem::permissions(bot, std::filesystem::perms::owner_all);
  app->solo.bot_option_check->setChecked(true);
  Click(app->solo.bot_launch_button);
  ASSERT_TRUE(RunUntil([&] {
    // An ended process keeps its /proc entry until its parent waits for it. That the entry is gone
    // therefore shows that the bot was reaped, and also that it had finished writing arguments.
    return folder.Has("arguments") &&
           !std::filesystem::exists("/proc/" + std::to_string(std::stoi(folder.Read("pid"))));
  }));
  EXPECT_EQ(folder.Read("arguments"),
            "Name=Rusty DeckFile='./deck/Brine.vtd'|1|" + std::to_string(app->room_server->server_port()) + "|");
}

TEST_F(BotMenu, ABotThatCannotStartIsReportedAndItsRoomClosed) {
  // No program named bot was written here, so the launch itself fails and the room must be closed
  // again.
  Click(app->solo.bot_launch_button);
  ASSERT_TRUE(RunUntil([&] { return !app->room_server->IsRunning(); }));
  ExpectMessage(kTextBotFailed);
  EXPECT_TRUE(app->solo.single_window->isVisible() && app->solo.bot_launch_button->isEnabled());
  EXPECT_FALSE(app->lobby.room_window->isVisible());
}

TEST_F(BotMenu, ADeckWithAQuoteInItsPathIsRefused) {
  // Zed's.vtd comes last in the list of decks. The bot's command puts the path between single
  // quotes, which the one in this name would end early.
  Choose(app->solo.bot_deck_combo, static_cast<int>(app->solo.bot_deck_combo->getItemCount()) - 1);
  Click(app->solo.bot_launch_button);
  ExpectMessage(kTextBotDeckPathRefused);
  EXPECT_FALSE(app->room_server->IsRunning());
}

// A replay that the command line names and that cannot be played says why, on the screen and in error.log, and its
// action ends with the message, as a watched one ends with its duel.
TEST_F(ReplayMenu, AReplayThatCannotBePlayedSaysWhyAndItsActionEnds) {
  Record(L"old", {L"Ann", L"Bob"}, /*version=*/0x12CF);
  const std::string duel = folder.Read("replay/duel.vtr");
  folder.Write("replay/cut.vtr", duel.substr(0, duel.size() - 4));
  // The header claims one byte more than the limit while only 4 bytes follow. The expected reason
  // is the length and not damage, so the claimed size must be judged before the body is.
  const ByteBuffer long_head =
      RecordBytes(ReplayFileHead{.flags = RPF_UNBIASED_RANDOM, .body_size = kMaxReplayBodySize + 1});
  folder.Write("replay/long.vtr", std::string(long_head.begin(), long_head.end()) + "body");
  const ByteBuffer bare_head = RecordBytes(ReplayFileHead{.flags = RPF_UNBIASED_RANDOM});
  folder.Write("replay/bare.vtr", std::string(bare_head.begin(), bare_head.end()));
  const std::pair<std::string, SystemStringId> cases[] = {
      {"replay/gone.vtr", kTextReplayFileUnreadable}, {"replay/junk.vtr", kTextNotAReplay},
      {"replay/long.vtr", kTextReplayTooLong},        {"replay/cut.vtr", kTextReplayDamaged},
      {"replay/bare.vtr", kTextReplayDamaged},        {"replay/old.vtr", kTextReplayVersionUnplayable},
  };
  for (const auto& [path, reason] : cases) {
    // Each start has to write its own line; one left by the case before must not satisfy the check
    // below.
    std::filesystem::remove("error.log");
    Start("", {"-r", path});
    const std::wstring why = card_database.SystemString(reason);
    ExpectMessage(card_database.SystemString(kTextReplayUnreadable) + (L"\n" + why));
    EXPECT_THAT(folder.Read("error.log"), testing::HasSubstr(WideToUtf8(why) + " (" + path + ")")) << path;
    EXPECT_FALSE(app->StepFrame()) << path;
  }

  Start("", {"-k", "-r", "replay/junk.vtr"});
  ExpectMessage(card_database.SystemString(kTextReplayUnreadable) +
                (L"\n" + std::wstring(card_database.SystemString(kTextNotAReplay))));
  EXPECT_TRUE(app->StepFrame());
  EXPECT_TRUE(app->solo.replay_window->isVisible());
}

using PuzzleMenu = ScreenTest;

// A puzzle that the command line names and that cannot be started says so by its name, on the screen and in error.log,
// and its action ends with the message.
TEST_F(PuzzleMenu, APuzzleThatCannotBeStartedSaysSoAndItsActionEnds) {
  folder.Write("single/broken.lua", "error('no such luck')");
  std::filesystem::remove("error.log");
  Start("", {"-s", "broken.lua"});
  // Frames must be stepped while the puzzle runs, and the deadline keeps one that does not stop
  // from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (app->puzzle->IsRunning() && std::chrono::steady_clock::now() < deadline) app->StepFrame();
  Settle();
  const std::wstring text = FormatWide(card_database.SystemString(kTextPuzzleUnstarted), L"broken.lua");
  ExpectMessage(text);
  EXPECT_THAT(folder.Read("error.log"), testing::HasSubstr(WideToUtf8(text)));
  EXPECT_FALSE(app->StepFrame());
}

using LanMenu = ScreenTest;

// The program waits for the reason to be read, and then ends as the action is over; with -k it brings a window back.
TEST_F(LanMenu, AFailedActionOfTheCommandLineEndsOnceItsReasonIsRead) {
  // The rival holds its port until the test ends, so hosting on the same port with -c has to fail.
  RoomServer rival({.listen_address = kLoopbackAddress});
  ASSERT_TRUE(rival.Start(0));
  const std::string taken_port = "serverport = " + std::to_string(rival.server_port()) + "\n";
  // Its first 15 characters are an address. The rest is no name, so no name server is asked.
  const std::vector<std::string> unknown_host = {"-h", "127.100.100.100..", "-j"};
  const struct {
    std::string settings;
    std::vector<std::string> arguments;
    SystemStringId reason;
  } cases[] = {
      {taken_port, {"-c"}, kTextNetworkError},
      {"", unknown_host, kTextUnknownHost},
  };
  for (const auto& [settings, arguments, reason] : cases) {
    for (const bool keep_running : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(arguments) + (keep_running ? " -k" : ""));
      std::vector<std::string> words = arguments;
      if (keep_running) words.insert(words.begin(), "-k");
      Start(settings, words);
      // An unread message must not let the program end, however long it stands, so sixty frames
      // pass before it is looked at.
      for (int frame = 0; frame < 60; ++frame) ASSERT_TRUE(app->StepFrame());
      ExpectMessage(reason);
      EXPECT_EQ(app->StepFrame(), keep_running);
      EXPECT_TRUE(app->lobby.lan_window->isVisible());
    }
  }
}

}  // namespace
}  // namespace vantor
