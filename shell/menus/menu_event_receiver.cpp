/*
 * Receives the engine's events for the menus and passes each to the function that carries it out.
 * An event first goes to the field view's shared handling, then past any open dialog, and is then
 * sorted by its type and the id of the element that caused it. Small helpers here switch between
 * windows; the work behind the buttons lies in the functions of menu_actions.h and in ClientApp.
 * ChangeWindow fades one window out and the next one in.
 */
#include "shell/menus/menu_event_receiver.h"

#include "client/field/field_view.h"
#include "client/net/lan_search.h"
#include "client/net/server_link.h"
#include "client/net/start_window.h"
#include "host/protocol.h"
#include "shell/audio_player.h"
#include "shell/client_app.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/menus/menu_actions.h"

namespace vantor {
namespace {

using irr::gui::IGUIElement;
using irr::gui::IGUIWindow;

// The open dialog that keeps the element with this id from acting, or null.
IGUIWindow* BlockingDialog(const Dialogs& dialogs, int id) {
  // With both dialogs open the query wins, and even the text input's own OK is held back until it
  // is answered.
  if (dialogs.query_window->isVisible() && id != GID_QUERY_YES && id != GID_QUERY_NO) return dialogs.query_window;
  const bool answers_input = id == GID_INPUT_OK || id == GID_INPUT_CANCEL;
  return dialogs.text_input_window->isVisible() && !answers_input ? dialogs.text_input_window : nullptr;
}

void ChangeWindow(ClientApp& app, IGUIWindow* from, IGUIWindow* to) {
  app.HideWithFade(from);
  app.ShowWithFade(to);
}

// Reached from the main menu and from the host setup window, hence the parameter for the window to
// hide.
void GoToLanWindow(ClientApp& app, IGUIWindow* from) {
  EnableConnectButtons();
  ChangeWindow(app, from, app.lobby.lan_window);
}

void LeaveLanWindow(ClientApp& app) {
  ChangeWindow(app, app.lobby.lan_window, app.main_menu.main_menu_window);
  // Going back from here also ends a hosting or joining that the command line had asked for.
  app.ExitIfDone();
}

void GoToHostWindow(ClientApp& app) {
  // HostRoom disables both buttons when it succeeds, so without this a later visit would find them
  // dead.
  SetEnabled({app.lobby.host_ok_button, app.lobby.host_back_button}, true);
  ChangeWindow(app, app.lobby.lan_window, app.lobby.host_setup_window);
}

void GoToSingleWindow(ClientApp& app) {
  ChangeWindow(app, app.main_menu.main_menu_window, app.solo.single_window);
  // Puzzles and bots share this window, so both lists are filled afresh at each visit.
  app.FillSingleModeList();
  app.LoadBotList();
}

void GoToReplayWindow(ClientApp& app) {
  ChangeWindow(app, app.main_menu.main_menu_window, app.solo.replay_window);
  ResetReplayWindow(app);
}

void GoToDeckBuilder(ClientApp& app) {
  app.HideWithFade(app.main_menu.main_menu_window);
  app.deck_editor->Open();
}

void OnListBox(ClientApp& app, int id) {
  switch (id) {
    case GID_LAN_ROOM_LIST: return ShowFoundRoom(app);
    case GID_REPLAYS_LIST: return DescribeReplay(app);
    case GID_PUZZLES_LIST: return DescribePuzzle(app);
    case GID_BOTS_LIST: return DescribeBot(app);
  }
}

void OnComboBox(ClientApp& app, int id) {
  switch (id) {
    case GID_ROOM_DECK_CATEGORY: return app.FillDeckList(app.lobby.room_category_combo, app.lobby.room_deck_combo);
    case GID_BOTS_DECK_CATEGORY: return app.FillDeckList(app.solo.bot_category_combo, app.solo.bot_deck_combo);
    // Which bots are listed depends on the duel rule, so a new rule means loading the list again.
    case GID_BOTS_RULE: return app.LoadBotList();
  }
}

}  // namespace

// Returns false on every path, so the engine's own elements still get the event, even when a
// dialog has kept the menus from acting on it.
bool MenuEventReceiver::OnEvent(const irr::SEvent& event) {
  ClientApp& app = *client_app;
  // The type must be checked before GUIEvent is touched, because SEvent holds its event data in a
  // union. HandleSharedEvent stands first so that it also sees mouse and key events.
  if (app.field_view->HandleSharedEvent(event) || event.EventType != irr::EET_GUI_EVENT) return false;
  IGUIElement& caller = *event.GUIEvent.Caller;
  // With the query open, a click on GID_ROOM_START, for example, only raises the query and starts
  // nothing.
  if (IGUIWindow* dialog = BlockingDialog(app.dialogs, caller.getID())) {
    dialog->getParent()->bringToFront(dialog);
    return false;
  }
  switch (event.GUIEvent.EventType) {
    case irr::gui::EGET_BUTTON_CLICKED: OnButton(app, caller); break;
    case irr::gui::EGET_LISTBOX_CHANGED: OnListBox(app, caller.getID()); break;
    case irr::gui::EGET_COMBO_BOX_CHANGED: OnComboBox(app, caller.getID()); break;
    case irr::gui::EGET_MESSAGEBOX_OK:
    case irr::gui::EGET_MESSAGEBOX_CANCEL:
      // A replay, a puzzle or a room that the command line asked for and that cannot be had ends its action once its
      // reason is read.
      if (caller.getID() == GID_REPLAYS_REFUSED || caller.getID() == GID_PUZZLES_REFUSED ||
          caller.getID() == GID_CONNECTION_FAILED_BOX) {
        app.ExitIfDone();
      }
      break;
    case irr::gui::EGET_CHECKBOX_CHANGED:
      // Only check boxes send this event type, which makes the downcast valid.
      if (caller.getID() == GID_ROOM_READY_MARK) OnReadyMark(app, static_cast<irr::gui::IGUICheckBox&>(caller));
      break;
    default: break;
  }
  return false;
}

void MenuEventReceiver::OnButton(ClientApp& app, const IGUIElement& button) {
  IGUIWindow* main_menu = app.main_menu.main_menu_window;
  // Depends on the numeric order of the ids: those below GID_LAN_ROOM_LIST get the menu sound.
  // Renumbering the ids can change which sound a button plays.
  audio_player.TriggerEffect(button.getID() < GID_LAN_ROOM_LIST ? SFX_MENU_CLICK : SFX_CLICK);
  switch (button.getID()) {
    case GID_MENU_LAN: GoToLanWindow(app, main_menu); break;
    case GID_MENU_SINGLE: GoToSingleWindow(app); break;
    case GID_MENU_REPLAY: GoToReplayWindow(app); break;
    case GID_MENU_DECKS: GoToDeckBuilder(app); break;
    // Only asks the device to close: its run() returns false from then on, and the rest of this
    // event is still handled.
    case GID_MENU_EXIT: app.engine_device->closeDevice(); break;

    case GID_LAN_JOIN: JoinRoom(app); break;
    case GID_LAN_BACK: LeaveLanWindow(app); break;
    case GID_LAN_HOST: GoToHostWindow(app); break;
    case GID_LAN_RESCAN: LanSearch::Probe(); break;
    case GID_HOSTSETUP_OK: HostRoom(app); break;
    case GID_HOSTSETUP_BACK: GoToLanWindow(app, app.lobby.host_setup_window); break;

    case GID_ROOM_TO_DUELIST: TakeDuelSeat(app); break;
    // This and the start button only send a request; nothing in the window is changed here.
    case GID_ROOM_TO_OBSERVER: SendToServer(UP_TO_WATCHERS); break;
    case GID_ROOM_START: SendToServer(UP_BEGIN_DUEL); break;
    case GID_ROOM_LEAVE: LeaveRoom(app); break;
    case GID_ROOM_KICK: KickSeat(app, button); break;
    // The result is not needed here, as no further step hangs on the player being ready.
    case GID_ROOM_READY: DeclareReady(app); break;
    case GID_ROOM_NOT_READY: WithdrawReady(app); break;

    case GID_REPLAYS_OPEN: WatchReplay(app); break;
    case GID_REPLAYS_BACK: ChangeWindow(app, app.solo.replay_window, main_menu); break;
    // Removing and renaming take two clicks. This one asks; Yes or OK then calls TakeAnswer with
    // the same id as here, while No and Cancel pass GID_NONE.
    case GID_REPLAYS_REMOVE: AskAboutReplay(app, GID_REPLAYS_REMOVE); break;
    case GID_REPLAYS_RENAME: AskAboutReplay(app, GID_REPLAYS_RENAME); break;
    case GID_REPLAYS_EXPORT_DECKS: ExportDecks(app); break;
    case GID_QUERY_YES: TakeAnswer(app, app.dialogs.query_window, GID_REPLAYS_REMOVE); break;
    case GID_QUERY_NO: TakeAnswer(app, app.dialogs.query_window, GID_NONE); break;
    case GID_INPUT_OK: TakeAnswer(app, app.dialogs.text_input_window, GID_REPLAYS_RENAME); break;
    case GID_INPUT_CANCEL: TakeAnswer(app, app.dialogs.text_input_window, GID_NONE); break;

    case GID_PUZZLES_OPEN: StartPuzzle(app); break;
    case GID_PUZZLES_BACK: ChangeWindow(app, app.solo.single_window, main_menu); break;
    case GID_BOTS_LAUNCH: LaunchBot(app); break;
  }
}

}  // namespace vantor
