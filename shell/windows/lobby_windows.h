// The way into a network duel: finding a room, hosting one, and waiting in it.
#pragma once

#include <array>

#include "shell/windows/widgets.h"

namespace vantor {

// Sizes the seat arrays below and bounds the loop that fills them. The seat tops in
// BuildRoomWindow need an entry for each seat, since a missing one would be zero.
inline constexpr int kRoomSeats = 4;

// Holds plain pointers to the elements of the three windows. They are null until Build has run,
// and the struct never releases them, so they are good only while the elements stay in the GUI
// tree.
struct LobbyWindows {
  void Build(const WidgetBuilder& screen, const SystemConfig& config);

  irr::gui::IGUIWindow* lan_window = nullptr;
  irr::gui::IGUIEditBox* lan_nickname_edit = nullptr;
  irr::gui::IGUIListBox* lan_room_list = nullptr;
  irr::gui::IGUIButton* lan_rescan_button = nullptr;
  irr::gui::IGUIEditBox* lan_host_edit = nullptr;
  irr::gui::IGUIEditBox* lan_port_edit = nullptr;
  irr::gui::IGUIEditBox* lan_password_edit = nullptr;
  irr::gui::IGUIButton* lan_join_button = nullptr;
  irr::gui::IGUIButton* lan_back_button = nullptr;
  irr::gui::IGUIButton* lan_host_button = nullptr;

  irr::gui::IGUIWindow* host_setup_window = nullptr;
  irr::gui::IGUIComboBox* host_banlist_combo = nullptr;
  irr::gui::IGUIComboBox* host_card_pool_combo = nullptr;
  irr::gui::IGUIComboBox* host_mode_combo = nullptr;
  irr::gui::IGUIEditBox* host_turn_time_edit = nullptr;
  irr::gui::IGUIComboBox* host_rule_combo = nullptr;
  irr::gui::IGUICheckBox* host_skip_deck_check = nullptr;
  irr::gui::IGUICheckBox* host_keep_order_check = nullptr;
  irr::gui::IGUIEditBox* host_start_lp_edit = nullptr;
  irr::gui::IGUIEditBox* host_start_hand_edit = nullptr;
  irr::gui::IGUIEditBox* host_draw_count_edit = nullptr;
  irr::gui::IGUIEditBox* host_room_name_edit = nullptr;
  irr::gui::IGUIEditBox* host_password_edit = nullptr;
  irr::gui::IGUIButton* host_ok_button = nullptr;
  irr::gui::IGUIButton* host_back_button = nullptr;

  irr::gui::IGUIWindow* room_window = nullptr;
  irr::gui::IGUIButton* room_to_duelist_button = nullptr;
  // The index is the seat in this and the next two arrays, so entry 2 of each belongs to the same
  // row of the room.
  std::array<irr::gui::IGUIStaticText*, kRoomSeats> room_player_names{};
  std::array<irr::gui::IGUIButton*, kRoomSeats> room_kick_buttons{};
  std::array<irr::gui::IGUICheckBox*, kRoomSeats> room_ready_checks{};
  irr::gui::IGUIButton* room_to_observer_button = nullptr;
  irr::gui::IGUIStaticText* room_observer_text = nullptr;
  irr::gui::IGUIStaticText* room_info_text = nullptr;
  irr::gui::IGUIComboBox* room_category_combo = nullptr;
  irr::gui::IGUIComboBox* room_deck_combo = nullptr;
  // Shares its place with room_not_ready_button, so showing one means hiding the other.
  irr::gui::IGUIButton* room_ready_button = nullptr;
  irr::gui::IGUIButton* room_not_ready_button = nullptr;
  irr::gui::IGUIButton* room_start_button = nullptr;
  irr::gui::IGUIButton* room_leave_button = nullptr;

 private:
  // Each helper takes a builder already bound to its window and fills in the pointers of that
  // window's group above.
  void BuildLanWindow(const WidgetBuilder& add, const SystemConfig& config);
  void BuildHostWindow(const WidgetBuilder& add, const SystemConfig& config);
  void BuildRoomWindow(const WidgetBuilder& add);
};

}  // namespace vantor
