// The table of server packets, and those that lead into a duel, accompany it and end it.
#include <algorithm>
#include <memory>
#include <utility>

#include "client/net/analyser/analyser.h"
#include "client/net/pending_reply.h"
#include "client/net/replay_offer.h"
#include "client/net/room_window.h"
#include "client/net/server_link.h"
#include "client/net/start_window.h"
#include "common/text.h"
#include "common/wide_format.h"
#include "host/replay_file.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

// A watcher keeps the button, which is the way out of the room.
void HideConcedeButton(const ScreenHold& hold) {
  if (hold.screen.self_slot != SEAT_WATCHER) hold.app.controls.quit_screen_button->setVisible(false);
}

void ShowSideDeckButtons(const DeckWindows& gui, bool visible) {
  SetVisible({gui.side_done_button, gui.side_shuffle_button, gui.side_sort_button, gui.side_reload_button}, visible);
}

void ClearDuel(ScreenHold& hold) {
  hold.screen.room_duel_started = false;
  hold.field.ResetField();
  ResetAnalyser();
}

// The packets that belong to one moment of a duel, and mean nothing again after it. Only the link's thread touches it.
struct DuelMoments {
  bool hand_game = false;  // from the duel's beginning until the turn order is known
  bool stopped = false;    // the clock has stopped the duel
  bool ended = false;      // the duel's replay has come
};
DuelMoments moments;

// A match is decided in three duels at most, and a connection holds one match, so a host cannot end duels for ever to
// have the player save replays and read stops.
constexpr int kMostDuelsOfAConnection = 3;
int duels_ended = 0;

void OnAskHandSign(ScreenHold& hold) { hold.app.prompts.hand_game_window->setVisible(true); }

void OnAskTurnOrder(ScreenHold& hold) {
  moments.hand_game = false;
  hold.app.wait_text_counter = kWaitTextOff;
  hold.app.controls.field_hint_text->setVisible(false);
  hold.app.PopupWithFade(hold.app.prompts.first_turn_window);
}

// The first seat of each team plays the hand game for it.
bool PlaysHandGame(const ScreenHold& hold) {
  const size_t seats = DuelistSeats(hold.screen);
  return ServerLink::link_seat < seats && ServerLink::link_seat % (seats / 2) == 0;
}

void WaitWithWord(ScreenHold& hold) {
  hold.app.wait_text_counter = 0;
  hold.ShowFieldHint(SystemText(kTextFirstWaiting));
}

// Each draw of the hand game shows its signs, but once the turn order is known there is no hand game to show. The one
// who plays it for its team sees one pair of signs for each sign it has shown, so that the host cannot play a draw
// after draw without it; a partner or a watcher sees them all. After a decided hand game the winner is asked who goes
// first, at once; everyone else waits for that choice, and the duel's first message takes the waiting text away.
void OnHandSigns(ScreenHold& hold, const HandSignsMsg& packet) {
  if (!moments.hand_game || (PlaysHandGame(hold) && !ServerLink::TakeGivenHandSign())) return;
  hold.ShowHandSigns(packet.own, packet.opposing);
  const auto is_sign = [](uint8_t sign) { return sign >= 1 && sign <= kHandSignCount; };
  if (packet.own == packet.opposing || !is_sign(packet.own) || !is_sign(packet.opposing)) return;
  WaitWithWord(hold);
}

void OnSideDecking(ScreenHold& hold) {
  ClientApp& app = hold.app;
  ClearDuel(hold);
  hold.screen.duel_running = false;
  app.deck_editing = app.side_editing = true;
  app.HideAllDuelWindows();
  app.PlaceChatBar();
  SetVisible({app.decks.deck_panel, app.search.search_panel, app.search.result_order_panel}, false);
  HideConcedeButton(hold);
  ShowSideDeckButtons(app.decks, true);
  app.deck_editor->BeginSideDecking();
  app.engine_device->setEventReceiver(app.deck_editor.get());
}

