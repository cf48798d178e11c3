/*
 * Turns the room's packets into what the room window shows. `OnRoomRules` sets the number of
 * seats, empties them and opens the window; the other handlers rely on the `four_player` it stores
 * to tell duelists' seats from the rest. `OnYourSeat` sets the client's own seat, on which its
 * buttons depend, and the seat packets fill, move and empty seats. The widgets hold much of the
 * state: names live in tool tips and readiness in check boxes, and both are read back from there.
 */
#include "client/net/room_window.h"

#include <algorithm>
#include <climits>
#include <span>
#include <string>
#include <string_view>

#include "client/net/server_link.h"
#include "client/net/start_window.h"
#include "content/deck_store.h"
#include "content/system_config.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/system_strings.h"
#include "shell/text_wrap.h"

namespace vantor {
namespace {

int watcher_count = 0;

// Counts of texts, one more than the highest value, because `NthSystemString` accepts only an
// index below the count.
constexpr uint32_t kDuelModeTexts = kRoomModeTag + 1;
constexpr uint32_t kCardPoolTexts = kCardPoolAll + 1;

std::wstring RulesText(const RoomRules& rules) {
  std::wstring text;
  const auto add_line = [&text](uint32_t label, const std::wstring& value) {
    text += SystemText(label) + value + L"\n";
  };
  const auto add_oddity = [&text](std::wstring_view name) { text += L"*" + std::wstring(name) + L"\n"; };
  add_line(kTextBanList, deck_store.BanListName(rules.banlist_hash));
  add_line(kTextCardPool, CardPoolName(rules));
  add_line(kTextDuelMode, DuelModeName(rules));
  // A turn time of 0 gets no line.
  if (rules.turn_time != 0) add_line(kTextTurnTime, std::to_wstring(rules.turn_time));
  text += L"==========\n";
  add_line(kTextStartLifePoints, std::to_wstring(rules.start_lp));
  add_line(kTextStartHand, std::to_wstring(rules.start_hand));
  add_line(kTextDrawCount, std::to_wstring(rules.draw_per_turn));
  // The default rule version goes unmentioned. Versions count from 1 and texts from 0, hence the
  // subtraction; version 0 wraps round to a huge index, for which `NthSystemString` gives its
  // missing text.
  if (rules.rule_version != RoomRules().rule_version) {
    add_oddity(NthSystemString(kTextFirstRule, rules.rule_version - 1u, SystemConfig::kNewestRule));
  }
  if (rules.skip_deck_check) add_oddity(card_database.SystemString(kTextSkipDeckCheck));
  if (rules.keep_deck_order) add_oddity(card_database.SystemString(kTextKeepDeckOrder));
  return text;
}

// Seats go team by team, while `player_names` alternates between the sides.
size_t NameEntryOf(size_t seat, const DuelScreenInfo& screen) {
  // In a tag room seats 0 and 1 fill entries 0 and 2, and seats 2 and 3 fill entries 1 and 3, so
  // teammates are two entries apart.
  constexpr size_t kTagEntries[kMaxSeats] = {0, 2, 1, 3};
  return screen.four_player ? kTagEntries[seat] : seat;
}

// A seat's text may be masked; its tool tip always holds the name.
std::wstring NameInSeat(const LobbyWindows& gui, size_t seat) {
  return gui.room_player_names[seat]->getToolTipText().c_str();
}

void SeatPlayer(ScreenHold& hold, size_t seat, const std::wstring& name) {
  irr::gui::IGUIStaticText* label = hold.app.lobby.room_player_names[seat];
  label->setText(hold.app.config.hide_player_name ? L"[********]" : ClientApp::ShownName(name).c_str());
  label->setToolTipText(name.c_str());
  // In a room of two, a name for seat 2 or above reaches its label but leaves `player_names`
  // alone.
  if (seat < DuelistSeats(hold.screen)) hold.screen.player_names[NameEntryOf(seat, hold.screen)] = name;
}

void VacateSeat(const LobbyWindows& gui, size_t seat) {
  gui.room_player_names[seat]->setText(L"");
  gui.room_player_names[seat]->setToolTipText(L"");
  gui.room_ready_checks[seat]->setChecked(false);
}

void MovePlayer(ScreenHold& hold, size_t from, size_t to) {
  hold.Sound(SFX_SEAT_TAKEN);
  // Copied before the seat is vacated, since vacating clears the tool tip that it is read from. In
  // this order even a move from a seat to itself keeps the name.
  const std::wstring name = NameInSeat(hold.app.lobby, from);
  VacateSeat(hold.app.lobby, from);
  SeatPlayer(hold, to, name);
}

void ShowOwnReadiness(const LobbyWindows& gui, bool ready) {
  gui.room_ready_button->setVisible(!ready);
  gui.room_not_ready_button->setVisible(ready);
}

void SetReady(const LobbyWindows& gui, size_t seat, bool ready) {
  gui.room_ready_checks[seat]->setChecked(ready);
  // Another player's readiness changes only that player's box; the two buttons follow the client's
  // own seat.
  if (seat == ServerLink::link_seat) ShowOwnReadiness(gui, ready);
}

void UpdateStartButton(const ScreenHold& hold) {
  const LobbyWindows& gui = hold.app.lobby;
  // Looks at the duelists' boxes alone, so in a room of two the hidden ones cannot hold the button
  // back. An empty seat is unchecked and therefore does.
  const auto boxes = std::span(gui.room_ready_checks).first(DuelistSeats(hold.screen));
  gui.room_start_button->setEnabled(std::ranges::all_of(boxes, &irr::gui::IGUICheckBox::isChecked));
}

void SetWatcherCount(const LobbyWindows& gui, int count) {
  watcher_count = count;
  gui.room_observer_text->setText((SystemText(kTextWatchers) + std::to_wstring(count)).c_str());
}

// A host may move players to the watchers without end: the count stops at the most that it holds.
void CountWatchersOn(const LobbyWindows& gui, size_t more) {
  // Working out the space left first keeps the sum within an `int`: at `INT_MAX - 2` with 5 more,
  // `room` is 2 and the count ends at `INT_MAX`.
  const auto room = static_cast<size_t>(INT_MAX - watcher_count);
  SetWatcherCount(gui, watcher_count + static_cast<int>(std::min(more, room)));
}

void EnableDeckChoice(const LobbyWindows& gui) { SetEnabled({gui.room_category_combo, gui.room_deck_combo}, true); }

std::wstring DeckRefusalText(uint32_t error) {
  // The error packs a kind and a number. The number is a card for some kinds and a size for
  // others; the name looked up from it goes unused for the sizes.
  const uint32_t number = NumberOfDeckError(error);
  const wchar_t* name = card_database.CardName(number);
  switch (KindOfDeckError(error)) {
    case DeckErrorKind::kOverBanLimit: return SystemText(kTextDeckOverBanLimit, name);
    case DeckErrorKind::kPoolAOnly: return SystemText(kTextDeckPoolAOnly, name);
    case DeckErrorKind::kPoolBOnly: return SystemText(kTextDeckPoolBOnly, name);
    case DeckErrorKind::kUnknownCard: return SystemText(kTextDeckUnknownCard, name, number);
    case DeckErrorKind::kTooManyCopies: return SystemText(kTextDeckTooManyCopies, name);
    case DeckErrorKind::kMainSize: return SystemText(kTextDeckMainSize, number);
    // A number of 0 picks the text about a misplaced card instead of the one about size.
    case DeckErrorKind::kExtraSize: return SystemText(number ? kTextDeckExtraSize : kTextDeckMisplacedCard, number);
    case DeckErrorKind::kSideSize: return SystemText(kTextDeckSideSize, number);
    case DeckErrorKind::kNotInPool: return SystemText(kTextDeckNotInPool, name);
    default: return SystemText(kTextInvalidDeck);
  }
}

// A server can also turn away a client that it has let in, whose screen then has to go too.
void TurnAway(ScreenHold& hold, const std::wstring& reason) {
  if (hold.screen.duel_running || hold.app.deck_editing) {
    // Closing lets go of the screen lock for a while, except in a fast-forward, and throws
    // `LinkEnded` if the link is ending by then, in which case nothing below runs.
    hold.CloseDuelScreen();
    ReturnFromRoomDuel();
  }
  ReportFailedConnection(reason);
  ServerLink::EndLoop();
}

}  // namespace

const wchar_t* CardPoolName(const RoomRules& rules) {
  // The value comes from the host; one past the known pools gives the missing text rather than
  // some unrelated string.
  return NthSystemString(kTextFirstCardPool, rules.card_pool, kCardPoolTexts);
}

const wchar_t* DuelModeName(const RoomRules& rules) {
  return NthSystemString(kTextFirstDuelMode, rules.room_mode, kDuelModeTexts);
}

size_t DuelistSeats(const DuelScreenInfo& screen) { return screen.four_player ? kMaxSeats : 2; }

void NameDuelistsFromSeats(ScreenHold& hold) {
  const size_t seats = DuelistSeats(hold.screen);
  // False for a watcher too, whose number lies beyond the duelists' seats, so watchers get the
  // first team first.
  const bool in_second_team = ServerLink::link_seat >= seats / 2 && ServerLink::link_seat < seats;
  for (size_t place = 0; place < seats; ++place) {
    // Rotates by one team. From seat 2 of a tag room, places 0, 1, 2, 3 read seats 2, 3, 0, 1;
    // from seat 1 of a room of two, places 0, 1 read seats 1, 0.
    const size_t seat = in_second_team ? (place + seats / 2) % seats : place;
    hold.screen.player_names[NameEntryOf(place, hold.screen)] = NameInSeat(hold.app.lobby, seat);
  }
}

void ShowChatBar(ClientApp& app) {
  app.PlaceChatBar();
  if (!app.options.opt_mute_opponent_check->isChecked()) app.controls.chat_window->setVisible(true);
}

void OnRoomRules(ScreenHold& hold, const RoomRules& rules) {
  constexpr uint32_t kRulesTextWidth = 180;
  ClientApp& app = hold.app;
  const LobbyWindows& gui = app.lobby;
  // Set before the seats are laid out below, because `DuelistSeats` reads it.
  hold.screen.four_player = rules.room_mode == kRoomModeTag;
  hold.screen.turn_time_limit = rules.turn_time;
  hold.screen.seconds_left = {};
  hold.screen.rule = rules.rule_version;
  hold.screen.start_life_points = rules.start_lp;
  const BanList::Limits* limits = deck_store.BanListLimits(rules.banlist_hash);
  // An unknown ban list falls back to the first one, so `ban_lists` must not be empty. The editor
  // keeps a pointer, not a copy: the limits must stay in place while it uses them.
  app.deck_editor->ban_limits = limits ? limits : &deck_store.ban_lists.front().limits;

  for (size_t seat = 0; seat < kMaxSeats; ++seat) {
    SetVisible({gui.room_player_names[seat], gui.room_ready_checks[seat]}, seat < DuelistSeats(hold.screen));
    VacateSeat(gui, seat);
  }
  ShowOwnReadiness(gui, false);
  watcher_count = 0;
  // Blank rather than 0 until a packet brings a count.
  gui.room_observer_text->setText(L"");
  WrapTextToWidth(gui.room_info_text, kRulesTextWidth, app.text_font.get(), RulesText(rules));
  app.FillDeckLists(gui.room_category_combo, gui.room_deck_combo);
  EnableDeckChoice(gui);

  for (irr::gui::IGUIWindow* window : {gui.host_setup_window, gui.lan_window, app.solo.single_window}) {
    app.HideWithFade(window);
  }
  app.ShowWithFade(gui.room_window);
  ShowChatBar(app);
  ServerLink::MarkInRoom();
}

void OnYourSeat(ScreenHold& hold, const YourSeatMsg& packet) {
  // Drops a number that is neither a seat nor the watcher mark before it can become `link_seat`.
  if (packet.seat >= kMaxSeats && packet.seat != SEAT_WATCHER) return;
  const LobbyWindows& gui = hold.app.lobby;
  const size_t seats = DuelistSeats(hold.screen);
  const bool is_duelist = packet.seat < seats;
  // Needs the old `link_seat`, so it comes before the assignment below. In a tag room the box at
  // the seat being left is cleared, otherwise the one at the new seat.
  const size_t unready_seat = hold.screen.four_player ? ServerLink::link_seat : packet.seat;
  if (unready_seat < seats) gui.room_ready_checks[unready_seat]->setChecked(false);
  ServerLink::link_seat = hold.screen.self_slot = packet.seat;
  ServerLink::link_is_host = packet.is_host;

  for (size_t seat = 0; seat < kMaxSeats; ++seat) {
    gui.room_kick_buttons[seat]->setVisible(packet.is_host && seat < seats);
    gui.room_ready_checks[seat]->setEnabled(seat == packet.seat);
  }
  // In a tag room this button also moves a duelist on to the next free seat.
  gui.room_to_duelist_button->setEnabled(hold.screen.four_player || !is_duelist);
  gui.room_to_observer_button->setEnabled(is_duelist);
  // A duelist starts out not ready, whatever the buttons showed before; a watcher sees neither
  // button.
  gui.room_ready_button->setVisible(is_duelist);
  gui.room_not_ready_button->setVisible(false);
  gui.room_start_button->setVisible(packet.is_host);
  UpdateStartButton(hold);
}

void OnSeatTaken(ScreenHold& hold, const SeatTakenMsg& packet, bool sounds) {
  if (packet.seat >= kMaxSeats) return;
  if (sounds) hold.Sound(SFX_SEAT_TAKEN);
  SeatPlayer(hold, packet.seat, packet.name);
}

void OnSeatState(ScreenHold& hold, const SeatStateMsg& packet, size_t times) {
  if (packet.seat >= kMaxSeats) return;
  const LobbyWindows& gui = hold.app.lobby;
  switch (packet.change) {
    case PCHG_TO_WATCHERS: CountWatchersOn(gui, times); [[fallthrough]];
    // Once is enough for repeated moves to the watchers, as the seat is empty after the first.
    case PCHG_LEFT: VacateSeat(gui, packet.seat); break;
    case PCHG_READY:
    case PCHG_NOT_READY: SetReady(gui, packet.seat, packet.change == PCHG_READY); break;
    default:
      // Any other value below `kMaxSeats` is the seat that the player moves to; higher unknown
      // values change no seat.
      if (packet.change < kMaxSeats) MovePlayer(hold, packet.seat, packet.change);
  }
  // Needed after departures as well as ready changes, since vacating a seat unchecks its box.
  UpdateStartButton(hold);
}

void OnWatcherCount(ScreenHold& hold, const WatcherCountMsg& packet) { SetWatcherCount(hold.app.lobby, packet.count); }

void OnRefused(ScreenHold& hold, const RefusedMsg& packet) {
  constexpr uint32_t kJoinRefusalTexts = 3;
  const uint32_t code = packet.code;
  switch (packet.kind) {
    // A server newer than this program may give a reason that it cannot name. The player is told all the same that
    // the host said no: a join from the command line ends once it is read, and never without a word.
    case REFUSE_JOIN:
      // Tested before the range check, so a kick has its own text whatever its number.
      if (code == kJoinKicked) return TurnAway(hold, SystemText(kTextKickedFromSeat));
      if (code >= kJoinRefusalTexts) return TurnAway(hold, SystemText(kTextHostRefused));
      return TurnAway(hold, NthSystemString(kTextFirstJoinRefusal, code, kJoinRefusalTexts));
    case REFUSE_VERSION:
      // The version is packed as the low 4 bits, the 8 above them and the rest: 0x1234 gives 1, 35
      // and 4.
      return TurnAway(hold, SystemText(kTextVersionMismatch, code >> 12, code >> 4 & 0xff, code & 0xf));
    case REFUSE_SIDE: return hold.app.ShowErrorBox(SystemText(kTextSideRefused));
    // The lists are enabled again so that the player can choose another deck. Unlike a refused
    // join, this leaves the link up.
    case REFUSE_DECK: EnableDeckChoice(hold.app.lobby); return hold.app.ShowErrorBox(DeckRefusalText(code));
    default: return;
  }
}

}  // namespace vantor
