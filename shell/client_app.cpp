/*
 * Sets up and takes down the application object with its duel hosts. The constructor publishes the
 * global pointer before it makes them; the destructor clears it last, after the threads have
 * stopped. Clicks and closing reach the device under the gui lock.
 */
#include "shell/client_app.h"

#include "client/field/field_view.h"
#include "client/net/lan_search.h"
#include "client/net/local_duel_screen.h"
#include "client/net/screen_hold.h"
#include "client/net/server_link.h"
#include "content/file_system.h"
#include "engine_ext/gui/true_type_font.h"
#include "host/puzzle_mode.h"
#include "host/replay_player.h"
#include "host/room_server.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/menus/menu_event_receiver.h"
#include "shell/picture_cache.h"

namespace vantor {

ClientApp::ClientApp()
    : field_view(std::make_unique<FieldView>(screen_info)),
      deck_editor(std::make_unique<DeckEditor>(*this)),
      menu_receiver(std::make_unique<MenuEventReceiver>()) {
  client_app = this;
  // Comes first because the replay player and the puzzle mode are both built on a reference to it.
  local_duel_screen = std::make_unique<LocalDuelScreen>();
  replay_player = std::make_unique<ReplayPlayer>(*local_duel_screen);
  puzzle = std::make_unique<PuzzleMode>(*local_duel_screen);
  RoomServerOptions server_options;
  server_options.log = [this](const std::string& text) { AddScriptErrorLine(text); };
  room_server = std::make_unique<RoomServer>(std::move(server_options));
}

ClientApp::~ClientApp() {
  if (engine_device) {
    StopThreads();
    engine_device->setEventReceiver(nullptr);
    picture_cache.DetachDevice();
    engine_file_system = nullptr;
  }
  client_app = nullptr;
}

void ClientApp::StopThreads() {
  // With `gui_mutex` held, a thread that needs it to finish could never be joined.
  SkipMessageWaits(true);
  ServerLink::Shutdown();
  LanSearch::Shutdown();
  replay_player->Stop(/*exit=*/true);
  puzzle->Stop(/*exit=*/true);
  room_server->Stop();
}

void ClientApp::PostButtonClick(irr::gui::IGUIElement* button) {
  irr::SEvent click{};
  click.EventType = irr::EET_GUI_EVENT;
  click.GUIEvent.EventType = irr::gui::EGET_BUTTON_CLICKED;
  click.GUIEvent.Caller = button;
  // The event is handled within this call, on the caller's thread, so the lock covers its handlers
  // too.
  const auto lock = LockGui();
  engine_device->postEventFromUser(click);
}

void ClientApp::ExitIfDone() {
  const auto lock = LockGui();
  if (exit_when_done) engine_device->closeDevice();
}

}  // namespace vantor
