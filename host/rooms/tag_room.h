// A room for one duel between two teams of two. Partners share a field and take turns; each has a hand and decks of its
// own, which only the one whose turn it is gets to see.
#pragma once

#include <cstdint>

#include "host/rooms/game_room.h"

namespace vantor {

class TagRoom final : public GameRoom {
 public:
  TagRoom(RoomServer& server, const HostRoomMsg& settings) : GameRoom(server, settings, 2) {}

  // A duelist who is not ready moves on to the next free seat.
  void TakeDuelSeat(RoomPlayer& player) override;
  // Nobody may give up for a partner.
  void Concede(const RoomPlayer&) override {}

 private:
  void ContinueAfterDuel(uint8_t) override { EndGame(); }
  Audience TimeoutAudience() const override { return kDuelists; }
  void RelayNewTurn(ByteSpan message) override;
  void RelayPartnerSwap(ByteSpan message) override;
  void SendCardUpdate(PackedLocation place, ByteSpan message) override;

  uint32_t turns_seen_ = 0;
};

}  // namespace vantor
