// The player's settings and their file, "system.conf". The members carry the names of the file's keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

struct SystemConfig {
  // The longest texts, in characters.
  static constexpr size_t kMaxNameLength = 19;      // nickname, gamename, roompass
  static constexpr size_t kMaxDeckNameLength = 63;  // lastcategory, lastdeck, bot_deck_path
  static constexpr size_t kMaxHostLength = 99;
  static constexpr size_t kMaxPortLength = 9;
  static constexpr size_t kMaxFontPathLength = 255;

  static constexpr int32_t kNewestRule = 5;

  bool use_d3d = false;
  bool use_image_scale = true;
  uint16_t antialias = 0;
  uint16_t serverport = 7911;
  int32_t textfont_size = 14;  // as the file says: the fonts judge whether it can be used
  std::wstring lasthost;
  std::wstring lastport;
  std::wstring nickname;
  std::wstring gamename;
  std::wstring lastcategory;
  std::wstring lastdeck;
  std::wstring textfont;
  std::wstring numfont;
  std::wstring roompass;  // read from the file but never written to it
  std::wstring bot_deck_path;
  int32_t automonsterpos = 0;
  int32_t autospellpos = 1;
  int32_t randompos = 0;
  int32_t autochain = 0;
  int32_t waitchain = 0;
  int32_t showchain = 0;
  int32_t mute_opponent = 0;
  int32_t mute_spectators = 0;
  int32_t use_lflist = 1;
  int32_t default_lflist = 0;  // an index into `DeckStore::ban_lists`
  int32_t default_rule = kNewestRule;
  int32_t hide_setname = 0;
  int32_t hide_hint_button = 0;
  int32_t control_mode = 0;
  int32_t draw_field_spell = 1;
  int32_t separate_clear_button = 1;
  int32_t auto_search_limit = -1;
  int32_t search_multiple_keywords = 1;
  int32_t ignore_deck_changes = 0;
  int32_t default_ot = 1;
  int32_t enable_bot_mode = 0;
  int32_t quick_animation = 0;
  int32_t auto_save_replay = 0;
  int32_t draw_single_chain = 0;
  int32_t hide_player_name = 0;
  int32_t prefer_expansion_script = 0;

  // The sound settings last for one run: the file does not carry them.
  bool enable_sound = true;
  bool enable_music = true;
  double sound_volume = 0.5;
  double music_volume = 0.5;
  int32_t audio_extra_flag = 1;

  bool window_maximized = false;
  int32_t window_width = 1024;
  int32_t window_height = 640;
  bool resize_popup_menu = false;

  bool operator==(const SystemConfig&) const = default;
};

// Where script errors are reported. A global, because the hosts of a duel read it without knowing the application.
inline constexpr uint32_t kErrorLogToChat = 0x1;
inline constexpr uint32_t kErrorLogToFile = 0x2;
inline uint32_t errorlog = kErrorLogToChat | kErrorLogToFile;

// The settings of "system.conf" whose lines gave no value; each keeps the one it had.
struct UnreadSettings {
  std::vector<std::string_view> too_long;    // the line was too long to read
  std::vector<std::string_view> incomplete;  // a setting of two parts without its second, such as a font's size
  bool past_bound = false;                   // the file goes on past kMaxTextFileSize, and the rest was left out

  bool operator==(const UnreadSettings&) const = default;
};

// Reads "system.conf" over `config` and `errorlog`; what the file does not set stays as it is.
UnreadSettings ReadSystemConfig(SystemConfig& config);

// Writes `config` and `errorlog` to "system.conf". A failed write leaves the old file whole.
bool WriteSystemConfig(const SystemConfig& config);

}  // namespace vantor
