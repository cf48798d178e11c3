#include "content/system_config.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>
#include <variant>

#include "common/safe_file.h"
#include "common/text.h"
#include "content/text_lines.h"

namespace vantor {
namespace {

constexpr char kConfigPath[] = "system.conf";

// The kinds of setting. Each reads its value from the rest of a line, gives the text to write for it and knows how many
// bytes that text can take.

// A character takes up to four bytes in UTF-8.
constexpr size_t kMaxCharacterSize = 4;

// The longest decimal of an integer type, its sign included.
template <typename Integer>
constexpr size_t kMaxDecimalSize = std::numeric_limits<Integer>::digits10 + 1 + (std::is_signed_v<Integer> ? 1 : 0);

// A number of a setting stops at the largest that any holds.
constexpr int64_t kPastAnyNumber = int64_t{INT32_MAX} + 1;

// A number is the decimal that the first word of its value starts with. What follows, such as a comment, is no part of
// it: "7952 # mine" is 7952, "720px" is 720, "1e9" is 1, and a word that starts with no digit is 0. Whoever uses the
// setting judges whether the number can serve.
int32_t LeadingDecimal(LineScanner value) {
  std::string_view word = value.Word();
  const bool negative = word.starts_with('-');
  if (negative || word.starts_with('+')) word.remove_prefix(1);
  int64_t magnitude = 0;
  for (const char digit : word) {
    if (digit < '0' || digit > '9') break;
    magnitude = std::min(magnitude * 10 + (digit - '0'), kPastAnyNumber);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(negative ? -magnitude : magnitude, INT32_MIN, INT32_MAX));
}

// Whether the next word is a number at all: a setting of two parts needs its second.
bool StartsWithNumber(LineScanner value) {
  std::string_view word = value.Word();
  if (word.starts_with('-') || word.starts_with('+')) word.remove_prefix(1);
  return !word.empty() && word.front() >= '0' && word.front() <= '9';
}

// A line end inside a text would let the rest of it pass for another setting.
std::string OneLine(std::wstring_view text, size_t max_length) {
  return WideToUtf8(text.substr(0, text.find_first_of(L"\r\n")).substr(0, max_length));
}

// A path with a blank is written between quotes, for a value is read as its first word. Any other is written as it
// stands, as other programs write it.
constexpr size_t kQuotesSize = 2;

std::string PathText(std::wstring_view path) {
  const std::string text = OneLine(path, SystemConfig::kMaxFontPathLength);
  return HasBlank(text) ? '"' + text + '"' : text;
}

struct FontPath {
  std::wstring SystemConfig::*member;

  bool Read(LineScanner value, SystemConfig& config) const {
    config.*member = Utf8ToWide(value.Path()).substr(0, SystemConfig::kMaxFontPathLength);
    return true;
  }
  std::string Write(const SystemConfig& config) const { return PathText(config.*member); }
  constexpr size_t MaxSize() const { return SystemConfig::kMaxFontPathLength * kMaxCharacterSize + kQuotesSize; }
};

struct Flag {
  bool SystemConfig::*member;

  bool Read(LineScanner value, SystemConfig& config) const {
    config.*member = LeadingDecimal(value) > 0;
    return true;
  }
  std::string Write(const SystemConfig& config) const { return config.*member ? "1" : "0"; }
  constexpr size_t MaxSize() const { return 1; }
};

// A 16-bit setting keeps the low bits of the number.
template <typename Integer>
struct Number {
  Integer SystemConfig::*member;

  bool Read(LineScanner value, SystemConfig& config) const {
    config.*member = static_cast<Integer>(LeadingDecimal(value));
    return true;
  }
  std::string Write(const SystemConfig& config) const { return std::to_string(config.*member); }
  constexpr size_t MaxSize() const { return kMaxDecimalSize<Integer>; }
};

struct Text {
  std::wstring SystemConfig::*member;
  size_t max_length;
  std::string_view (LineScanner::*extent)();  // one word, or the rest of the line

