// Piles that a puzzle's own script makes, played by the core in the program's process: there the screen is never behind
// a link, and only the pile's own bound keeps the player from waiting for its animations.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/net/backlog.h"
#include "client/net/pending_reply.h"
#include "client/net/screen_hold.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "host/puzzle_mode.h"
#include "host/replay_file.h"
#include "host/replay_player.h"
#include "shell/command_line.h"
#include "shell/system_strings.h"
#include "tests/client/net/net_fixture.h"

namespace vantor {
namespace {

// At the start of the first main phase one effect makes the pile, and then gives the player 1000 life points.
std::string PuzzleWithAPile(int banished, const std::string& pile) {
  return R"lua(
Debug.ReloadFieldBegin(DOPT_FIRST_TURN_BATTLE | DOPT_AUTO_ANSWER_SECOND)
Debug.SetPlayerInfo(0, 8000, 0, 0)
Debug.SetPlayerInfo(1, 8000, 0, 0)
Debug.AddCard(71003, 0, 0, ZONE_MONSTER, 1, FACE_UP_ATTACK, true)
for i = 1, )lua" +
         std::to_string(banished) +
         R"lua( do Debug.AddCard(71002, 0, 0, ZONE_REMOVED, 0, FACE_UP, true) end
Debug.ReloadFieldEnd()
local pile = Effect.GlobalEffect()
pile:SetType(EFT_AREA | EFT_CONTINUOUS)
pile:SetCode(EVC_PHASE_START_BASE + STEP_MAIN1)
pile:SetOperation(function()
  )lua" + pile +
         R"lua(
  Duel.Recover(0, 1000, WHY_EFFECT)
end)
Duel.RegisterEffect(pile, 0)
)lua";
}

// Five seconds at sixty frames a second.
constexpr int kFewSecondsOfFrames = 300;

struct PuzzlePile {
  const char* name;
  int banished;
  const char* pile;
  uint8_t kind;         // of its messages
  int32_t life_points;  // the player's, at the end
  int deck, hand;       // how many cards the player's counters show then
};

void PrintTo(const PuzzlePile& pile, std::ostream* out) { *out << pile.name; }

class PuzzlePiles : public NetTest, public ::testing::WithParamInterface<PuzzlePile> {};

// The frames that the pile's messages wait for are counted instead of drawn, so that the figure is the same on any
// machine.
TEST_P(PuzzlePiles, ShowTheirEndWithinSeconds) {
  const PuzzlePile& pile = GetParam();
  int waited = 0;
  app->frame_waiter = [&](int frames) {
    if (app->screen_info.message_type == pile.kind) waited += frames;
  };
  folder.Write("single/pile.lua", PuzzleWithAPile(pile.banished, pile.pile));
  ApplyCommandLine({.action = LaunchAction::kPuzzle, .open_name = L"pile.lua"}, *app);
  ASSERT_TRUE(DrawUntil([this] { return IsPromptOpen() && app->screen_info.message_type == DMSG_PROMPT_MAIN; }));
  EXPECT_LT(waited, kFewSecondsOfFrames);
  EXPECT_EQ(app->screen_info.life_points[app->ViewSideOf(0)], pile.life_points);
  EXPECT_EQ(field().CardCount(app->ViewSideOf(0), ZONE_REMOVED), 0);
  EXPECT_EQ(field().CardCount(app->ViewSideOf(0), ZONE_DECK), pile.deck);
  EXPECT_EQ(field().CardCount(app->ViewSideOf(0), ZONE_HAND), pile.hand);
}

INSTANTIATE_TEST_SUITE_P(
    OfOneEffect, PuzzlePiles,
    ::testing::Values(
        // As many as the duel's card cap allows.
        PuzzlePile{"BanishedCardsIntoTheDeck", 4950,
                   "Duel.SendtoDeck(Duel.GetFieldGroup(0, ZONE_REMOVED, 0), nil, 2, WHY_EFFECT)", DMSG_MOVE, 9000, 4950,
                   0},
        // More than one message's count can tell.
        PuzzlePile{
            "ABanishedDeckDrawn", 300,
            "Duel.SendtoDeck(Duel.GetFieldGroup(0, ZONE_REMOVED, 0), nil, 0, WHY_EFFECT) Duel.Draw(0, 300, WHY_EFFECT)",
            DMSG_MOVE, 9000, 0, 300},
        PuzzlePile{"Recoveries", 0, "for i = 1, 255 do Duel.Recover(0, 1, WHY_EFFECT) end", DMSG_RECOVER, 9255, 0, 0}),
    [](const ::testing::TestParamInfo<PuzzlePile>& info) { return info.param.name; });

// The pile ends with one card still banished, and only a slow step of the same effect later sends it after the others:
// a window that draws while the core works on that step shows the one card left. The step stays far below every bound
// of a script, and lasts longer than a frame on any machine.
constexpr int kBanished = 300;
constexpr char kSlowStepAfterAPile[] = R"lua(
  local g = Duel.GetFieldGroup(0, ZONE_REMOVED, 0)
  local last = g:GetFirst()
  g:RemoveCard(last)
  Duel.SendtoDeck(g, nil, 0, WHY_EFFECT)
  local sum = 0
  for i = 1, 10000000 do sum = sum + i end
  Duel.SendtoDeck(last, nil, 0, WHY_EFFECT))lua";

class PuzzleSlowStep : public NetTest {
 protected:
  PuzzleSlowStep() {
    app->frame_waiter = [](int) {};
  }

