// The state of the duel on screen: written by the message threads, read by drawing and input, always under `gui_mutex`.
// Arrays of two go by displayed side: 0 is the near side, 1 the opponent.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vantor {

inline constexpr uint8_t kTimerStopped = 2;

struct DuelScreenInfo {
  void Reset() { *this = {}; }

  bool duel_running = false;       // a duel, replay or puzzle is on screen
  bool room_duel_started = false;  // replays and puzzles leave this clear
  bool duel_finished = false;
  bool replay_playing = false;
  bool replay_fast_forward = false;
  bool local_is_player0 = false;
  bool four_player = false;
  bool puzzle_mode = false;
  std::array<bool, 2> tag_partner_active{};
  bool sides_swapped = false;
  std::array<int32_t, 2> life_points{};
  int32_t start_life_points = 0;
  int32_t rule = 0;  // below 4: the older field layout
  int32_t turn_count = 0;
  uint16_t message_type = 0;                 // the DMSG_ type being handled
  std::array<std::wstring, 4> player_names;  // near side, opponent, and then their tag partners
  std::array<std::wstring, 2> life_point_texts;
  std::wstring victory_text;  // empty when there is none
  uint8_t self_slot = 0;      // a duelist's seat, or SEAT_WATCHER
  uint8_t timer_side = 0;     // whose clock runs, or kTimerStopped
  uint16_t turn_time_limit = 0;
  std::array<uint16_t, 2> seconds_left{};
};

}  // namespace vantor
