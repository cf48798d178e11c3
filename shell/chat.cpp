// The chat overlay, and the error log into which script errors also go.
#include <algorithm>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "common/appending_log.h"
#include "common/text.h"
#include "core/objects/duel.h"
#include "core/script/log_lines.h"
#include "shell/audio_player.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

constexpr int kChatLineFrames = 1200;
constexpr char kScriptErrorPrefix[] = "[Script Error]: ";
constexpr char kTimeOfLine[] = "[%Y-%m-%d %H:%M:%S]";
constexpr size_t kLongestTimeOfLine = sizeof("[2026-12-30 08:40:00]") - 1;

// A text of many lines, as a script's error may be, is one line of the log, and shows no control of a terminal that
// would move or wipe the lines before it, so that it cannot pass for the lines of others nor hide them. The controls
// of eight bits count too, in UTF-8 (a terminal takes U+009B as an escape, a viewer U+0085 or U+2028 as the end of a
// line) or as a byte of no sequence, which a terminal of eight bits takes so. So do the marks that turn the direction
// of what follows, which a viewer obeys up to the end of the line: a text could show its own words backwards, or the
// time and card of the line as some other. Each is written as a space, so that the line is never longer than its text.
bool IsLeftOutOfLog(wchar_t c) {
  const bool turns_direction =
      (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f || c == 0x061c;
  return (c < L' ' && c != L'\t') || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || turns_direction ||
         c == kReplacementCharacter;
}

std::string OneLineOfLog(std::string_view text) {
  std::wstring one_line = Utf8ToWide(text);
  std::ranges::replace_if(one_line, IsLeftOutOfLog, L' ');
  return WideToUtf8(one_line);
}

// A duel's lines and its questions', each at its longest, fit in the log and the one before it.
static_assert(2 * kMostLogLinesOfADuel *
                  static_cast<int64_t>(kLongestTimeOfLine + sizeof(kScriptErrorPrefix) - 1 + kMaxLogLength + 1) <=
              kLogRollOverSize);

std::wstring SenderPrefix(const ClientApp& app, int sender) {
  const bool is_duelist = sender >= 0 && sender < std::ssize(app.screen_info.player_names);
  if (sender == kChatAnonymous || (is_duelist && app.config.hide_player_name)) return L"[********]: ";
  if (is_duelist) return ClientApp::ShownName(app.screen_info.player_names[sender]) + L": ";
  if (sender == kChatSelf) return ClientApp::ShownName(app.lobby.lan_nickname_edit->getText()) + L": ";
  if (sender == kChatSystem) return L"[System]: ";
  if (sender == kChatScriptError) return Utf8ToWide(kScriptErrorPrefix);
  if (sender >= kChatFirstColoured && sender <= kChatLastColoured) return {};
  return L"[---]: ";
}

template <typename Lines>
void PushFront(Lines& lines, typename Lines::value_type newest) {
  std::shift_right(lines.begin(), lines.end(), 1);
  lines.front() = std::move(newest);
}

}  // namespace

void ClientApp::PushChatLine(std::wstring_view text, int sender, bool play_sound) {
  PushFront(chat_lines, SenderPrefix(*this, sender).append(text));
  PushFront(chat_frames_left, kChatLineFrames);
  PushFront(chat_senders, sender);
  if (play_sound) audio_player.TriggerEffect(SFX_CHAT);
}

void ClientApp::ExpireChatLines() { chat_frames_left.fill(0); }

void ClientApp::PlaceChatBar() {
  constexpr int kGap = 6;
  const int left =
      deck_editing ? ScalePoint(802, 0).X : info.info_tabs->getRelativePosition().LowerRightCorner.X + kGap;
  const int right = static_cast<int>(screen_width);
  const int bottom = static_cast<int>(screen_height);
  controls.chat_window->setRelativePosition(Rect(left, bottom - kChatBarHeight, right, bottom));
  controls.chat_edit->setRelativePosition(Rect(3, 2, right - left - kGap, 22));
}

void ClientApp::AddScriptErrorLine(std::string_view text) {
  if (errorlog & kErrorLogToChat) {
    const auto lock = LockGui();
    PushChatLine(Utf8ToWide(text), kChatScriptError);
  }
  if (errorlog & kErrorLogToFile) AppendErrorLog(std::string(kScriptErrorPrefix).append(text));
}

void ClientApp::AppendErrorLog(std::string_view text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::ostringstream line;
  line << std::put_time(&local, kTimeOfLine) << OneLineOfLog(text) << '\n';
  // A line that cannot be written is lost, never half written: the log is where the program says what went wrong,
  // and has nowhere else to say it.
  static AppendingLog log("error.log");
  static_cast<void>(log.Append(std::move(line).str()));
}

}  // namespace vantor
