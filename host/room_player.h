// One connection of the room server, and the place that its player has in the room.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/connection.h"
#include "host/protocol.h"

namespace vantor {

// Values of `accepted_type` besides the UP_ types.
inline constexpr uint8_t kAcceptAny = 0;
inline constexpr uint8_t kAcceptNone = 255;

struct RoomPlayer {
  bool InRoom() const { return seat != SEAT_NONE; }
  bool IsDuelist() const { return seat < kMaxSeats; }
  bool Accepts(uint8_t type) const {
    return type == UP_CONCEDE || type == UP_CHAT_LINE || accepted_type == kAcceptAny ||
           (accepted_type != kAcceptNone && accepted_type == type);
  }

  std::wstring name;
  uint8_t seat = SEAT_NONE;
  uint8_t accepted_type = kAcceptAny;  // the one packet that the room waits for from this player
  bool may_host = false;               // whether its peer may create the room
  std::unique_ptr<Connection> connection;
};

}  // namespace vantor
