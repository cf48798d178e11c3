/*
 * Turns the text of a bot list into the entries that play one duel rule, builds the command for a
 * chosen bot, and starts and reaps bot processes. Parsing moves a span over the split lines:
 * TakeLine shortens it from the front, and ParseBotList calls TakeEntry until it is empty. Start
 * records the process id of a bot that was launched, and ReapEnded removes it once the process has
 * ended.
 */
#include "shell/menus/bots.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <span>

#include "common/text.h"
#include "common/wide_format.h"
#include "content/text_lines.h"

namespace vantor {
namespace {

constexpr size_t kMaxTextSize = 240;

using Lines = std::span<const std::string_view>;

// Empty at the end of the file.
std::string_view TakeLine(Lines& lines) {
  if (lines.empty()) return {};
  const std::string_view line = lines.front();
  lines = lines.subspan(1);
  return line;
}

bool Decode(std::string_view line, std::wstring& text) {
  text = Utf8ToWide(line.substr(0, kMaxTextSize));
  return !text.empty();
}

// Takes no line beyond the one that spoils the entry.
std::optional<BotEntry> TakeEntry(Lines& lines) {
  BotEntry bot;
  const std::string_view heading = TakeLine(lines);
  // A line without "!" costs only itself, so blank lines and remarks between entries are passed
  // over one at a time.
  if (!heading.starts_with('!') || !Decode(heading.substr(1), bot.name)) return std::nullopt;
  if (!Decode(TakeLine(lines), bot.command) || !Decode(TakeLine(lines), bot.description)) return std::nullopt;
  // If the text ends before this line, it reads as empty, all four flags stay false and PlaysRule
  // turns the entry down.
  const auto has_flag = [flags = TakeLine(lines)](std::string_view word) { return flags.find(word) != flags.npos; };
  bot.support_master_rule_3 = has_flag("SUPPORT_MASTER_RULE_3");
  bot.support_new_master_rule = has_flag("SUPPORT_NEW_MASTER_RULE");
  bot.support_master_rule_2020 = has_flag("SUPPORT_MASTER_RULE_2020");
  bot.select_deckfile = has_flag("SELECT_DECKFILE");
  return bot;
}

bool PlaysRule(const BotEntry& bot, int rule) {
  const std::array by_rule = {bot.support_master_rule_3, bot.support_new_master_rule, bot.support_master_rule_2020};
  // Rule 3 gives index 0 and rule 5 gives 2; rules 2 and 6 give -1 and 3, which the range check
  // refuses before the array is read.
  const int index = rule - kOldestBotRule;
  return index >= 0 && index < std::ssize(by_rule) && by_rule[index];
}

}  // namespace

std::vector<BotEntry> ParseBotList(std::string_view text, int rule) {
  std::vector<BotEntry> bots;
  const std::vector<std::string_view> all_lines = SplitLines(text);
  // Ends because TakeEntry takes at least the heading line on each pass.
  for (Lines lines = all_lines; !lines.empty();) {
    if (const auto bot = TakeEntry(lines); bot && PlaysRule(*bot, rule)) bots.push_back(*bot);
  }
  return bots;
}

std::optional<std::wstring> BotCommand(const BotEntry& bot, std::wstring_view deck_path) {
  // Comes before the quote check, so a bot that takes no deck is never refused because of
  // deck_path.
  if (!bot.select_deckfile) return bot.command;
  if (deck_path.find(L'\'') != deck_path.npos) return std::nullopt;
  return FormatWide(L"%ls DeckFile='%ls'", bot.command, deck_path);
}

bool BotProcesses::Start(const BotArguments& arguments) {
  std::string name = "bot";
  std::string command = WideToUtf8(arguments.command);
  std::string option = arguments.option ? "1" : "0";
  std::string port = std::to_string(arguments.port);
  // posix_spawn wants mutable, null-terminated arguments, so the four strings must outlive the
  // call.
  char* const argv[] = {name.data(), command.data(), option.data(), port.data(), nullptr};

  // A bot that inherited our connection would keep it open after we had left.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t child = 0;
  // posix_spawn returns an error number, not -1, so only 0 means that child holds a process id.
  const bool started = posix_spawn(&child, "./bot", &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (started) running.push_back(child);
  return started;
}

void BotProcesses::ReapEnded() {
  // With WNOHANG, waitpid returns 0 while the bot still runs. Its id means that it ended and has
  // now been reaped, and -1 that there is no such child to wait for; both leave the list.
  std::erase_if(running, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
}

}  // namespace vantor
