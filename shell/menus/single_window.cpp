// The single-player window, with its tabs for puzzles and for bots.
#include <string>
#include <utility>

#include "common/plain_file.h"
#include "common/text.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "content/text_lines.h"
#include "host/puzzle_mode.h"
#include "host/room_server.h"
#include "shell/client_app.h"
#include "shell/menus/bots.h"
#include "shell/menus/list_boxes.h"
#include "shell/menus/menu_actions.h"
#include "shell/menus/menu_event_receiver.h"
#include "shell/menus/puzzle_description.h"
#include "shell/system_strings.h"
#include "shell/text_wrap.h"

namespace vantor {
namespace {

void ShowInfo(ClientApp& app, irr::gui::IGUIStaticText* label, std::wstring_view text) {
  constexpr int kInfoWidth = 200;
  WrapTextToWidth(label, kInfoWidth, app.skin_font.get(), text);
}

// The position in the list is used directly as the index into bot_entries, so the two must keep
// the same order and be refilled together, as LoadBotList does. Null means that nothing is
// selected.
const BotEntry* SelectedBot(const ClientApp& app) {
  const int index = app.solo.bot_list->getSelected();
  return index < 0 ? nullptr : &app.bot_entries[index];
}

// A puzzle's description stands at its top, and a puzzle larger than a script may be never runs: a file of gigabytes
// in the puzzle folder would otherwise be read whole each time it is selected.
constexpr size_t kPuzzleDescriptionBytes = 128 * 1024;

}  // namespace

void DescribePuzzle(ClientApp& app) {
  const auto name = SelectedName(app.solo.puzzle_list);
  if (!name) return;
  // A file that cannot be read counts as empty, so the text of the previous puzzle is replaced by
  // an empty one and does not stay beside the wrong name.
  const auto start = ReadFileStart(WideToUtf8(FormatWide(L"%ls/%ls", kPuzzleFolder, *name)), kPuzzleDescriptionBytes)
                         .value_or(ByteBuffer());
  ShowInfo(app, app.solo.puzzle_info_text,
           PuzzleDescription(std::string_view(reinterpret_cast<const char*>(start.data()), start.size())));
}

void StartPuzzle(ClientApp& app) {
  // The flag is cleared before the checks below, so a request that arrives while a puzzle is
  // running is dropped and not repeated later. A name from the command line needs no selection in
  // the list.
  const bool from_command_line = std::exchange(app.open_pending, false);
  const auto name = from_command_line ? app.open_name : SelectedName(app.solo.puzzle_list);
  if (!name || app.puzzle->IsRunning()) return;
  app.puzzle->Start({.name = *name,
                     .from_command_line = from_command_line,
                     .player_name = app.lobby.lan_nickname_edit->getText(),
                     .deck_append = app.solo.puzzle_option_check->isChecked()});
}

// Reads the bots for the rule chosen in the combo box: its first entry stands for kOldestBotRule
// and each further one for the next number. A missing bot.conf is treated as an empty one and
// leads to the text that there are no bots.
void ClientApp::LoadBotList() {
  if (!config.enable_bot_mode) return;
  bot_entries =
      ParseBotList(ReadTextFile("bot.conf").value_or(""), kOldestBotRule + solo.bot_rule_combo->getSelected());
  NameList names;
  for (const BotEntry& bot : bot_entries) names.push_back(bot.name);
  ShowNames(solo.bot_list, names);
  // The deck boxes stay hidden until DescribeBot finds a selected bot that takes a deck file.
  SetVisible({solo.bot_category_combo, solo.bot_deck_combo}, false);
  ShowInfo(*this, solo.bot_info_text, names.empty() ? card_database.SystemString(kTextNoBots) : L"");
  if (!names.empty()) FillDeckLists(solo.bot_category_combo, solo.bot_deck_combo);
}

void DescribeBot(ClientApp& app) {
  const BotEntry* bot = SelectedBot(app);
  if (!bot) return;
  ShowInfo(app, app.solo.bot_info_text, bot->description);
  SetVisible({app.solo.bot_category_combo, app.solo.bot_deck_combo}, bot->select_deckfile);
}

// Only prepares the bot: it opens the room and stores the command in waiting_bot, and TendBots
// starts the process in a later frame, once the room window is visible. A refused deck path
// returns before a room is opened.
void MenuEventReceiver::LaunchBot(ClientApp& app) {
  const BotEntry* bot = SelectedBot(app);
  if (!bot) return;
  const DeckSelection deck = SelectedDeck(app.solo.bot_category_combo, app.solo.bot_deck_combo);
  const auto command = BotCommand(*bot, DeckStore::SelectedDeckPath(deck, app.config));
  if (!command) return app.ShowErrorBox(card_database.SystemString(kTextBotDeckPathRefused));

  app.room_from_bot = true;
  if (!OpenOwnRoom(app)) return;
  // The port is read after OpenOwnRoom has succeeded, because the bot has to join the server that
  // now runs.
  waiting_bot = {*command, app.solo.bot_option_check->isChecked(), app.room_server->server_port()};
  SetEnabled({app.solo.bot_launch_button, app.solo.bot_back_button}, false);
}

void MenuEventReceiver::TendBots(ClientApp& app) {
  // Stands before the early return, so ended bots are collected in frames where no bot is waiting
  // too.
  bot_processes.ReapEnded();
  // A bot that came before its room existed would be turned away.
  if (!waiting_bot || !app.room_from_bot || !app.lobby.room_window->isVisible()) return;
  // waiting_bot is emptied before the start is tried, so a failure is reported once and not tried
  // again in every frame. The room is then left, as no opponent would come.
  if (bot_processes.Start(*std::exchange(waiting_bot, std::nullopt))) return;
  LeaveRoom(app);
  app.ShowErrorBox(card_database.SystemString(kTextBotFailed));
}

}  // namespace vantor
