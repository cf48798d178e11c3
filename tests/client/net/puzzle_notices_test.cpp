// Notices that a puzzle's own script writes in a row: however many there are, the player closes them with one click,
// and the duel goes on to what comes after them. Messages that show nothing between them keep them in a row, and
// whatever else waits for the player's clicks between two of the player's answers asks for a few dozen at most. What
// comes between two prompts holds the screen no longer than a room's batch may.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "client/net/backlog.h"
#include "client/net/local_duel_screen.h"
#include "client/net/pending_reply.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "host/puzzle_mode.h"
#include "host/replay_file.h"
#include "shell/command_line.h"
#include "shell/system_strings.h"
#include "tests/client/net/net_fixture.h"

namespace vantor {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::Le;
using ::testing::SizeIs;

// Just below the messages that one call may write.
constexpr int kFlood = 14'000;

// At the start of the first main phase one effect writes the notices, and then gives the player 1000 life points. The
// player has two cards in the deck.
std::string PuzzleWithNotices(const std::string& notice, int count = kFlood,
                              const std::string& after = "Duel.Recover(0, 1000, WHY_EFFECT)") {
  return R"lua(
Debug.ReloadFieldBegin(DOPT_FIRST_TURN_BATTLE | DOPT_AUTO_ANSWER_SECOND)
Debug.SetPlayerInfo(0, 8000, 0, 0)
Debug.SetPlayerInfo(1, 8000, 0, 0)
Debug.AddCard(71003, 0, 0, ZONE_MONSTER, 1, FACE_UP_ATTACK, true)
Debug.AddCard(71002, 0, 0, ZONE_DECK, 0, FACE_DOWN)
Debug.AddCard(71002, 0, 0, ZONE_DECK, 0, FACE_DOWN)
Debug.ReloadFieldEnd()
local flood = Effect.GlobalEffect()
flood:SetType(EFT_AREA | EFT_CONTINUOUS)
flood:SetCode(EVC_PHASE_START_BASE + STEP_MAIN1)
flood:SetOperation(function()
  local deck = Duel.GetFieldGroup(0, ZONE_DECK, 0)
  for i = 1, )lua" +
         std::to_string(count) + " do " + notice + " end\n" + after + R"lua(
end)
Duel.RegisterEffect(flood, 0)
)lua";
}

struct NoticeFlood {
  const char* name;
  const char* notice;  // the script's call, with `i` its number
  std::wstring (*first_shown)();
};

void PrintTo(const NoticeFlood& flood, std::ostream* out) { *out << flood.name; }

class PuzzleNotices : public NetTest, public ::testing::WithParamInterface<NoticeFlood> {};

TEST_P(PuzzleNotices, InARowAreClosedWithAClickOrTwo) {
  folder.Write("single/notices.lua", PuzzleWithNotices(GetParam().notice));
  ApplyCommandLine({.action = LaunchAction::kPuzzle, .open_name = L"notices.lua"}, *app);

  const std::vector<std::wstring> closed =
      CloseNoticesUntil([this] { return IsPromptOpen() && app->screen_info.message_type == DMSG_PROMPT_MAIN; }, 2);
  ASSERT_THAT(closed, SizeIs(AllOf(Ge(1u), Le(2u))));
  // The player may close the window while the run still comes, even while it shows the first alone.
  const std::wstring& first = closed.front();
  EXPECT_EQ(first.substr(0, first.find(L'\n')), GetParam().first_shown()) << "the first of them is read";
  // Closed among the last few, the window opens again with those alone, and the first window counted the rest.
  EXPECT_THAT(closed, Contains(HasSubstr(L"more; the duel log keeps the newest."))) << "the rest are counted";
  EXPECT_EQ(app->screen_info.life_points[app->ViewSideOf(0)], 9000) << "the duel went on after them";
}

