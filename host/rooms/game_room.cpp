/*
 * Sets up the room's seats and timers and delivers its packets to the right members. Seats and
 * teams become bits of an Audience, which ForEachReceiver turns back into the players and watchers
 * present. Send frames a payload once and hands the same bytes to each of them; duel messages pass
 * through SendMessage, so that the owner's audit sees them first. A seat points to its player and
 * the player holds the seat's number, and both must change together.
 */
#include "host/rooms/game_room.h"

#include <algorithm>

#include "core/constants/cards.h"
#include "host/room_server.h"
#include "host/rooms/hidden_cards.h"

namespace vantor {

GameRoom::GameRoom(RoomServer& server, const HostRoomMsg& settings, uint8_t team_size)
    : rules_(settings.rules),
      seats_(2 * team_size),
      server_(server),
      room_name_(settings.room_name),
      password_(settings.password),
      team_size_(team_size),
      news_timer_(server.loop(), [this](short) { OnNewsTimer(); }),
      ready_timer_(server.loop(), [this](short) { OnReadyTimer(); }),
      replay_(server.options().replay_folder),
      turn_timer_(server.loop(), LoopEvent::kNoSocket, EV_PERSIST, [this](short) { OnTurnTimer(); }) {}

// Joins the team's first and last seats, which covers a team of one, where both are the same bit,
// or of two. Any number from PLAYER_NONE up gives nobody.
Audience GameRoom::Team(uint8_t player) const {
  if (player >= PLAYER_NONE) return kNobody;
  const uint8_t first = FirstSeatOf(player);
  return AudienceOf(first) | AudienceOf(first + team_size_ - 1);
}

Audience GameRoom::ActiveDuelist(uint8_t player) const {
  return player < PLAYER_NONE ? AudienceOf(active_seat_[player]) : kNobody;
}

// Searches in a circle, passing over kept seats: from 3 in a room of four it tries 3, 0, 1, 2.
uint8_t GameRoom::FreeSeatFrom(uint8_t first) const {
  for (size_t step = 0; step < seats_.size(); ++step) {
    const uint8_t seat = (first + step) % seats_.size();
    if (!seats_[seat].player && !kept_seats_.test(seat)) return seat;
  }
  return SEAT_NONE;
}

bool GameRoom::AllReady() const { return std::ranges::all_of(seats_, &Seat::ready); }

void GameRoom::ExchangeTeams() {
  // Seats A B C D become C D A B with teams of two, so partners keep their order. Whole seats
  // move, decks included, and each player's own number is then corrected, which needs every seat
  // taken.
  std::ranges::rotate(seats_, seats_.begin() + team_size_);
  for (uint8_t seat = 0; seat < seats_.size(); ++seat) seats_[seat].player->seat = seat;
  teams_exchanged_ = !teams_exchanged_;
}

// Empty seats are skipped, and bits for seats that the room lacks, as a complement may carry, have
// no effect.
template <typename Visit>
void GameRoom::ForEachReceiver(Audience audience, Visit visit) {
  for (uint8_t seat = 0; seat < seats_.size(); ++seat) {
    if (seats_[seat].player && (audience & AudienceOf(seat))) visit(*seats_[seat].player);
  }
  if (!(audience & kWatchers)) return;
  for (RoomPlayer* watcher : watchers_) visit(*watcher);
}

void GameRoom::Send(Audience audience, uint8_t type, ByteSpan payload) {
  const ByteBuffer frame = BuildFrame(type, payload);
  ForEachReceiver(audience, [&](RoomPlayer& player) { player.connection->Send(frame); });
}

void GameRoom::SendToRoomPlayer(RoomPlayer& player, uint8_t type, ByteSpan payload) {
  player.connection->Send(BuildFrame(type, payload));
}

void GameRoom::Refuse(RoomPlayer& player, uint8_t kind, uint32_t code) {
  SendToRoomPlayer(player, DOWN_REFUSED, RecordBytes(RefusedMsg{kind, code}));
}

void GameRoom::SendSeatState(Audience audience, uint8_t seat, uint8_t change) {
  Send(audience, DOWN_SEAT_STATE, SeatState(seat, change));
}

void GameRoom::SendYourSeat(RoomPlayer& player) {
  SendToRoomPlayer(player, DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{&player == host_, player.seat}));
}

void GameRoom::SendMessage(Audience audience, ByteSpan message) {
  if (const auto& audit = server_.options().on_message_sent) {
    // The audit runs once for each receiver, so three watchers mean three calls with the same
    // message.
    ForEachReceiver(audience, [&](const RoomPlayer& player) { audit(duel_.get(), player.seat, message); });
  }
  Send(audience, DOWN_DUEL_MSG, message);
}

void GameRoom::SendStop(Audience audience, std::string_view named) {
  if (const auto& audit = server_.options().on_stop_told) {
    ForEachReceiver(audience, [&](const RoomPlayer& player) { audit(duel_.get(), player.seat, named); });
  }
  Send(audience, DOWN_DUEL_STOPPED, {reinterpret_cast<const uint8_t*>(named.data()), named.size()});
}

// Everybody outside `insiders`, watchers included, gets the public copy. When `insiders` is
// kNobody, nobody sees the full message.
void GameRoom::SendPrivately(Audience insiders, ByteSpan message) {
  SendMessage(insiders, message);
  SendMessage(~insiders, PublicCopy(message));
}

void GameRoom::SendWin(Audience audience, uint8_t winner, uint8_t reason) {
  SendMessage(audience, std::array{DMSG_WIN, winner, reason});
}

}  // namespace vantor