// A watcher stays on the field from one duel of a match to the next, which may end and be stopped as the last did.
void OnWaitOpponent(ScreenHold& hold) {
  if (moments.ended) moments.stopped = moments.ended = false;
  ClearDuel(hold);
  hold.ShowFieldHint(SystemText(kTextWaitForSideDecking));
}

void OnDeckCounts(ScreenHold& hold, const DeckCountsMsg& packet) {
  for (const int side : kSides) hold.field.SetupPiles(side, packet.sides[side].main, packet.sides[side].extra);
}

void ResetScoreBoard(DuelScreenInfo& screen) {
  screen.duel_finished = screen.sides_swapped = false;
  screen.life_points = {};
  screen.life_point_texts = {};
  screen.tag_partner_active = {};
  screen.turn_count = 0;
  screen.seconds_left = {};
  screen.timer_side = kTimerStopped;
}

// Also the end of side decking, which leads to the turn order without a hand game: each player then waits for the
// other's side deck and for the choice of who goes first, which the chooser's question ends. A duel that is on screen
// already has begun.
void OnDuelBegin(ScreenHold& hold) {
  ClientApp& app = hold.app;
  if (hold.screen.duel_running) return;
  const bool side_decked = app.side_editing;
  moments = {.hand_game = !side_decked};
  ServerLink::TakeGivenHandSign();  // one shown in the last duel's game
  const DuelControls& gui = app.controls;
  app.HideWithFade(app.lobby.room_window);
  hold.Wait(kWindowFadeWait);

  ClearDuel(hold);
  ResetScoreBoard(hold.screen);
  NameDuelistsFromSeats(hold);
  hold.screen.duel_running = true;
  app.deck_editing = app.side_editing = false;
  SetVisible({app.info.card_picture_frame, app.info.info_tabs, gui.phase_bar}, true);
  ShowSideDeckButtons(app.decks, false);
  HidePhaseButtons(gui);
  ShowChatBar(app);
  if (app.options.opt_show_chain_check->isChecked()) {
    app.chain_mode_always = true;
    app.chain_mode_never = app.chain_mode_possible = false;
  }
  if (ServerLink::link_seat >= DuelistSeats(hold.screen)) {
    hold.screen.self_slot = SEAT_WATCHER;
    gui.quit_screen_button->setText(card_database.SystemString(kTextStopWatching));
    SetVisible({gui.quit_screen_button, gui.field_swap_button}, true);
  }
  if (side_decked) WaitWithWord(hold);
  app.engine_device->setEventReceiver(&hold.field);
}

void OnDuelOver(ScreenHold& hold) {
  ClientApp& app = hold.app;
  AbandonPrompt();
  HideConcedeButton(hold);
  app.HideChainButtons();
  // A match also ends when somebody leaves during side decking, and only the field's receiver closes a notice.
  app.engine_device->setEventReceiver(&hold.field);
  hold.ShowNotice(SystemText(kTextDuelOver));
  hold.CloseDuelScreen();
  SetVisible({app.decks.deck_panel, app.lobby.room_window}, false);
  ReturnFromRoomDuel();
  hold.screen.duel_finished = true;
  ServerLink::EndLoop();
  app.ExitIfDone();
}

// The replay comes just before whatever ends the duel, and is offered as that arrives, so that a room that vanishes
// after sending it says so before the offer. Only the link's thread touches it.
std::unique_ptr<ReplayFile> held_replay;

void OnReplayFile(ScreenHold& hold, ByteSpan payload) {
  if (!ParseRecord<ReplayFileHead>(payload) || moments.ended || duels_ended == kMostDuelsOfAConnection) return;
  moments.ended = true;
  ++duels_ended;
  hold.app.controls.phase_bar->setVisible(false);
  hold.app.controls.field_hint_text->setVisible(false);  // nobody is waited for any more
  HideConcedeButton(hold);
  hold.app.HideChainButtons();
  auto replay = std::make_unique<ReplayFile>();
  if (replay->LoadReceived(payload)) {
    held_replay = std::move(replay);
    return;
  }
  // In place of the offer, which waits for the player however far the screen has fallen behind.
  const PlayedInFull in_full;
  hold.ShowNotice(SystemText(kTextReplayCut));
}