INSTANTIATE_TEST_SUITE_P(
    OfOneEffect, PuzzleNotices,
    ::testing::Values(NoticeFlood{"Hints", "Debug.ShowHint('hint ' .. i)", [] { return std::wstring(L"hint 1"); }},
                      NoticeFlood{"NoticeTexts", "Duel.Hint(HINT_NOTICE_TEXT, 0, 1244)",
                                  [] { return std::wstring(card_database.DescriptionText(kTextFirstDuelMode)); }},
                      // Each after a caption for a prompt that never comes, which shows nothing.
                      NoticeFlood{"HintsBetweenCaptions",
                                  "if i % 2 == 1 then Debug.ShowHint('hint ' .. i) else Duel.Hint(HINT_SELECT_TEXT, 0, "
                                  "1) end",
                                  [] { return std::wstring(L"hint 1"); }},
                      NoticeFlood{"NoticeTextsBetweenEventLines",
                                  "Duel.Hint(i % 2 == 1 and HINT_NOTICE_TEXT or HINT_EVENT_TEXT, 0, 1244)",
                                  [] { return std::wstring(card_database.DescriptionText(kTextFirstDuelMode)); }}),
    [](const ::testing::TestParamInfo<NoticeFlood>& info) { return info.param.name; });

struct ClickFlood {
  const char* name;
  const char* script;  // the script's call, with `i` its number and `deck` the player's two cards
  int count;
};

void PrintTo(const ClickFlood& flood, std::ostream* out) { *out << flood.name; }

// The player closes each window that waits for a click as soon as it stands whole, until `done` holds or the player
// gives up after `given_up` clicks, and counts them.
class ClosingTest : public NetTest {
 protected:
  size_t CloseWindowsUntil(const std::function<bool()>& done, size_t given_up = 100) {
    size_t clicks = 0;
    const auto close_or_done = [&] {
      if (clicks > given_up || done()) return true;
      for (irr::gui::IGUIWindow* window : {app->dialogs.notice_window, app->prompts.card_pick_window}) {
        if (!window->isVisible() || !app->window_fades.empty()) continue;
        ++clicks;
        window->setVisible(false);
        app->user_reply_flag.Set();
      }
      return false;
    };
    EXPECT_TRUE(DrawUntil(close_or_done));
    return clicks;
  }
};

class PuzzleClicks : public ClosingTest, public ::testing::WithParamInterface<ClickFlood> {};

// The player closes each window as soon as it stands whole, and counts them; the frames that the animations wait for
// are not drawn. Once the bound is met, the windows that the messages go past stay open, or open again, and the player
// may close a few of them too before the duel comes to its prompt.
TEST_P(PuzzleClicks, BetweenTwoAnswersAreAFewDozenAtMost) {
  const ClickFlood& flood = GetParam();
  app->frame_waiter = [](int) {};
  folder.Write("single/clicks.lua", PuzzleWithNotices(flood.script, flood.count));
  ApplyCommandLine({.action = LaunchAction::kPuzzle, .open_name = L"clicks.lua"}, *app);

  const size_t clicks =
      CloseWindowsUntil([this] { return IsPromptOpen() && app->screen_info.message_type == DMSG_PROMPT_MAIN; });
  EXPECT_GE(clicks, std::min<size_t>(flood.count, Backlog::kMostClicksPerAnswer)) << "the first are each waited for";
  EXPECT_LE(clicks, std::min<size_t>(flood.count, 2 * Backlog::kMostClicksPerAnswer));
  EXPECT_EQ(app->screen_info.life_points[app->ViewSideOf(0)], 9000) << "the duel went on after them";
}

INSTANTIATE_TEST_SUITE_P(
    OfOneEffect, PuzzleClicks,
    ::testing::Values(
        // As an honest puzzle's few, each closed on its own.
        ClickFlood{"AFewNoticesBetweenDamage", "Debug.ShowHint('hint ' .. i) Duel.Damage(1, 1, WHY_EFFECT)", 5},
        ClickFlood{"NoticesBetweenDamage", "Debug.ShowHint('hint ' .. i) Duel.Damage(1, 1, WHY_EFFECT)", 5000},
        ClickFlood{"NoticesBetweenOneCardReveals",
                   "Duel.Hint(HINT_NOTICE_TEXT, 0, 1244) Duel.ConfirmCards(0, deck:GetFirst())", 5000},
        ClickFlood{"RevealsOfTwoCards", "Duel.ConfirmCards(0, deck)", 5000}),
    [](const ::testing::TestParamInfo<ClickFlood>& info) { return info.param.name; });

class PuzzleBatches : public ClosingTest, public ::testing::WithParamInterface<ClickFlood> {
 protected:
  ~PuzzleBatches() override { Backlog::longest_lag = Backlog::kLongestLag; }

  // Each frame takes at least this long, so that however slow the machine, no more than the bound's worth of them is
  // waited for before the screen catches up.
  static constexpr auto kEachFrame = std::chrono::microseconds(50);
  static constexpr auto kBound = std::chrono::milliseconds(500);
  static constexpr int64_t kMostWaited = 2 * (kBound / kEachFrame);

