// The first window a player sees.
#pragma once

#include "shell/windows/widgets.h"

namespace vantor {

// The pointers stay null until Build has run, which makes the window first and then the buttons as
// its children.
struct MainMenu {
  void Build(const WidgetBuilder& screen);

  irr::gui::IGUIWindow* main_menu_window = nullptr;
  irr::gui::IGUIButton* menu_lan_button = nullptr;
  irr::gui::IGUIButton* menu_single_button = nullptr;
  irr::gui::IGUIButton* menu_replay_button = nullptr;
  irr::gui::IGUIButton* menu_decks_button = nullptr;
  irr::gui::IGUIButton* menu_exit_button = nullptr;
};

}  // namespace vantor
