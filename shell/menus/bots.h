// Computer opponents: the list in "bot.conf", and the program "./bot" that plays them as an ordinary network client.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bot_entry.h"

namespace vantor {

inline constexpr int kOldestBotRule = 3;

// The bots of a "bot.conf" that play by duel rule `rule`. An entry is four lines: "!" and the name, the command, the
// description, and the flag words.
std::vector<BotEntry> ParseBotList(std::string_view text, int rule);

// The command with the deck added, if the bot takes one. Nothing when a quote in the path would end it early.
std::optional<std::wstring> BotCommand(const BotEntry& bot, std::wstring_view deck_path);

struct BotArguments {
  std::wstring command;
  bool option = false;
  uint16_t port = 0;
};

// A bot ends by itself when its room does, so it is never stopped or waited for.
class BotProcesses {
 public:
  [[nodiscard]] bool Start(const BotArguments& arguments);
  void ReapEnded();

 private:
  std::vector<pid_t> running;
};

}  // namespace vantor