  bool Read(LineScanner value, SystemConfig& config) const {
    config.*member = Utf8ToWide((value.*extent)()).substr(0, max_length);
    return true;
  }
  std::string Write(const SystemConfig& config) const { return OneLine(config.*member, max_length); }
  constexpr size_t MaxSize() const { return max_length * kMaxCharacterSize; }
};

struct TextFont {
  bool Read(LineScanner value, SystemConfig& config) const {
    const std::string_view path = value.Path();
    if (!StartsWithNumber(value)) return false;
    config.textfont = Utf8ToWide(path);
    config.textfont_size = LeadingDecimal(value);
    return true;
  }
  std::string Write(const SystemConfig& config) const {
    return PathText(config.textfont) + " " + std::to_string(config.textfont_size);
  }
  constexpr size_t MaxSize() const {
    return FontPath{}.MaxSize() + 1 + kMaxDecimalSize<decltype(SystemConfig::textfont_size)>;
  }
};

// The newest rule is saved as 0, so that a player who uses it also gets its successor.
struct DefaultRule {
  bool Read(LineScanner value, SystemConfig& config) const {
    const int32_t rule = LeadingDecimal(value);
    config.default_rule = rule < 1 ? SystemConfig::kNewestRule : rule;
    return true;
  }
  std::string Write(const SystemConfig& config) const {
    return std::to_string(config.default_rule == SystemConfig::kNewestRule ? 0 : config.default_rule);
  }
  constexpr size_t MaxSize() const { return kMaxDecimalSize<decltype(SystemConfig::default_rule)>; }
};

struct ErrorLog {
  // Only the low bits are switches, so a larger number still says which are on.
  bool Read(LineScanner value, SystemConfig&) const {
    errorlog = static_cast<uint8_t>(LeadingDecimal(value));
    return true;
  }
  std::string Write(const SystemConfig&) const { return std::to_string(errorlog); }
  constexpr size_t MaxSize() const { return kMaxDecimalSize<decltype(errorlog)>; }
};

struct Setting {
  std::string_view key;
  std::variant<Flag, Number<uint16_t>, Number<int32_t>, Text, FontPath, TextFont, DefaultRule, ErrorLog> kind;
  std::string_view comment = {};  // the lines written above the setting
  bool saved = true;
};

using Config = SystemConfig;
using Short = Number<uint16_t>;
using Int = Number<int32_t>;
constexpr auto kOneWord = &LineScanner::Word;
constexpr auto kWholeLine = &LineScanner::Rest;

// In the order of the file.
constexpr Setting kSettings[] = {
    {"use_d3d", Flag{&Config::use_d3d}, "#config file\n#nickname & gamename should be less than 20 characters\n"},
    {"use_image_scale", Flag{&Config::use_image_scale}},
    {"antialias", Short{&Config::antialias}},
    {"errorlog", ErrorLog{}},
    {"nickname", Text{&Config::nickname, Config::kMaxNameLength, kWholeLine}},
    {"gamename", Text{&Config::gamename, Config::kMaxNameLength, kWholeLine}},
    {"lastcategory", Text{&Config::lastcategory, Config::kMaxDeckNameLength, kWholeLine}},
    {"lastdeck", Text{&Config::lastdeck, Config::kMaxDeckNameLength, kWholeLine}},
    {"textfont", TextFont{}},
    {"numfont", FontPath{&Config::numfont}},
    {"serverport", Short{&Config::serverport}},
    {"lasthost", Text{&Config::lasthost, Config::kMaxHostLength, kOneWord}},
    {"lastport", Text{&Config::lastport, Config::kMaxPortLength, kOneWord}},
    {.key = "roompass", .kind = Text{&Config::roompass, Config::kMaxNameLength, kOneWord}, .saved = false},
    {"automonsterpos", Int{&Config::automonsterpos}},
    {"autospellpos", Int{&Config::autospellpos}},
    {"randompos", Int{&Config::randompos}},
    {"autochain", Int{&Config::autochain}},
    {"waitchain", Int{&Config::waitchain}},
    {"showchain", Int{&Config::showchain}},
    {"mute_opponent", Int{&Config::mute_opponent}},
    {"mute_spectators", Int{&Config::mute_spectators}},
    {"use_lflist", Int{&Config::use_lflist}},
    {"default_lflist", Int{&Config::default_lflist}},
    {"default_rule", DefaultRule{}},
    {"hide_setname", Int{&Config::hide_setname}},
    {"hide_hint_button", Int{&Config::hide_hint_button}},
    {"control_mode", Int{&Config::control_mode},
     "#control_mode = 0: Key A/S/D/R Chain Buttons. "
     "control_mode = 1: MouseLeft/MouseRight/NULL/F9 Without Chain Buttons\n"},
    {"draw_field_spell", Int{&Config::draw_field_spell}},
    {"separate_clear_button", Int{&Config::separate_clear_button}},
    {"auto_search_limit", Int{&Config::auto_search_limit},
     "#auto_search_limit >= 0: Start search automatically when the user enters N chars\n"},
    {"search_multiple_keywords", Int{&Config::search_multiple_keywords},
     "#search_multiple_keywords = 0: Disable. "
     "1: Search mutiple keywords with separator \" \". 2: with separator \"+\"\n"},
    {"ignore_deck_changes", Int{&Config::ignore_deck_changes}},
    {"default_ot", Int{&Config::default_ot}},
    {"enable_bot_mode", Int{&Config::enable_bot_mode}},
    {"bot_deck_path", Text{&Config::bot_deck_path, Config::kMaxDeckNameLength, kWholeLine}},
    {"quick_animation", Int{&Config::quick_animation}},
    {"auto_save_replay", Int{&Config::auto_save_replay}},
    {"draw_single_chain", Int{&Config::draw_single_chain}},
    {"hide_player_name", Int{&Config::hide_player_name}},
    {"prefer_expansion_script", Int{&Config::prefer_expansion_script}},
    {"window_maximized", Flag{&Config::window_maximized}},
    {"window_width", Int{&Config::window_width}},
    {"window_height", Int{&Config::window_height}},
    {"resize_popup_menu", Flag{&Config::resize_popup_menu}},
};

constexpr size_t kKeyValueSeparatorSize = std::string_view(" = ").size();

// The longest line that the writer makes, so that the reader takes every one whole.
constexpr size_t LongestWrittenLine() {
  size_t longest = 0;
  for (const Setting& setting : kSettings) {
    const size_t value = std::visit([](const auto& kind) { return kind.MaxSize(); }, setting.kind);
    longest = std::max(longest, setting.key.size() + kKeyValueSeparatorSize + value);
  }
  return longest;
}

// One byte more, so that a line that reaches the bound is one that was cut: only a hand-made file has such a line.
constexpr size_t kMaxConfigLineSize = LongestWrittenLine() + 1;

struct ReadSetting {
  const Setting* setting = nullptr;  // none for a comment or an unknown key
  bool taken = false;
};

ReadSetting ReadLine(std::string_view line, SystemConfig& config) {
  LineScanner scanner(line);
  const std::string_view key = scanner.Word();
  if (!scanner.Take('=') || scanner.Rest().empty()) return {};
  for (const Setting& setting : kSettings) {
    if (setting.key != key) continue;
    return {&setting, std::visit([&](const auto& kind) { return kind.Read(scanner, config); }, setting.kind)};
  }
  return {};
}

// Each setting is named once, however many of its lines a file repeats.
void AddOnce(std::vector<std::string_view>& keys, std::string_view key) {
  if (std::ranges::find(keys, key) == keys.end()) keys.push_back(key);
}

}  // namespace

UnreadSettings ReadSystemConfig(SystemConfig& config) {
  UnreadSettings unread;
  const TextFileEnd end = ForEachLineOfFile(
      kConfigPath,
      [&](std::string_view line) {
        // A line cut at the bound may have lost what its setting needs, such as the size after a font's path.
        const bool cut = line.size() >= kMaxConfigLineSize;
        const SystemConfig before = cut ? config : SystemConfig();
        const auto [setting, taken] = ReadLine(line, config);
        if (!setting) return;
        if (cut && config == before) {
          AddOnce(unread.too_long, setting->key);
        } else if (!taken) {
          AddOnce(unread.incomplete, setting->key);
        }
      },
      kMaxConfigLineSize);
  unread.past_bound = end == TextFileEnd::kAtBound;
  return unread;
}

bool WriteSystemConfig(const SystemConfig& config) {
  std::string text;
  for (const Setting& setting : kSettings) {
    if (!setting.saved) continue;
    const std::string value = std::visit([&](const auto& kind) { return kind.Write(config); }, setting.kind);
    text.append(setting.comment).append(setting.key).append(" = ").append(value).append("\n");
  }
  return ReplaceFile(kConfigPath, text);
}

}  // namespace vantor