void OnTimeLeft(ScreenHold& hold, const TimeLeftMsg& packet) {
  if (packet.player >= PLAYER_NONE) return;
  const int side = hold.app.ViewSideOf(packet.player);
  if (side == kLocalSide) SendToServer(UP_TIMER_ACK);
  hold.screen.timer_side = static_cast<uint8_t>(side);
  hold.screen.seconds_left[side] = packet.seconds;
}

// The senders for whom the chat line being played sounds, if not only for its own, or the seats for whose taking a
// seat taken sounds. Only the link's thread touches it.
std::optional<uint8_t> voices_of_line;
// How many times in a row the seat's state being played comes, which it takes at once.
size_t times_of_seat_state = 1;

// A player's line sounds unless it is the player's own. A line that stands for others sounds once if any of them
// would.
bool Sounds(const ClientApp& app, int sender) {
  const int slot = sender == kChatSystem ? sender : app.MapPlayerSlot(sender);
  return !(slot & kOwnSlotBit);
}

void OnChatLine(ScreenHold& hold, const ChatLineMsg& packet) {
  ClientApp& app = hold.app;
  const int sender = packet.sender;
  const ChatMute mute = ChatMuteOf(sender);
  if (mute == ChatMute::kNone) return app.PushChatLine(packet.text, sender);
  if (mute == ChatMute::kWatchers) {
    if (!app.options.opt_mute_spectators_check->isChecked()) app.PushChatLine(packet.text, kChatAnonymous);
    return;
  }
  if (app.options.opt_mute_opponent_check->isChecked()) return;
  const int slot = sender == kChatSystem ? sender : app.MapPlayerSlot(sender);
  const uint8_t voices = voices_of_line.value_or(ChatVoiceOf(sender));
  bool sounds = false;
  for (int voice = 0; voice <= kChatSystem; ++voice) {
    if (voices & ChatVoiceOf(voice)) sounds = sounds || Sounds(app, voice);
  }
  app.PushChatLine(packet.text, slot & ~kOwnSlotBit, sounds);
}

void OnSeatTakenHere(ScreenHold& hold, const SeatTakenMsg& packet) {
  OnSeatTaken(hold, packet, voices_of_line.value_or(1) != 0);
}

void OnSeatStateHere(ScreenHold& hold, const SeatStateMsg& packet) { OnSeatState(hold, packet, times_of_seat_state); }

// The clock stops a duel once, and only a duel on screen: the room window has no receiver that closes the notice.
// The duel screen goes soon after with the duel log, so the notice waits for the player however far the screen has
// fallen behind.
void OnDuelStopped(ScreenHold& hold, ByteSpan payload) {
  if (!hold.screen.duel_running || std::exchange(moments.stopped, true)) return;
  const PlayedInFull in_full;
  const ByteSpan script = payload.first(std::min(payload.size(), kMaxStopScriptLength));
  const std::wstring name = Utf8ToWide(std::string(script.begin(), script.end()));
  hold.ShowNotice(hold.WrapForDialog(FormatWide(SystemText(kTextDuelStopped), name)));
}

// Before the room's duel begins and while the players change their side decks, a duel message has no field to play on,
// and a prompt would open over the room window.
bool IsDuelOnScreen() { return ScreenHold().screen.duel_running; }

// Hands a handler its packet's record, unless the payload is no such record.
template <typename Record>
void Deliver(void (*handler)(ScreenHold&, const Record&), ScreenHold& hold, ByteSpan payload) {
  if (const auto record = ParseRecord<Record>(payload)) handler(hold, *record);
}

template <auto Handler>
void WithRecord(ScreenHold& hold, ByteSpan payload) {
  Deliver(Handler, hold, payload);
}

template <auto Handler>
void WithoutPayload(ScreenHold& hold, ByteSpan) {
  Handler(hold);
}

struct PacketHandler {
  uint8_t type;
  void (*handle)(ScreenHold& hold, ByteSpan payload);
};

