/*
 * Turns what the menus show into the packets that open a connection: first the player's name, then
 * a request either to create a room or to enter one. A new room is a bot game or a hosted one, as
 * room_from_bot says, and its rules are read from the windows at the moment of sending.
 */
#include "client/net/hello.h"

#include <cwchar>

#include "client/net/server_link.h"
#include "content/ban_list.h"
#include "host/protocol.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

template <typename Number>
Number NumberIn(const irr::gui::IGUIEditBox* box) {
  // Text that does not start with a number gives 0, and the result is cut to the width of Number:
  // 300 read as uint8_t gives 44.
  return static_cast<Number>(std::wcstol(box->getText(), nullptr, 10));
}

// List positions count from 0, so `first` is the value of the top entry: with `first` 3, position
// 2 gives 5.
uint8_t ChoiceIn(const irr::gui::IGUIComboBox* box, int first = 0) {
  return static_cast<uint8_t>(first + box->getSelected());
}

HostRoomMsg BotRoom(const SoloWindows& gui) {
  constexpr int kFirstBotRule = 3;
  HostRoomMsg room;
  room.room_name = L"Bot Game";
  room.rules.card_pool = kCardPoolAll;
  room.rules.rule_version = ChoiceIn(gui.bot_rule_combo, kFirstBotRule);
  room.rules.skip_deck_check = gui.bot_skip_deck_check->isChecked();
  room.rules.keep_deck_order = gui.bot_keep_order_check->isChecked();
  return room;
}

HostRoomMsg HostedRoom(const LobbyWindows& gui) {
  constexpr int kFirstRule = 1;
  // The ban list is named by the hash stored with its entry, not by its position in the list.
  const RoomRules rules = {
      .banlist_hash = gui.host_banlist_combo->getItemData(static_cast<uint32_t>(gui.host_banlist_combo->getSelected())),
      .card_pool = ChoiceIn(gui.host_card_pool_combo),
      .room_mode = ChoiceIn(gui.host_mode_combo),
      .rule_version = ChoiceIn(gui.host_rule_combo, kFirstRule),
      .skip_deck_check = gui.host_skip_deck_check->isChecked(),
      .keep_deck_order = gui.host_keep_order_check->isChecked(),
      .start_lp = NumberIn<int32_t>(gui.host_start_lp_edit),
      .start_hand = NumberIn<uint8_t>(gui.host_start_hand_edit),
      .draw_per_turn = NumberIn<uint8_t>(gui.host_draw_count_edit),
      .turn_time = NumberIn<uint16_t>(gui.host_turn_time_edit),
  };
  return {rules, gui.host_room_name_edit->getText(), gui.host_password_edit->getText()};
}

}  // namespace

void SendHello(bool create) {
  const ClientApp& app = *client_app;
  SendToServer(UP_PLAYER_NAME, RecordBytes(PlayerNameMsg{app.lobby.lan_nickname_edit->getText()}));
  if (create) {
    SendToServer(UP_HOST_ROOM, RecordBytes(app.room_from_bot ? BotRoom(app.solo) : HostedRoom(app.lobby)));
  } else {
    SendToServer(UP_ENTER_ROOM, RecordBytes(EnterRoomMsg{.password = app.lobby.lan_password_edit->getText()}));
  }
}

}  // namespace vantor
