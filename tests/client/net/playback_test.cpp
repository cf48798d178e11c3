// However a replay gets to a step, the field is the one that normal play shows there.
#include <gmock/gmock.h>

#include <map>

#include "client/net/local_duel_screen.h"
#include "host/replay_player.h"
#include "tests/client/net/net_fixture.h"
#include "tests/support/host/hosted_game.h"

namespace vantor {
namespace {

using ::testing::ContainerEq;
using FieldLines = std::vector<std::string>;

// Playback on this screen stands still after every step.
struct SteppingScreen : LocalDuelScreen {
  void BeginPlayback(const DuelSetup& setup) override {
    LocalDuelScreen::BeginPlayback(setup);
    // Pausing comes after the base class has set up its screen, and holds playback before the test
    // asks for its first step.
    player.Pause(true, false);
  }

  ReplayPlayer player{*this};
};

class Playback : public NetTest, public ::testing::WithParamInterface<uint8_t> {
 protected:
  Playback() {
    // Plays out the game whose replay StartAt opens. The fixed seed makes it the same game each
    // time.
    HostedGame({.room_mode = GetParam(), .skip_deck_check = true, .start_lp = 4000}, 3).PlayToEnd();
    PlayWithoutWaiting();
  }

  // These are false when the replay has ended instead.
  bool Paused() {
    // The end of the replay also ends the wait, or the step after the last one would run into the
    // time limit.
    EXPECT_TRUE(Eventually([this] { return player.IsWaitingPaused() || !player.IsRunning(); }));
    return player.IsWaitingPaused();
  }
  bool StartAt(int turn) {
    player.Stop(false);
    // The old playback must have ended before its player opens the replay again.
    EXPECT_TRUE(Eventually([this] { return !player.IsRunning(); }));
    app->StepFrame();  // tears the last screen down
    return player.replay.Open(std::wstring(kLastReplayName).append(kReplayExtension)) && player.Start(turn) && Paused();
  }
  bool Step() {
    // Lets playback run for one step, after which it stands still again.
    player.Pause(false, true);
    return Paused();
  }
  bool StepBack() {
    player.StepBack();
    return Paused();
  }

  SteppingScreen screen;
  ReplayPlayer& player = screen.player;
};

TEST_P(Playback, StepBackAndStartTurnGiveTheFieldOfNormalPlay) {
  // With 41, the checks fall on steps 1, 42, 83 and so on, besides the first six steps seen with a
  // chain.
  constexpr int kStepsBetweenChecks = 41, kChecksInChains = 6;
  std::map<int, FieldLines> turn_starts;
  int checks_in_chains = 0;
  ASSERT_TRUE(StartAt(0));
  FieldLines before = DescribeField();
  for (int step = 1; Step(); ++step) {
    const FieldLines now = DescribeField();
    // emplace keeps the first field seen in each turn, which is what a start at that turn must
    // show.
    turn_starts.emplace(app->screen_info.turn_count, now);
    // The counter moves only while a chain is open, and goes on past six, so zero at the end means
    // that no chain was ever met.
    const bool in_chain = !field().chain_entries.empty() && checks_in_chains++ < kChecksInChains;
    if (in_chain || step % kStepsBetweenChecks == 1) {
      // Going back must give the field of the step before, and going on again must give this one.
      // The loop then continues from where it was.
      ASSERT_TRUE(StepBack());
      ASSERT_THAT(DescribeField(), ContainerEq(before)) << "back from step " << step;
      ASSERT_TRUE(Step());
      ASSERT_THAT(DescribeField(), ContainerEq(now)) << "on to step " << step;
      app->StepFrame();
    }
    before = now;
  }
  EXPECT_GT(checks_in_chains, 0);

  const int last_turn = turn_starts.rbegin()->first;
  // The map is sorted, so this is the highest turn; above 2, the three starts below are different
  // turns.
  ASSERT_GT(last_turn, 2);
  for (const int turn : {1, 2, last_turn}) {
    ASSERT_TRUE(StartAt(turn));
    EXPECT_THAT(DescribeField(), ContainerEq(turn_starts[turn])) << "turn " << turn;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Playback, ::testing::Values(kRoomModeSingle, kRoomModeTag));

}  // namespace
}  // namespace vantor