constexpr PacketHandler kHandlers[] = {
    {DOWN_REFUSED, WithRecord<OnRefused>},
    {DOWN_ASK_HAND_SIGN, WithoutPayload<OnAskHandSign>},
    {DOWN_ASK_TURN_ORDER, WithoutPayload<OnAskTurnOrder>},
    {DOWN_HAND_SIGNS, WithRecord<OnHandSigns>},
    {DOWN_SIDE_DECKING, WithoutPayload<OnSideDecking>},
    {DOWN_WAIT_OPPONENT, WithoutPayload<OnWaitOpponent>},
    {DOWN_DECK_COUNTS, WithRecord<OnDeckCounts>},
    {DOWN_ROOM_RULES, WithRecord<OnRoomRules>},
    {DOWN_YOUR_SEAT, WithRecord<OnYourSeat>},
    {DOWN_DUEL_BEGIN, WithoutPayload<OnDuelBegin>},
    {DOWN_DUEL_OVER, WithoutPayload<OnDuelOver>},
    {DOWN_REPLAY_FILE, OnReplayFile},
    {DOWN_TIME_LEFT, WithRecord<OnTimeLeft>},
    {DOWN_CHAT_LINE, WithRecord<OnChatLine>},
    {DOWN_DUEL_STOPPED, OnDuelStopped},
    {DOWN_SEAT_TAKEN, WithRecord<OnSeatTakenHere>},
    {DOWN_SEAT_STATE, WithRecord<OnSeatStateHere>},
    {DOWN_WATCHER_COUNT, WithRecord<OnWatcherCount>},
};

}  // namespace

ChatMute ChatMuteOf(int sender) {
  if (sender >= kChatFirstColoured && sender <= kChatLastColoured) return ChatMute::kNone;
  return sender >= kMaxSeats && sender != kChatSystem ? ChatMute::kWatchers : ChatMute::kPlayers;
}

uint8_t ChatVoiceOf(int sender) {
  if (ChatMuteOf(sender) != ChatMute::kPlayers) return 0;
  return static_cast<uint8_t>(1 << (sender == kChatSystem ? kMaxSeats : sender));
}

void ServerLink::OfferHeldReplay(ScreenHold& hold) {
  const std::unique_ptr<ReplayFile> replay = std::move(held_replay);
  if (!replay) return;
  const auto name = AskForReplayName(hold, replay->head().RecordedAt());
  // The host's own server has kept the last replay already.
  if (!name && ServerLink::link_is_host) return;
  if (!replay->SaveAs(name ? *name : kLastReplayName) && name) hold.ShowNotice(SystemText(kTextSaveFailed));
}

void ServerLink::ForgetLastDuel() {
  held_replay.reset();
  moments = {};
  duels_ended = 0;
}

bool ServerLink::Plays(uint8_t packet_type) {
  return packet_type == DOWN_DUEL_MSG ||
         std::ranges::find(kHandlers, packet_type, &PacketHandler::type) != std::end(kHandlers);
}

void ServerLink::HandlePacket(std::span<const uint8_t> packet, std::optional<uint8_t> voices, size_t times) {
  if (packet.empty()) return;
  voices_of_line = voices;
  if (held_replay && packet.front() != DOWN_REPLAY_FILE) {
    const PlayedInFull in_full;
    ScreenHold hold;
    OfferHeldReplay(hold);
  }
  const ByteSpan payload = packet.subspan(1);
  if (packet.front() == DOWN_DUEL_MSG) {
    moments.hand_game = false;
    if (IsDuelOnScreen()) AnalyzeDuelMessage(payload);
    return;
  }
  const auto* handler = std::ranges::find(kHandlers, packet.front(), &PacketHandler::type);
  if (handler == std::end(kHandlers)) return;
  ScreenHold hold;
  times_of_seat_state = times;
  const size_t plays = packet.front() == DOWN_SEAT_STATE ? 1 : times;
  for (size_t play = 0; play < plays; ++play) handler->handle(hold, payload);
}

}  // namespace vantor