  // Whether a frame drawn before `done` held showed the field as the slow step found it.
  bool DrawnDuringTheStepUntil(const std::function<bool()>& done) {
    bool drawn_during_the_step = false;
    EXPECT_TRUE(DrawUntil([&] {
      const int side = app->ViewSideOf(0);
      if (field().CardCount(side, ZONE_REMOVED) == 1 && field().CardCount(side, ZONE_DECK) == kBanished - 1) {
        drawn_during_the_step = true;
      }
      return done();
    }));
    return drawn_during_the_step;
  }

  // Plays a puzzle of `script` to its win, saves its replay and starts that at a turn that the duel never reaches, so
  // that all of it plays in one fast-forward.
  void StartItsReplayPastItsEnd(const std::string& script) {
    folder.Write("single/won.lua", script);
    // The program goes on once the puzzle is over, so that its replay can be opened.
    ApplyCommandLine({.action = LaunchAction::kPuzzle, .open_name = L"won.lua", .keep_running = true}, *app);
    ASSERT_TRUE(DrawUntil([this] { return app->dialogs.text_input_window->isVisible() && app->window_fades.empty(); }));
    app->dialogs.text_input_edit->setText(L"won");
    Click(app->dialogs.text_input_ok_button);
    ASSERT_TRUE(DrawUntil([this] { return !app->puzzle->IsRunning(); }));
    ReplayPlayer& player = *app->replay_player;
    ASSERT_TRUE(player.replay.Open(std::wstring(L"won").append(kReplayExtension)));
    ASSERT_TRUE(player.Start(/*start_turn=*/2));
  }

  bool ReplayOverShown() {
    return app->dialogs.notice_window->isVisible() &&
           app->dialogs.notice_text->getText() == std::wstring(card_database.SystemString(kTextReplayOver));
  }
};

TEST_F(PuzzleSlowStep, AfterAPileLeavesTheWindowItsFrames) {
  folder.Write("single/pile.lua", PuzzleWithAPile(kBanished, kSlowStepAfterAPile));
  ApplyCommandLine({.action = LaunchAction::kPuzzle, .open_name = L"pile.lua"}, *app);
  EXPECT_TRUE(
      DrawnDuringTheStepUntil([this] { return IsPromptOpen() && app->screen_info.message_type == DMSG_PROMPT_MAIN; }));
  EXPECT_EQ(field().CardCount(app->ViewSideOf(0), ZONE_REMOVED), 0);
  EXPECT_EQ(field().CardCount(app->ViewSideOf(0), ZONE_DECK), kBanished);
}

// A replay that starts at a turn that the duel never reaches plays all of it in one fast-forward, which otherwise
// keeps the window from its frames throughout.
TEST_F(PuzzleSlowStep, InAFastForwardLeavesTheWindowItsFrames) {
  ASSERT_NO_FATAL_FAILURE(
      StartItsReplayPastItsEnd(PuzzleWithAPile(kBanished, std::string(kSlowStepAfterAPile) + " Duel.Win(0, 16)")));
  EXPECT_TRUE(DrawnDuringTheStepUntil([this] { return ReplayOverShown(); }));
  EXPECT_EQ(field().CardCount(app->ViewSideOf(0), ZONE_DECK), kBanished);
}

// A replay of a puzzle fast-forwards from before its script loads: a window that draws while the script loads slowly
// shows the fast-forward with no card yet.
TEST_F(PuzzleSlowStep, OfAPuzzlesLoadInAFastForwardLeavesTheWindowItsFrames) {
  ASSERT_NO_FATAL_FAILURE(StartItsReplayPastItsEnd("local sum = 0 for i = 1, 10000000 do sum = sum + i end\n" +
                                                   PuzzleWithAPile(/*banished=*/0, "Duel.Win(0, 16)")));
  bool drawn_during_the_load = false;
  ASSERT_TRUE(DrawUntil([&] {
    if (app->screen_info.replay_fast_forward && AllCards().empty()) drawn_during_the_load = true;
    return ReplayOverShown();
  }));
  EXPECT_TRUE(drawn_during_the_load);
}

// A thread that plays a hurried pile, each of whose messages holds the screen longer than the pile may keep it: after
// each message it lets go, and takes the lock again only once the window has drawn a frame, however quickly it comes
// back for it. Each frame moves the pulse of the marks on.
using PileHolds = NetTest;

TEST_F(PileHolds, LetTheWindowDrawAFrameBeforeTheyAreTakenAgain) {
  constexpr int kMessages = 5;
  constexpr auto kLongerThanAHold = std::chrono::milliseconds(150);
  app->frame_waiter = [](int) {};
  std::atomic<bool> done = false;
  std::vector<std::pair<float, float>> pulses;  // as each message began, and as it ended
  std::thread pile([&] {
    {
      // Waits for more frames than any real pile makes the rest of it hurry.
      const PileMessage first(DMSG_MOVE);
      ScreenHold().Wait(static_cast<int>(Backlog::kLongestPile / Backlog::kFrameTime) + 1);
    }
    for (int message = 0; message < kMessages; ++message) {
      const PileMessage played(DMSG_MOVE);
      HoldScreenForMessage();
      const float began = app->pulse_phase;
      std::this_thread::sleep_for(kLongerThanAHold);
      pulses.emplace_back(began, app->pulse_phase);
      KeepScreenThroughHurriedPile();
    }
    LetGoOfPileHold();
    done = true;
  });
  while (!done) app->StepFrame();
  pile.join();
  ASSERT_EQ(pulses.size(), static_cast<size_t>(kMessages));
  for (size_t message = 1; message < pulses.size(); ++message) {
    EXPECT_GT(pulses[message].first, pulses[message - 1].second) << message;
  }
}

}  // namespace
}  // namespace vantor
