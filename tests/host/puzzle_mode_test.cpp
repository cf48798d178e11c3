#include "host/puzzle_mode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content/core_readers.h"
#include "tests/host/recording_screen.h"
#include "tests/support/duel/random_player.h"
#include "tests/support/duel/starter_set.h"
#include "tests/support/host/starter_game.h"

namespace vantor {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr wchar_t kPuzzle[] = L"1 Through the Wall.lua";

class Puzzles : public testing::Test {
 protected:
  // A random user, whose first answer is one that the core rejects.
  Puzzles() {
    screen_.on_prompt = [this](const CoreMessage& message) {
      if (message.type == DMSG_REPLY_REJECTED) {
        ++rejections_;
      } else {
        prompt_ = ParsePrompt(message).value();
      }
      puzzle_.SetReply(rejections_ == 0 ? IntReply(0x7f7f) : user_.Answer(prompt_));
    };
  }

  void AwaitEnd() {
    ASSERT_TRUE(WaitFor([this] { return !puzzle_.IsRunning(); }));
  }
  void Play(const PuzzleRequest& request) {
    ASSERT_TRUE(puzzle_.Start(request));
    AwaitEnd();
  }

  StarterGame folder_;
  RecordingScreen screen_;
  RandomPlayer user_{1, StarterSet::Get().cards()};
  Prompt prompt_;
  int rejections_ = 0;
  PuzzleMode puzzle_{screen_};
};

TEST_F(Puzzles, ArePlayedToTheEndAndTheirReplayShowsTheSame) {
  screen_.replay_name = L"solved";
  Play({.name = kPuzzle, .player_name = L"Ada"});
  EXPECT_THAT(screen_.script_errors, IsEmpty());
  EXPECT_THAT(screen_.notices, ElementsAre(testing::StartsWith(L"Win this turn.")));
  EXPECT_EQ(rejections_, 1);
  EXPECT_EQ(screen_.messages.at(0).front(), DMSG_FIELD_SNAPSHOT);
  EXPECT_EQ(screen_.messages.back().front(), DMSG_WIN);
  EXPECT_TRUE(screen_.closed);

  const std::string file = folder_.Read("replay/solved.vtr");
  RecordingScreen again;
  ASSERT_TRUE(PlayBack(ByteBuffer(file.begin(), file.end()), again));
  EXPECT_THAT(again.setup->names, ElementsAre(L"Ada", L"The Ferryman"));
  EXPECT_THAT(again.notices, IsEmpty());
  // The puzzle itself shows no hint that is meant for the rival.
  std::erase_if(again.messages, [](const ByteBuffer& message) { return message[0] == DMSG_HINT && message[2] != 0; });
  EXPECT_EQ(again.messages, screen_.messages);
}

TEST_F(Puzzles, AScriptThatDoesNotLoadLeavesTheMenuAlone) {
  folder_.Write("single/broken.lua", "error('no such luck')");
  Play({.name = L"missing.lua"});
  Play({.name = L"broken.lua"});
  EXPECT_FALSE(screen_.setup || screen_.closed || folder_.Has("replay"));
  EXPECT_THAT(screen_.script_errors, ElementsAre(testing::HasSubstr("no such luck")));
}

// A puzzle that cannot be started says so, by the name that it was asked for: one whose file is missing, and one whose
// script fails. The menu is left as it stands.
TEST_F(Puzzles, ThatCannotBeStartedAreNamed) {
  folder_.Write("single/broken.lua", "error('no such luck')");
  for (const wchar_t* name : {L"missing.lua", L"broken.lua"}) Play({.name = name});
  EXPECT_THAT(screen_.unstarted_puzzles, ElementsAre(L"missing.lua", L"broken.lua"));
  EXPECT_FALSE(screen_.setup || screen_.closed || folder_.Has("replay"));
}

// A puzzle that lays thirty cards of distinct scripts, each keeping 12 MiB as it is laid, more than the heap holds,
// starts all the same: the hoarders are each stopped by their own bounds and silenced alone, and named.
TEST_F(Puzzles, ThatLayHoardersStartWithTheHoardersSilenced) {
  std::string laying = "Debug.ReloadFieldBegin(DOPT_FIRST_TURN_BATTLE | DOPT_AUTO_ANSWER_SECOND)\n";
  for (size_t card = 0; card < 30; ++card) {
    const std::string code = std::to_string(StarterSet::Get().cards().at(card).code);
    folder_.Write("script/c" + code + ".lua", R"(
      function self_table.initial_effect(card)
        HOARD = HOARD or {}
        HOARD[#HOARD + 1] = ('h'):rep(12 * 1024 * 1024)
      end)");
    laying += "Debug.AddCard(" + code + ", 0, 0, ZONE_HAND, 0, FACE_DOWN)\n";
  }
  folder_.Write("single/hoarders.lua", laying + "Debug.ReloadFieldEnd()\n");
  Play({.name = L"hoarders.lua"});
  EXPECT_THAT(screen_.unstarted_puzzles, IsEmpty());
  EXPECT_TRUE(screen_.setup);
  EXPECT_THAT(screen_.script_errors, Not(IsEmpty()));
}

// A script too long to load is the script's own fault, met alike by every run of the puzzle: its card goes without it.
TEST_F(Puzzles, AScriptThatIsTooLongIsLoggedAndThePuzzleGoesOn) {
  folder_.Write("script/c71002.lua", std::string(kMaxScriptFileSize + 1, '-'));  // a card of the puzzle
  int prompts = 0;
  screen_.on_prompt = [&, answer = screen_.on_prompt](const CoreMessage& message) {
    ++prompts;
    answer(message);
  };
  Play({.name = kPuzzle});
  EXPECT_GT(prompts, 0);
  EXPECT_THAT(screen_.script_errors, Contains("the script ./script/c71002.lua is too long to load"));
  EXPECT_THAT(screen_.script_errors, Not(Contains(HasSubstr("cannot read"))));
}

TEST_F(Puzzles, TheCommandLineTakesAPathOrABareName) {
  for (const std::wstring& name : {std::wstring(kPuzzle), L"single/" + std::wstring(kPuzzle)}) {
    screen_.setup.reset();
    Play({.name = name, .from_command_line = true});
    EXPECT_TRUE(screen_.setup);
  }
}

TEST_F(Puzzles, LeavingOffersTheReplayAndClosingTheProgramDoesNot) {
  screen_.replay_name = L"a/b";
  for (const bool exit : {true, false}) {
    std::atomic<int> prompts = 0;
    screen_.released = false;
    screen_.on_prompt = [&](const CoreMessage&) {
      ++prompts;
      WaitFor([this] { return screen_.released.load(); });
    };
    ASSERT_TRUE(puzzle_.Start({.name = kPuzzle}));
    ASSERT_TRUE(WaitFor([&] { return prompts > 0; }));
    EXPECT_FALSE(puzzle_.Start({.name = kPuzzle}));
    puzzle_.Stop(exit);
    if (!exit) AwaitEnd();
    EXPECT_FALSE(puzzle_.IsRunning());
    EXPECT_EQ(prompts, 1);
    EXPECT_THAT((std::array{screen_.replay_offered, screen_.save_failed, screen_.closed}), testing::Each(!exit));
  }
}

}  // namespace
}  // namespace vantor
