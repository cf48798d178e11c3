/*
 * Brings the player back from a room after a failed connection or at the end of a room duel. Both
 * paths clear away their own leftovers first, then enable the connect buttons and fade in the
 * start window, sharing all state through `client_app`.
 */
#include "client/net/start_window.h"

#include "client/net/pending_reply.h"
#include "shell/client_app.h"
#include "shell/menus/menu_event_receiver.h"

namespace vantor {

void EnableConnectButtons() {
  const ClientApp& app = *client_app;
  SetEnabled({app.lobby.lan_host_button, app.lobby.lan_join_button, app.lobby.lan_back_button,
              app.solo.bot_launch_button, app.solo.bot_back_button},
             true);
}

void ShowStartWindow() {
  ClientApp& app = *client_app;
  // `room_from_bot` must still hold its value from when the room was entered.
  irr::gui::IGUIWindow* window = app.room_from_bot ? app.solo.single_window : app.lobby.lan_window;
  // A room that is gone as soon as it was entered finds the window still fading out.
  bool stays = window->isVisible();
  for (const WindowFade& fade : app.window_fades) {
    // A running fade outweighs `isVisible()`: closing gives false, so the window is shown again;
    // opening gives true, so no second fade starts.
    if (fade.element == window && fade.frames_left > 0) stays = fade.opening;
  }
  if (!stays) app.ShowWithFade(window);
}

void ReportFailedConnection(const std::wstring& text) {
  ClientApp& app = *client_app;
  app.HideWithFade(app.lobby.room_window);
  app.controls.chat_window->setVisible(false);
  EnableConnectButtons();
  ShowStartWindow();
  // Without a box to wait for, the exit check runs at once.
  if (text.empty()) return app.ExitIfDone();
  app.ShowErrorBox(text, GID_CONNECTION_FAILED_BOX);
}

void ReturnFromRoomDuel() {
  ClientApp& app = *client_app;
  app.screen_info.duel_running = app.screen_info.room_duel_started = app.screen_info.duel_finished = false;
  app.deck_editing = app.side_editing = false;
  // The duel may have been left in the middle of a message.
  AbandonPrompt();
  app.anim_state = AnimationState::kNone;
  app.attack_arrow_shown = false;
  app.lp_anim_frames = 0;
  app.lp_change_text.clear();
  app.screen_info.victory_text.clear();
  app.PlaceChatBar();
  // The engine borrows this pointer; `menu_receiver` keeps ownership and must outlive its use.
  app.engine_device->setEventReceiver(app.menu_receiver.get());
  EnableConnectButtons();
  ShowStartWindow();
}

}  // namespace vantor
