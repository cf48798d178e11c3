// Carries out what the command line asks for.
#include "content/card_database.h"
#include "shell/client_app.h"
#include "shell/command_line.h"

namespace vantor {
namespace {

// An option that was not given leaves the box with the text it already holds.
void SetText(irr::gui::IGUIElement* edit, const std::optional<std::wstring>& text) {
  if (text) edit->setText(text->c_str());
}

// An absent option leaves the setting alone, and a longer name is cut to kMaxDeckNameLength
// characters.
void SetDeckName(std::wstring& setting, const std::optional<std::wstring>& name) {
  if (name) setting = name->substr(0, SystemConfig::kMaxDeckNameLength);
}

// Hides the main menu here because JoinRoom and HostRoom, which the click leads to, do not hide it
// themselves.
void Connect(ClientApp& app, irr::gui::IGUIButton* connect_button) {
  app.HideWithFade(app.main_menu.main_menu_window);
  app.PostButtonClick(connect_button);
}

// The menu button comes first, since its handler opens the window and fills the list. Without a
// name to open, the player is left at that list.
void OpenFromList(ClientApp& app, irr::gui::IGUIButton* menu_button, irr::gui::IGUIButton* open_button) {
  app.PostButtonClick(menu_button);
  if (app.open_pending) app.PostButtonClick(open_button);
}

void StartAction(ClientApp& app, LaunchAction action) {
  switch (action) {
    case LaunchAction::kNone: return;
    case LaunchAction::kEditDeck: return app.PostButtonClick(app.main_menu.menu_decks_button);
    case LaunchAction::kHost: return Connect(app, app.lobby.host_ok_button);
    case LaunchAction::kJoin: return Connect(app, app.lobby.lan_join_button);
    case LaunchAction::kReplay: return OpenFromList(app, app.main_menu.menu_replay_button, app.solo.replay_open_button);
    case LaunchAction::kPuzzle: return OpenFromList(app, app.main_menu.menu_single_button, app.solo.puzzle_open_button);
  }
}

}  // namespace

// StartAction has to come last: JoinRoom reads the edit boxes filled here, and OpenFromList reads
// open_pending.
void ApplyCommandLine(const CommandLine& command_line, ClientApp& app) {
  const auto lock = app.LockGui();
  for (const std::wstring& path : command_line.card_databases) card_database.LoadCardFile(path);
  SetText(app.lobby.lan_nickname_edit, command_line.nickname);
  SetText(app.lobby.lan_host_edit, command_line.host);
  SetText(app.lobby.lan_port_edit, command_line.port);
  SetText(app.lobby.lan_password_edit, command_line.password);
  SetDeckName(app.config.lastcategory, command_line.deck_category);
  SetDeckName(app.config.lastdeck, command_line.deck);

  // For kJoin without keep_running this is true; with no action it is false, whatever keep_running
  // says.
  app.exit_when_done = command_line.action != LaunchAction::kNone && !command_line.keep_running;
  // A name that was given but is empty still counts as pending, which open_name alone could not
  // tell from no name.
  app.open_pending = command_line.open_name.has_value();
  app.open_name = command_line.open_name.value_or(L"");
  StartAction(app, command_line.action);
}

}  // namespace vantor
