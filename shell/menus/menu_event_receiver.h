// The receiver of events while the menus or a room's lobby are on screen.
#pragma once

#include <irrlicht.h>

#include <optional>
#include <string>

#include "shell/gui_ids.h"
#include "shell/menus/bots.h"

namespace vantor {

class ClientApp;

class MenuEventReceiver : public irr::IEventReceiver {
 public:
  // Never consumes an event: the GUI elements always see it afterwards.
  bool OnEvent(const irr::SEvent& event) override;

  // Once a frame, on every screen: starts the chosen bot when its room is open, and collects bots that have ended.
  void TendBots(ClientApp& app);

 private:
  void OnButton(ClientApp& app, const irr::gui::IGUIElement& button);
  void AskAboutReplay(ClientApp& app, GuiId action);
  void TakeAnswer(ClientApp& app, irr::gui::IGUIWindow* dialog, GuiId confirmed_action);
  void LaunchBot(ClientApp& app);

  // GID_REPLAYS_REMOVE or GID_REPLAYS_RENAME while its dialog is open, and the entry of the replay list it is about.
  GuiId pending_action = GID_NONE;
  int pending_index = -1;

  std::optional<BotArguments> waiting_bot;
  BotProcesses bot_processes;
};

}  // namespace vantor
