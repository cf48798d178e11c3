// A room for two duelists: a single duel, or a match of up to three with side decking between them.
#pragma once

#include <array>
#include <cstdint>

#include "host/rooms/game_room.h"

namespace vantor {

class TwoPlayerRoom final : public GameRoom {
 public:
  TwoPlayerRoom(RoomServer& server, const HostRoomMsg& settings) : GameRoom(server, settings, 1) {}

  void Concede(const RoomPlayer& player) override;

 private:
  void AnnounceDeparture(const RoomPlayer& leaver) override;
  void TakeSideDeck(RoomPlayer& player, const SubmitDeckMsg& deck) override;
  void ContinueAfterDuel(uint8_t winner) override;
  Audience TimeoutAudience() const override { return kEveryone; }
  void RelayNewTurn(ByteSpan message) override;
  void RelayMatchWin(ByteSpan message) override;
  void SendCardUpdate(PackedLocation place, ByteSpan message) override;

  bool match_mode() const { return rules_.room_mode == kRoomModeMatch; }
  void RecordResult(uint8_t winner);
  bool IsMatchOver() const;
  void ContinueMatch();

  int duel_count_ = 0;
  std::array<int, 2> wins_{};     // by the duelists' seats in the lobby
  uint32_t match_kill_code_ = 0;  // the card that has won the whole match
};

}  // namespace vantor
