/*
 * Carries two duelists from the end of one duel to the next, or to the end of the game. EndDuel in
 * the base class finishes the duel and then calls ContinueAfterDuel, which records the result and
 * either ends the game or opens side decking. Once both side decks are accepted, the recorded
 * chooser is asked for the turn order. Results are kept by lobby seat, although winners arrive as
 * sides of the duel just played.
 */
#include "host/rooms/two_player_room.h"

#include <algorithm>

#include "content/deck_store.h"
#include "host/message_fields.h"

namespace vantor {
namespace {

constexpr int kWinsForMatch = 2;
constexpr int kMaxDuelsInMatch = 3;

}  // namespace

void TwoPlayerRoom::Concede(const RoomPlayer& player) {
  if (stage_ != STAGE_DUELING || !player.IsDuelist()) return;
  // Conceding loses only the current duel: EndDuel leads to ContinueAfterDuel, so a match may
  // still go on.
  const uint8_t winner = 1 - player.seat;
  SendWin(kEveryone, winner, WIN_CONCEDED);
  EndDuel(winner);
}

void TwoPlayerRoom::AnnounceDeparture(const RoomPlayer& leaver) {
  for (const Seat& seat : seats_) {
    // This packet is what closes a side-deck editor that is still open.
    if (stage_ == STAGE_SIDE_DECKING && !seat.ready) SendToRoomPlayer(*seat.player, DOWN_DUEL_BEGIN);
  }
  SendWin(kEveryone, 1 - leaver.seat, WIN_PLAYER_LEFT);
}

void TwoPlayerRoom::ContinueAfterDuel(uint8_t winner) {
  RecordResult(winner);
  if (IsMatchOver()) return EndGame();
  ContinueMatch();
}

// The loser chooses the next turn order; after a draw, the duelist who did not choose last time.
void TwoPlayerRoom::RecordResult(uint8_t winner) {
  ++duel_count_;
  // A draw uses up one of the match's duels but adds no win. It must return here, before `winner`
  // serves as an index.
  if (winner >= PLAYER_NONE) {
    turn_order_chooser_ = 1 - turn_order_chooser_;
    return;
  }
  // With teams exchanged, winner 0 is lobby seat 1: `wins_[1]` grows and seat 0 chooses next.
  const uint8_t lobby_seat = teams_exchanged_ ? 1 - winner : winner;
  ++wins_[lobby_seat];
  turn_order_chooser_ = 1 - lobby_seat;
}

bool TwoPlayerRoom::IsMatchOver() const {
  // One win and two draws also end a match, through the duel count.
  return !match_mode() || match_kill_code_ != 0 || std::ranges::max(wins_) == kWinsForMatch ||
         duel_count_ == kMaxDuelsInMatch;
}

void TwoPlayerRoom::ContinueMatch() {
  if (teams_exchanged_) ExchangeTeams();
  for (Seat& seat : seats_) {
    seat.ready = false;
    seat.player->accepted_type = UP_SUBMIT_DECK;
  }
  Send(kDuelists, DOWN_SIDE_DECKING);
  Send(kWatchers, DOWN_WAIT_OPPONENT);
  stage_ = STAGE_SIDE_DECKING;
}

void TwoPlayerRoom::TakeSideDeck(RoomPlayer& player, const SubmitDeckMsg& deck) {
  Seat& seat = seats_[player.seat];
  if (!DeckStore::IsSideSwapValid(seat.deck, deck.codes, deck.main_count, deck.side_count)) {
    return Refuse(player, REFUSE_SIDE, 0);
  }
  seat.ready = true;
  SendToRoomPlayer(player, DOWN_DUEL_BEGIN);
  if (AllReady()) AskTurnOrder(turn_order_chooser_);
}

void TwoPlayerRoom::RelayNewTurn(ByteSpan message) {
  // RefreshAfter has no case for a new turn, so the cards are described here, ahead of the
  // message.
  ResendFieldAndHands();
  SendMessage(kEveryone, message);
}

void TwoPlayerRoom::RelayMatchWin(ByteSpan message) {
  if (!match_mode()) return;
  match_kill_code_ = BodyOf(message).ReadU32();
  SendMessage(kEveryone, message);
}

void TwoPlayerRoom::SendCardUpdate(PackedLocation place, ByteSpan message) {
  SendPrivately(Team(place.controller), message);
}

}  // namespace vantor
