/*
 * Plays recorded duels back and checks what reaches the screen. A hosted game is played to its
 * end, the replay file its watcher received goes into a ReplayPlayer, and a RecordingScreen keeps
 * what the player shows. Playback runs on a thread of its own, so a test steers it through pauses
 * and reads the screen once the player waits or has ended. Stepping back is judged by comparing
 * field histories, since it rebuilds the field from the beginning.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/host/recording_screen.h"
#include "tests/support/host/hosted_game.h"
#include "tests/support/host/starter_game.h"

namespace vantor {
namespace {

class Playback : public testing::Test {
 protected:
  // Plays a whole game and takes the first replay file the watcher was sent, so the tests run on a
  // real recording in its packed form.
  static ByteBuffer Record(uint8_t mode = kRoomModeSingle) {
    HostedGame game({.room_mode = mode, .start_lp = 3000}, 3);
    game.PlayToEnd();
    return game.watcher().Payloads(DOWN_REPLAY_FILE).at(0);
  }

  // The running recording that Record left in the temporary folder. It is not packed, so a changed
  // byte lands directly in a setting or a reply.
  ByteBuffer Unpacked() const {
    const std::string bytes = folder_.Read("replay/_LastReplay.vtr");
    return {bytes.begin(), bytes.end()};
  }

  // Stands paused after the first step.
  void StartPaused(const ByteBuffer& file) {
    // The pause is asked for from within the first message, on the playback thread, so playback
    // cannot run past that message before the test takes hold. Later messages find first already
    // false and pass freely.
    screen_.on_message = [this, first = true](ByteSpan) mutable {
      if (std::exchange(first, false)) player_.Pause(true, false);
    };
    ASSERT_TRUE(player_.replay.Load(file));
    ASSERT_TRUE(player_.Start(0));
    AwaitPause();
  }
  void AwaitPause() {
    // The end of playback counts as well, because the last step ends the duel instead of pausing
    // again.
    ASSERT_TRUE(WaitFor([this] { return player_.IsWaitingPaused() || !player_.IsRunning(); }));
    EXPECT_FALSE(screen_.fast_forward);
  }
  void Step() {
    player_.Pause(false, true);
    AwaitPause();
  }
  void StepBack() {
    player_.StepBack();
    AwaitPause();
  }

  StarterGame folder_;
  RecordingScreen screen_;
  ReplayPlayer player_{screen_};
};

TEST_F(Playback, SteppingBackLandsOnTheStateOfTheStepBefore) {
  for (const uint8_t mode : {kRoomModeSingle, kRoomModeTag}) {
    // Both modes share one screen, and a restart empties the history. Entries left from the first
    // mode would be in the earlier copy but not in the rebuilt history.
    screen_.field_history.clear();
    StartPaused(Record(mode));
    for (int step = 1; player_.IsRunning(); ++step) {
      // Going back replays the duel from its start, so it is tried only at steps 1, 48, 95 and so
      // on.
      if (step % 47 != 1) {
        Step();
        continue;
      }
      const auto earlier = screen_.field_history;
      Step();
      if (!player_.IsRunning()) break;
      const auto later = screen_.field_history;
      const size_t animated = screen_.animated.size();
      StepBack();
      // Compared inside ASSERT_TRUE so that a failure prints the step number and not two whole
      // histories.
      ASSERT_TRUE(screen_.field_history == earlier) << "step " << step;
      // The way back is covered in a fast-forward, so nothing new is animated.
      EXPECT_EQ(screen_.animated.size(), animated);
      Step();
      ASSERT_TRUE(screen_.field_history == later) << "step " << step;
    }
    EXPECT_EQ(screen_.messages.back().front(), DMSG_WIN);
  }
}

TEST_F(Playback, SteppingBackFromTheFirstStepWaitsAtTheBeginning) {
  StartPaused(Record());
  auto beginning = screen_.field_history;
  beginning.pop_back();  // the opening draw
  // The second click finds playback already at the beginning and must leave it there.
  for (int click = 0; click < 2; ++click) {
    StepBack();
    EXPECT_EQ(screen_.field_history, beginning);
  }
  player_.SwapSides();
  EXPECT_EQ(screen_.side_swaps, 1);
  player_.Pause(false, false);
  ASSERT_TRUE(WaitFor([this] { return !player_.IsRunning(); }));
  EXPECT_EQ(screen_.messages.back().front(), DMSG_WIN);
}

TEST_F(Playback, StoppingClosesTheScreenUnlessTheProgramIsClosing) {
  const ByteBuffer file = Record();
  // The closing case runs first because closed is not reset between rounds: in the other order it
  // would still be true from the round before.
  for (const bool exit : {true, false}) {
    StartPaused(file);
    player_.Stop(exit);
    if (!exit) WaitFor([this] { return !player_.IsRunning(); });
    EXPECT_FALSE(player_.IsRunning());
    EXPECT_EQ(screen_.closed, !exit);
  }
  // One message for each of the two starts: stopping while paused shows no further one.
  EXPECT_EQ(screen_.messages.size(), 2);
}

TEST_F(Playback, AStartTurnPassesOverTheTurnsBeforeIt) {
  const ByteBuffer file = Record();
  ASSERT_TRUE(PlayBack(file, screen_, 3));
  const auto turns = [](const auto& messages) {
    return std::ranges::count(messages, DMSG_NEW_TURN, [](const ByteBuffer& message) { return message.front(); });
  };
  EXPECT_EQ(screen_.animated.at(0).front(), DMSG_NEW_TURN);
  // Starting at turn 3 fast-forwards through turns 1 and 2, whose messages are kept but not
  // animated.
  EXPECT_EQ(turns(screen_.animated), turns(screen_.messages) - 2);

  RecordingScreen past_the_end;
  ASSERT_TRUE(PlayBack(file, past_the_end, 999));
  // No turn 999 comes, so the fast-forward lasts until the duel's final message, the one that is
  // animated.
  EXPECT_THAT(past_the_end.animated, testing::ElementsAre(screen_.messages.back()));
}

// The replay of a duel that the clock stopped ends where the room stopped it, with the same word, even though the
// machine that plays it back runs the script to its end.
TEST_F(Playback, ARecordedStopEndsThePlaybackThereWithItsWord) {
  const ByteBuffer file = Record();
  RecordingScreen whole;
  ASSERT_TRUE(PlayBack(file, whole));
  ReplayFile original;
  ASSERT_TRUE(original.Load(file));
  // Reading the setup also brings the reader to the first reply, where the loop below goes on.
  const DuelSetup setup = original.ReadSetup().value();
  ReplayFile stopped(L"");
  stopped.BeginRecording();
  ReplayFileHead head = original.head();
  // The head was read from a packed file, while a recording is written unpacked until it ends.
  head.flags &= ~RPF_LZMA;
  stopped.WriteHeader(head);
  stopped.WriteSetup(setup);
  constexpr int kRepliesBeforeStop = 5;
  for (int reply = 0; reply < kRepliesBeforeStop; ++reply) stopped.WriteReply(original.ReadReply().value());
  stopped.WriteStop({.batches = 0, .script = "Fresh Supplies"});
  stopped.EndRecording();

  ASSERT_TRUE(PlayBack(stopped.FileBytes(), screen_));
  EXPECT_THAT(screen_.stopped_scripts, testing::ElementsAre("Fresh Supplies"));
  EXPECT_THAT(screen_.script_errors,
              testing::Contains(testing::HasSubstr("the script of Fresh Supplies ran too long")));
  ASSERT_LT(screen_.messages.size(), whole.messages.size());
  EXPECT_TRUE(std::equal(screen_.messages.begin(), screen_.messages.end(), whole.messages.begin()));
  EXPECT_TRUE(screen_.closed);
}

TEST_F(Playback, DamagedFilesAreRefusedOrPlayToSomeEnd) {
  const ByteBuffer packed = Record(kRoomModeTag);
  const ByteBuffer unpacked = Unpacked();
  // The end of the 20 bytes that follow four names: four words of settings and the first deck's
  // card count.
  constexpr size_t kSettingsEnd = kReplayHeadSize + kMaxSeats * kNameUnits * 2 + 20;
  // A fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 random(1);
  int errors_shown = 0;
  for (int round = 0; round < 160; ++round) {
    SCOPED_TRACE(round);
    ByteBuffer file = round % 4 == 0 ? packed : unpacked;
    switch (random() % 4) {
      case 0: file.resize(random() % file.size()); break;
      case 1: file[random() % kReplayHeadSize] = random(); break;
      case 2: file[kSettingsEnd - 1 - random() % 20] = random(); break;
      default:
        for (int i = 0; i < 8; ++i) file[random() % file.size()] = random();
    }
    RecordingScreen screen;
    const bool accepted = PlayBack(file, screen, round % 3);
    EXPECT_EQ(screen.closed, accepted);
    errors_shown += std::ranges::count(screen.notices, L"Error occurs.");
  }
  // Without this the test would also pass if no damaged file got as far as failing during
  // playback.
  EXPECT_GT(errors_shown, 0);
}

}  // namespace
}  // namespace vantor
