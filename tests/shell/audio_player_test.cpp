/*
 * Checks which music fits the state of a duel, and how music files fall into categories by folder.
 */
#include "shell/audio_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include "tests/support/files/temp_folder.h"

namespace vantor {
namespace {

using testing::ElementsAre;

TEST(DuelMusic, FollowsTheLifePointsUntilTheDuelIsDecided) {
  // Half the other side's points or less tips the music: 4000 against 8000 does, 4001 does not.
  // Own points of 0 still give the plain duel music, and the INT_MAX pair would overflow a test
  // that doubles an int.
  const std::tuple<int, int, MusicCategory> cases[] = {
      {8000, 8000, MUSIC_DUEL}, {4000, 8000, MUSIC_DISADVANTAGE}, {4001, 8000, MUSIC_DUEL},
      {7999, 4000, MUSIC_DUEL}, {8000, 4000, MUSIC_ADVANTAGE},    {0, 8000, MUSIC_DUEL},
      {1, 0, MUSIC_ADVANTAGE},  {1, 3, MUSIC_DISADVANTAGE},       {INT_MAX, INT_MAX, MUSIC_DUEL},
  };
  for (const auto& [own, opposing, category] : cases) {
    EXPECT_EQ(DuelMusicCategory(DuelOutcome::kUndecided, own, opposing), category) << own << " against " << opposing;
  }
  EXPECT_EQ(DuelMusicCategory(DuelOutcome::kWon, 100, 8000), MUSIC_WIN);
  EXPECT_EQ(DuelMusicCategory(DuelOutcome::kLostOrDrawn, 8000, 100), MUSIC_LOSE);
}

TEST(AudioPlayer, ListsMusicFilesByTheirFolder) {
  TempFolder folder;
  folder.Enter();
  // The top-level file joins the duel list with a leading slash. The .wav, the name without an
  // extension and the file one folder deeper are left out.
  for (const std::string file : {"top.MP3", "duel/a.ogg", "win/b.Ogg2", "win/c.wav", "win/mp3", "win/d.mp3/e.mp3"}) {
    folder.Write("sound/BGM/" + file, "");
  }
  AudioPlayer player;
  player.GatherMusic();
  EXPECT_THAT(player.MusicList(MUSIC_DUEL), ElementsAre(L"/top.MP3", L"duel/a.ogg"));
  EXPECT_THAT(player.MusicList(MUSIC_WIN), ElementsAre(L"win/b.Ogg2"));
  EXPECT_THAT(player.MusicList(MUSIC_ANY), ElementsAre(L"/top.MP3", L"duel/a.ogg", L"win/b.Ogg2"));
}

}  // namespace
}  // namespace vantor
