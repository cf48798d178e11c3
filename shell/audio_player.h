// Where the client asks for music and sound effects. There is no audio back end, so nothing is heard: the categories,
// effect ids and calls are in place so that one can be put behind them without touching a caller.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vantor {

enum MusicCategory : uint8_t {
  MUSIC_ANY = 0,
  MUSIC_DUEL = 1,
  MUSIC_MENU = 2,
  MUSIC_DECK = 3,
  MUSIC_ADVANTAGE = 4,
  MUSIC_DISADVANTAGE = 5,
  MUSIC_WIN = 6,
  MUSIC_LOSE = 7,
};

enum SoundEffect : int32_t {
  SFX_SUMMON = 101,
  SFX_SPECIAL_SUMMON = 102,
  SFX_ACTIVATE = 103,
  SFX_SET = 104,
  SFX_FLIP_SUMMON = 105,
  SFX_REVEAL = 106,
  SFX_EQUIP = 107,
  SFX_DESTROYED = 108,
  SFX_BANISHED = 109,
  SFX_TOKEN = 110,

  SFX_ATTACK = 201,
  SFX_DIRECT_ATTACK = 202,
  SFX_DRAW = 203,
  SFX_SHUFFLE = 204,
  SFX_DAMAGE = 205,
  SFX_RECOVER = 206,
  SFX_COUNTER_ADDED = 207,
  SFX_COUNTER_REMOVED = 208,
  SFX_COIN = 209,
  SFX_DICE = 210,
  SFX_NEW_TURN = 211,
  SFX_NEW_PHASE = 212,

  SFX_MENU_CLICK = 301,
  SFX_CLICK = 302,
  SFX_MESSAGE_BOX = 303,
  SFX_CARD_PICKED = 305,
  SFX_CARD_DROPPED = 306,
  SFX_SEAT_TAKEN = 307,
  SFX_CHAT = 308,
};

enum class DuelOutcome { kUndecided, kWon, kLostOrDrawn };

// The music that suits a duel, as the local side sees it.
MusicCategory DuelMusicCategory(DuelOutcome outcome, int own_life_points, int opposing_life_points);

class AudioPlayer {
 public:
  // Whether sound can be played.
  bool StartBackend() { return false; }

  // Lists the music under "./sound/BGM/". A back end calls this once before it plays.
  void GatherMusic();
  void AddMusicFolder(const std::wstring& folder, MusicCategory category);
  // Paths relative to "./sound/BGM/". MUSIC_ANY lists the files of every category.
  const std::vector<std::wstring>& MusicList(MusicCategory category) const { return music_lists[category]; }

  // Called every frame, whether or not the category changed.
  void SelectMusicCategory(MusicCategory) {}
  // The only call that also comes from threads other than the main one. Without a back end, each is only counted.
  void TriggerEffect(SoundEffect effect);
  // How many times an effect has been asked for since the program began.
  int TimesTriggered(SoundEffect effect) const;
  void OnWindowPopup() {}
  void HaltMusic() {}
  // Levels run from 0 to 1.
  void SetEffectsLevel(double) {}
  void SetMusicLevel(double) {}

 private:
  std::array<std::vector<std::wstring>, MUSIC_LOSE + 1> music_lists;
  mutable std::mutex triggered_mutex_;
  std::map<SoundEffect, int> triggered_;  // guarded by `triggered_mutex_`
};

extern AudioPlayer audio_player;

}  // namespace vantor
