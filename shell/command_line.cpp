#include "shell/command_line.h"

#include <array>
#include <deque>
#include <ranges>

#include "common/text.h"
#include "host/replay_file.h"
#include "shell/menus/file_lists.h"

namespace vantor {
namespace {

constexpr size_t kMaxArgumentLength = 255;

using Words = std::deque<std::wstring>;

// An action that the command line names, with the file or deck that it opens.
struct NamedAction {
  LaunchAction action = LaunchAction::kNone;
  std::optional<std::wstring> name{};
};

std::optional<std::wstring> TakeWord(Words& words) {
  if (words.empty()) return std::nullopt;
  std::wstring word = std::move(words.front());
  words.pop_front();
  return word;
}

void TakeValue(Words& words, std::optional<std::wstring>& value) {
  if (!words.empty()) value = TakeWord(words);
}

bool IsOption(const std::wstring& word) {
  static constexpr std::array<std::wstring_view, 11> kOptions = {
      L"-n", L"-h", L"-p", L"-w", L"-k", L"-d", L"-c", L"-j", L"-r", L"-s", L"--deck-category"};
  return word.starts_with(L"-e") || std::ranges::find(kOptions, word) != kOptions.end();
}

// The name that an action may be followed by. An option that follows it is no name, so that the options may come in
// any order.
std::optional<std::wstring> TakeName(Words& words) {
  if (words.empty() || IsOption(words.front())) return std::nullopt;
  return TakeWord(words);
}

// The first action named counts; later ones are left aside.
void NoteAction(std::optional<NamedAction>& first, NamedAction action) {
  if (!first) first = std::move(action);
}

std::optional<NamedAction> LoneFile(const std::wstring& name) {
  if (EndsWithIgnoringCase(name, kDeckExtension)) return NamedAction{LaunchAction::kEditDeck, name};
  if (EndsWithIgnoringCase(name, kReplayExtension)) return NamedAction{LaunchAction::kReplay, name};
  return std::nullopt;
}

// "-d" opens the deck builder, unless another action is named: then it only chooses the deck for it.
void ApplyDeckOption(const NamedAction& deck_builder, std::optional<NamedAction>& action, CommandLine& line) {
  const bool category_given = line.deck_category.has_value();
  if (!category_given) line.deck_category = L"";
  if (action) {
    line.deck = deck_builder.name;
    return;
  }
  std::optional<std::wstring> name = deck_builder.name;
  if (name && category_given) name = (*line.deck_category + L"/" + *name).substr(0, kMaxArgumentLength);
  action = NamedAction{LaunchAction::kEditDeck, name};
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
  Words words;
  for (const std::string& argument : arguments) words.push_back(Utf8ToWide(argument).substr(0, kMaxArgumentLength));

  CommandLine line;
  std::optional<NamedAction> action, deck_builder;
  while (!words.empty()) {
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
      TakeValue(words, line.deck_category);
    } else if (word == L"-d") {
      NoteAction(deck_builder, {LaunchAction::kEditDeck, TakeName(words)});
    } else if (word == L"-c" || word == L"-j") {
      NoteAction(action, {word == L"-c" ? LaunchAction::kHost : LaunchAction::kJoin});
    } else if (word == L"-r" || word == L"-s") {
      NoteAction(action, {word == L"-r" ? LaunchAction::kReplay : LaunchAction::kPuzzle, TakeName(words)});
    } else if (arguments.size() == 1) {
      action = LoneFile(word);
    }
  }
  if (deck_builder) ApplyDeckOption(*deck_builder, action, line);
  if (action) {
    line.action = action->action;
    line.open_name = std::move(action->name);
  }
  return line;
}

}  // namespace vantor