  // From now on the frames are counted, each after its sleep, and the bound is the short one.
  void CountFrames() {
    Backlog::longest_lag = kBound;
    app->frame_waiter = [this](int frames) {
      waited += frames;
      std::this_thread::sleep_for(frames * kEachFrame);
    };
  }

  std::atomic<int64_t> waited = 0;  // on the local duel's thread, while it lets go of the lock
};

// Two kinds of message in turn, and the same now and then with a zone to take, which the program takes by itself for
// the player, who lets it: no answer of the player's.
constexpr ClickFlood kDamageAndRecovery{"DamageAndRecovery",
                                        "Duel.Damage(0, 1, WHY_EFFECT) Duel.Recover(0, 1, WHY_EFFECT)", 5000};
constexpr ClickFlood kBetweenZonesTakenUnasked{"DamageAndRecoveryBetweenZonesTakenUnasked",
                                               "if i % 1000 == 0 then Duel.SelectField(0, 1, ZONE_MONSTER, 0, 0, 1) "
                                               "end Duel.Damage(0, 1, WHY_EFFECT) Duel.Recover(0, 1, WHY_EFFECT)",
                                               6000};

// Messages of two kinds in turn, which no pile cuts short, and each with its animation: once they have held the screen
// longer than the bound, shortened here, the rest of them up to the prompt plays without waits, and the prompt finds
// the field as it stands. Played with their animations, they would wait for over ten times as many frames.
TEST_P(PuzzleBatches, ThatHoldTheScreenLongerThanARealOnePlayTheRestAtOnce) {
  const ClickFlood& flood = GetParam();
  CountFrames();
  app->options.opt_auto_monster_pos_check->setChecked(true);
  folder.Write("single/batch.lua", PuzzleWithNotices(flood.script, flood.count));
  ApplyCommandLine({.action = LaunchAction::kPuzzle, .open_name = L"batch.lua"}, *app);

  const auto prompted = [this] { return IsPromptOpen() && app->screen_info.message_type == DMSG_PROMPT_MAIN; };
  // Past the few dozen clicks that are waited for, the player closes whatever opens while the messages go on.
  CloseWindowsUntil([&] { return waited > kMostWaited || prompted(); }, 100'000);
  ASSERT_LE(waited.load(), kMostWaited);
  EXPECT_EQ(app->screen_info.life_points[app->ViewSideOf(0)], 9000) << "the duel went on after them";
  EXPECT_EQ(field().CardCount(app->ViewSideOf(0), ZONE_DECK), 2);
}

INSTANTIATE_TEST_SUITE_P(
    OfOneEffect, PuzzleBatches,
    ::testing::Values(kDamageAndRecovery,
                      ClickFlood{"NoticesAndOneCardReveals",
                                 "Duel.Hint(HINT_NOTICE_TEXT, 0, 1244) Duel.ConfirmCards(0, deck:GetFirst())", 5000},
                      kBetweenZonesTakenUnasked),
    [](const ::testing::TestParamInfo<ClickFlood>& info) { return info.param.name; });

// The replay of a puzzle that is won at the end of such a batch, which has no prompt of the player's before it: the
// replay comes to its end as soon, past the answers that the program gave by itself.
class PuzzleReplayBatches : public PuzzleBatches {};

TEST_P(PuzzleReplayBatches, ThatAReplayPlaysBackShowTheirEndAtOnceToo) {
  const ClickFlood& flood = GetParam();
  app->frame_waiter = [](int) {};
  app->options.opt_auto_monster_pos_check->setChecked(true);
  folder.Write("single/won.lua", PuzzleWithNotices(flood.script, flood.count, "Duel.Win(0, 16)"));
  // The program goes on once the puzzle is over, or it would close before the dialog of the replay's name had faded
  // away, and the dialog would keep the replay from being opened.
  ApplyCommandLine({.action = LaunchAction::kPuzzle, .open_name = L"won.lua", .keep_running = true}, *app);
  ASSERT_TRUE(DrawUntil([this] { return app->dialogs.text_input_window->isVisible() && app->window_fades.empty(); }));
  app->dialogs.text_input_edit->setText(L"won");
  Click(app->dialogs.text_input_ok_button);
  ASSERT_TRUE(DrawUntil([this] { return !app->puzzle->IsRunning(); }));

  CountFrames();
  ApplyCommandLine({.action = LaunchAction::kReplay, .open_name = std::wstring(L"won").append(kReplayExtension)}, *app);
  const auto over = [this] {
    return app->dialogs.notice_window->isVisible() &&
           app->dialogs.notice_text->getText() == std::wstring(card_database.SystemString(kTextReplayOver));
  };
  ASSERT_TRUE(DrawUntil([&] { return waited > kMostWaited || over(); }));
  EXPECT_LE(waited.load(), kMostWaited);
  EXPECT_TRUE(over()) << "the end of the replay waits for the player";
}

INSTANTIATE_TEST_SUITE_P(OfOneEffect, PuzzleReplayBatches,
                         ::testing::Values(kDamageAndRecovery, kBetweenZonesTakenUnasked),
                         [](const ::testing::TestParamInfo<ClickFlood>& info) { return info.param.name; });

class PuzzlePasses : public NetTest {
 protected:
  ~PuzzlePasses() override { Backlog::longest_lag = Backlog::kLongestLag; }
};

// A chain that the program passes for the player, played on the screen as a puzzle plays it, with the pause before
// passing on: after a batch that kept up, the pass waits for its pause; at the end of one that caught up, it leaves at
// once, as in a room, since a script may bring such passes without end.
TEST_F(PuzzlePasses, PauseOnlyWhileTheScreenKeepsUp) {
  constexpr int kShortestPause = 20;
  constexpr int kChanges = 200;
  constexpr int kFramesOfEachChange = 41;
  static constexpr auto kEachFrame = std::chrono::microseconds(50);
  constexpr auto kBound = std::chrono::milliseconds(300);
  static_assert(kChanges * kFramesOfEachChange * kEachFrame > kBound, "the batch outlasts the bound");
  const ByteBuffer nothing_to_chain = Message(DMSG_PROMPT_CHAIN).U8({0, 0, 0, 0}).U32(0).U32(0);
  PlayWithoutWaiting();
  Backlog::longest_lag = kBound;
  int64_t waited = 0;
  app->frame_waiter = [&waited](int frames) {
    waited += frames;
    std::this_thread::sleep_for(frames * kEachFrame);
  };
  app->options.opt_wait_chain_check->setChecked(true);
  LocalDuelScreen screen;
  screen.BeginPuzzle(DuelSetup{.names = {L"Ada", L"Ben"}, .start_lp = 8000});

  screen.ShowPrompt(nothing_to_chain);
  EXPECT_GE(waited, kShortestPause);
  screen.BeginBatch(/*answerable_unasked=*/false);
  for (int i = 0; i < kChanges; ++i) {
    screen.ShowMessage(ByteBuffer(Message(i % 2 ? DMSG_DAMAGE : DMSG_RECOVER).U8(0).U32(1)));
  }
  const int64_t caught_up = waited;
  screen.ShowPrompt(nothing_to_chain);
  EXPECT_LT(waited - caught_up, kShortestPause);
  EXPECT_EQ(replies.size(), 2u);
}

// A puzzle whose thousands of notices wait for the reveals between them, and that is then won: the player is asked for
// its replay all the same.
TEST_F(ClosingTest, APuzzleThatAsksForThousandsOfClicksStillOffersItsReplay) {
  app->frame_waiter = [](int) {};
  folder.Write("single/won.lua",
               PuzzleWithNotices("Duel.Hint(HINT_NOTICE_TEXT, 0, 1244) Duel.ConfirmCards(0, deck:GetFirst())", 5000,
                                 "Duel.Win(0, 16)"));
  ApplyCommandLine({.action = LaunchAction::kPuzzle, .open_name = L"won.lua"}, *app);
  const auto asks_for_name = [this] {
    return app->dialogs.text_input_window->isVisible() && app->window_fades.empty();
  };
  EXPECT_LE(CloseWindowsUntil(asks_for_name), 2 * Backlog::kMostClicksPerAnswer);
  ASSERT_TRUE(DrawUntil(asks_for_name));
  Settle();
  ASSERT_TRUE(DrawUntil(asks_for_name)) << "the offer waits for the player";
  app->dialogs.text_input_edit->setText(L"won");
  Click(app->dialogs.text_input_ok_button);
  ASSERT_TRUE(DrawUntil([this] { return !app->puzzle->IsRunning(); }));
  EXPECT_TRUE(ReplayFile::IsPlayable(std::wstring(L"won").append(kReplayExtension)));
}

}  // namespace
}  // namespace vantor
