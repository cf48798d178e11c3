/*
 * Builds the three windows that lead into a network duel: the room search, the host's settings and
 * the waiting room. Build makes each window first and then hands a builder bound to it to the
 * matching helper, so the positions in a helper belong to its own window. Fields start from the
 * stored configuration or from fixed defaults, and nothing here reads them back or reacts to
 * clicks.
 */
#include "shell/windows/lobby_windows.h"

#include "common/wide_format.h"
#include "content/ban_list.h"
#include "content/card_record.h"
#include "content/system_config.h"
#include "shell/windows/widget_builder.h"

namespace vantor {
namespace {

constexpr int kOpenRows = 10;
constexpr int kDuelModes = 3;

// Turns the stored bit value into a row number of the card pool combo. The match has to be exact:
// a value other than the four listed falls to kCardPoolAll.
int CardPoolOfBits(int32_t pool_bits) {
  switch (pool_bits) {
    case kPoolBitA: return kCardPoolA;
    case kPoolBitB: return kCardPoolB;
    case kPoolBitC: return kCardPoolC;
    case kPoolBitCustom: return kCardPoolCustom;
    default: return kCardPoolAll;
  }
}

}  // namespace

void LobbyWindows::Build(const WidgetBuilder& screen, const SystemConfig& config) {
  const WidgetBuilder centred = screen.Placed(Placement::kMenu);
  lan_window = centred.Window({220, 100, 800, 520}, kTextNetworkDuel);
  BuildLanWindow(screen.In(lan_window), config);
  host_setup_window = centred.Window({320, 100, 700, 520}, kTextHostRoom);
  BuildHostWindow(screen.In(host_setup_window), config);
  room_window = centred.Window({270, 120, 750, 440}, kTextRoom);
  BuildRoomWindow(screen.In(room_window));
}

void LobbyWindows::BuildLanWindow(const WidgetBuilder& add, const SystemConfig& config) {
  add.RowLabel({10, 25, 220, 50}, kTextNickname);
  lan_nickname_edit = add.Edit({110, 25, 450, 50}, config.nickname);
  lan_nickname_edit->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
  lan_room_list = add.DenseList({10, 60, 570, 320}, GID_LAN_ROOM_LIST);
  lan_rescan_button = add.Button({240, 325, 340, 350}, GID_LAN_RESCAN, kTextRescan);
  add.RowLabel({10, 355, 220, 380}, kTextHostAddress);
  lan_host_edit = add.Edit({110, 355, 350, 380}, config.lasthost);
  lan_port_edit = add.Edit({360, 355, 420, 380}, config.lastport);
  add.RowLabel({10, 385, 220, 410}, kTextJoinPassword);
  lan_password_edit = add.Edit({110, 385, 420, 410}, config.roompass);
  lan_password_edit->setPasswordBox(true);
  lan_join_button = add.Button({460, 355, 570, 380}, GID_LAN_JOIN, kTextJoin);
  lan_back_button = add.Button({460, 385, 570, 410}, GID_LAN_BACK, kTextCancel);
  lan_host_button = add.Button({460, 25, 570, 50}, GID_LAN_HOST, kTextHostRoom);
}

void LobbyWindows::BuildHostWindow(const WidgetBuilder& add, const SystemConfig& config) {
  add.RowLabel({20, 25, 220, 50}, kTextBanList);
  host_banlist_combo = add.Combo({140, 25, 300, 50});
  AddBanLists(host_banlist_combo, config);
  add.RowLabel({20, 55, 220, 80}, kTextCardPool);
  host_card_pool_combo = add.Combo({140, 55, 300, 80}, GID_NONE, kOpenRows);
  // kCardPoolAll is taken as the highest row number, so adding one gives the count of rows. The
  // texts from kTextFirstCardPool on must follow the order of the kCardPool constants, or
  // setSelected would pick the wrong caption.
  AddItems(host_card_pool_combo, kTextFirstCardPool, kCardPoolAll + 1);
  host_card_pool_combo->setSelected(CardPoolOfBits(config.default_ot));
  add.RowLabel({20, 85, 220, 110}, kTextDuelMode);
  host_mode_combo = add.Combo({140, 85, 300, 110});
  // Takes kDuelModes texts in a row, so a new mode needs its text next in line and the count
  // raised.
  AddItems(host_mode_combo, kTextFirstDuelMode, kDuelModes);
  add.RowLabel({20, 115, 320, 140}, kTextTurnTime);
  // Starts from a fixed text and not from the configuration, as do the life points, starting hand
  // and draw count below.
  host_turn_time_edit = add.Edit({140, 115, 220, 140}, L"180");

  add.RowLabel({20, 145, 320, 170}, kTextFurtherOptions);
  add.RowLabel({20, 175, 220, 200}, kTextRuleSet);
  host_rule_combo = add.Combo({140, 175, 300, 200});
  AddRules(host_rule_combo, /*oldest_rule=*/1, config);
  host_skip_deck_check = add.Check({20, 210, 170, 230}, kTextSkipDeckCheck);
  host_keep_order_check = add.Check({180, 210, 360, 230}, kTextKeepDeckOrder);
  add.RowLabel({20, 235, 320, 260}, kTextStartLifePoints);
  host_start_lp_edit = add.Edit({140, 235, 220, 260}, L"8000");
  add.RowLabel({20, 265, 320, 290}, kTextStartHand);
  host_start_hand_edit = add.Edit({140, 265, 220, 290}, L"5");
  add.RowLabel({20, 295, 320, 320}, kTextDrawCount);
  host_draw_count_edit = add.Edit({140, 295, 220, 320}, L"1");

  add.RowLabel({10, 355, 220, 380}, kTextRoomName);
  host_room_name_edit = add.Edit({110, 355, 250, 380}, config.gamename);
  add.RowLabel({10, 385, 220, 410}, kTextHostPassword);
  // Left empty, unlike the password for joining, which is filled from config.roompass.
  host_password_edit = add.Edit({110, 385, 250, 410});
  host_password_edit->setPasswordBox(true);
  host_ok_button = add.Button({260, 355, 370, 380}, GID_HOSTSETUP_OK, kTextOk);
  host_back_button = add.Button({260, 385, 370, 410}, GID_HOSTSETUP_BACK, kTextCancel);
}

void LobbyWindows::BuildRoomWindow(const WidgetBuilder& add) {
  room_to_duelist_button = add.Button({10, 30, 110, 55}, GID_ROOM_TO_DUELIST, kTextToDuelist);
  constexpr std::array<int, kRoomSeats> kSeatTops = {65, 90, 125, 150};  // a gap parts the two teams
  for (int seat = 0; seat < kRoomSeats; ++seat) {
    const int top = kSeatTops[seat];
    room_player_names[seat] = add.Label({40, top, 240, top + 20});
    room_player_names[seat]->setDrawBorder(true);
    // The kick buttons share one id, so a click tells its seat only by which element of
    // room_kick_buttons sent it. The ready boxes share theirs in the same way.
    room_kick_buttons[seat] = add.Button({10, top, 30, top + 20}, GID_ROOM_KICK, L"X");
    room_ready_checks[seat] = add.Check({250, top, 270, top + 20}, {}, false, GID_ROOM_READY_MARK);
    // Disabled so that a click cannot change the mark; it is left to code to set it.
    room_ready_checks[seat]->setEnabled(false);
  }
  room_to_observer_button = add.Button({10, 180, 110, 205}, GID_ROOM_TO_OBSERVER, kTextToObserver);
  // Starts as the caption followed directly by 0; the number is part of the text, so a new count
  // means formatting the whole text again.
  room_observer_text = add.Label({10, 285, 270, 305}, FormatWide(L"%ls%d", Caption(kTextWatchers).text, 0));
  room_info_text = add.Paragraph({280, 30, 460, 230});
  add.Label({10, 210, 110, 230}, kTextRoomDeck);
  room_category_combo = add.Combo({10, 230, 138, 255}, GID_ROOM_DECK_CATEGORY, kOpenRows);
  room_deck_combo = add.Combo({142, 230, 340, 255}, GID_NONE, kOpenRows);
  room_ready_button = add.Button({170, 180, 270, 205}, GID_ROOM_READY, kTextReady);
  // Takes the same rectangle as room_ready_button, so just one of the two should be visible at a
  // time, beginning with the ready button.
  room_not_ready_button = add.Button({170, 180, 270, 205}, GID_ROOM_NOT_READY, kTextNotReady);
  room_not_ready_button->setVisible(false);
  room_start_button = add.Button({230, 280, 340, 305}, GID_ROOM_START, kTextStartDuel);
  room_leave_button = add.Button({350, 280, 460, 305}, GID_ROOM_LEAVE, kTextExit);
}

}  // namespace vantor
