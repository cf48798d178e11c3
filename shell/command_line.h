// What the command line asks for. Its actions are carried out by posting the clicks that a user would make.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantor {

class ClientApp;

enum class LaunchAction { kNone, kEditDeck, kHost, kJoin, kReplay, kPuzzle };

struct CommandLine {
  bool operator==(const CommandLine&) const = default;

  std::vector<std::wstring> card_databases{};
  std::optional<std::wstring> nickname{};
  std::optional<std::wstring> host{};
  std::optional<std::wstring> port{};
  std::optional<std::wstring> password{};
  std::optional<std::wstring> deck_category{};
  std::optional<std::wstring> deck{};
  LaunchAction action = LaunchAction::kNone;
  std::optional<std::wstring> open_name{};  // the deck, replay or puzzle that the action opens
  bool keep_running = false;
};

// `arguments` are UTF-8, without the program's name. The options mean the same in any order; of several actions the
// first counts. Unknown options and missing values are ignored.
CommandLine ParseCommandLine(std::span<const std::string> arguments);

void ApplyCommandLine(const CommandLine& command_line, ClientApp& app);

}  // namespace vantor
