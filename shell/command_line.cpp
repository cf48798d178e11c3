#include "shell/command_line.h"

#include <deque>

#include "common/text.h"
#include "host/replay_file.h"
#include "shell/menus/file_lists.h"

namespace vantor {
namespace {

constexpr size_t kMaxArgumentLength = 255;

using Words = std::deque<std::wstring>;

std::optional<std::wstring> TakeWord(Words& words) {
  if (words.empty()) return std::nullopt;
  std::wstring word = std::move(words.front());
  words.pop_front();
  return word;
}

void TakeValue(Words& words, std::optional<std::wstring>& value) {
  if (!words.empty()) value = TakeWord(words);
}

void StartAction(CommandLine& line, LaunchAction action, std::optional<std::wstring> open_name = std::nullopt) {
  line.action = action;
  line.open_name = std::move(open_name);
}

// With more options behind the deck's name, "-d" only chooses the deck; as the last option it opens the editor.
void ParseDeckOption(Words& words, CommandLine& line, bool category_given) {
  if (!category_given) line.deck_category = L"";
  if (words.size() >= 2) return TakeValue(words, line.deck);
  std::optional<std::wstring> name = TakeWord(words);
  if (name && category_given) name = (*line.deck_category + L"/" + *name).substr(0, kMaxArgumentLength);
  StartAction(line, LaunchAction::kEditDeck, name);
}

void ParseLoneFile(const std::wstring& name, CommandLine& line) {
  if (EndsWithIgnoringCase(name, kDeckExtension)) StartAction(line, LaunchAction::kEditDeck, name);
  if (EndsWithIgnoringCase(name, kReplayExtension)) StartAction(line, LaunchAction::kReplay, name);
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
  Words words;
  for (const std::string& argument : arguments) words.push_back(Utf8ToWide(argument).substr(0, kMaxArgumentLength));

  CommandLine line;
  bool category_given = false;
  while (!words.empty() && line.action == LaunchAction::kNone) {
    const std::wstring word = *TakeWord(words);
    if (word.starts_with(L"-e")) {
      if (const auto path = word == L"-e" ? TakeWord(words) : word.substr(2)) line.card_databases.push_back(*path);
    } else if (word == L"-n") {
      TakeValue(words, line.nickname);
    } else if (word == L"-h") {
      TakeValue(words, line.host);
    } else if (word == L"-p") {
      TakeValue(words, line.port);
    } else if (word == L"-w") {
      TakeValue(words, line.password);
    } else if (word == L"-k") {
      line.keep_running = true;
    } else if (word == L"--deck-category") {
      category_given |= !words.empty();
      TakeValue(words, line.deck_category);
    } else if (word == L"-d") {
      ParseDeckOption(words, line, category_given);
    } else if (word == L"-c" || word == L"-j") {
      StartAction(line, word == L"-c" ? LaunchAction::kHost : LaunchAction::kJoin);
    } else if (word == L"-r" || word == L"-s") {
      StartAction(line, word == L"-r" ? LaunchAction::kReplay : LaunchAction::kPuzzle, TakeWord(words));
    } else if (arguments.size() == 1) {
      ParseLoneFile(word, line);
    }
  }
  return line;
}

}  // namespace vantor
