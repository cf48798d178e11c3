/*
 * Builds the menu window with its five buttons and puts the protocol version in the title.
 */
#include "shell/windows/main_menu.h"

#include "common/wide_format.h"
#include "host/protocol.h"
#include "shell/windows/widget_builder.h"

namespace vantor {

void MainMenu::Build(const WidgetBuilder& screen) {
  // The version is split by its hexadecimal digits, so 0x1234 reads as 1.023.4: the top digit, a
  // fixed 0 before the middle two, and the last digit.
  const std::wstring title = FormatWide(L"Vantor Version:%X.0%X.%X", PROTOCOL_VERSION >> 12,
                                        (PROTOCOL_VERSION >> 4) & 0xff, PROTOCOL_VERSION & 0xf);
  main_menu_window = screen.Placed(Placement::kCentred).Window({370, 200, 650, 415}, title);
  main_menu_window->setVisible(true);

  const WidgetBuilder add = screen.In(main_menu_window);
  menu_lan_button = add.Button({10, 30, 270, 60}, GID_MENU_LAN, kTextNetworkDuel);
  menu_single_button = add.Button({10, 65, 270, 95}, GID_MENU_SINGLE, kTextSinglePlayer);
  menu_replay_button = add.Button({10, 100, 270, 130}, GID_MENU_REPLAY, kTextReplays);
  menu_decks_button = add.Button({10, 135, 270, 165}, GID_MENU_DECKS, kTextDeckBuilder);
  menu_exit_button = add.Button({10, 170, 270, 200}, GID_MENU_EXIT, kTextExit);
}

}  // namespace vantor
