// One connection of the room server, and the place that its player has in the room.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/connection.h"
#include "host/event_handles.h"
#include "host/protocol.h"

namespace vantor {

// Values of `accepted_type` besides the UP_ types.
inline constexpr uint8_t kAcceptAny = 0;
inline constexpr uint8_t kAcceptNone = 255;

// What one seat, one peer or the room may do that everybody is told of, such as chat lines and moves between the seats
// and the watchers: a burst at once, then one for each interval that passes. Without this one peer could make the
// server write its flood to all the others. A burst is at least one.
class Allowance {
 public:
  using Clock = std::chrono::steady_clock;

  bool Allows(Clock::time_point now, int burst, std::chrono::milliseconds interval) const {
    return interval.count() <= 0 || now >= AllowsFrom(burst, interval);
  }
  // Once the burst has been spent, the next is allowed a whole interval after the last.
  Clock::time_point AllowsFrom(int burst, std::chrono::milliseconds interval) const {
    return next_ - interval * (std::max(burst, 1) - 1);
  }
  bool Take(Clock::time_point now, int burst, std::chrono::milliseconds interval) {
    if (!Allows(now, burst, interval)) return false;
    if (interval.count() > 0) next_ = std::max(next_, now) + interval;
    return true;
  }
  // Once whole again it says nothing that a new allowance would not.
  bool IsWhole(Clock::time_point now) const { return next_ <= now; }

 private:
  Clock::time_point next_{};  // once the allowance is whole again
};

struct RoomPlayer {
  using Clock = std::chrono::steady_clock;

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
  uint32_t peer_address = kAnyAddress;
  Clock::time_point arrived;
  Clock::time_point joined;  // when it entered the room, from which on its name stays as it was
  bool entered = false;      // once it has joined the room, it is no longer counted among those that wait at the door
  Allowance moves;           // in the lobby
  bool told_held_back = false;  // since its last line that was passed on
  bool sent_away = false;       // to make a place for a newcomer, and no longer weighed with its address
  std::optional<Clock::time_point> asked_for_kept_seat;  // first, as a watcher, while the host kept the seat
  std::optional<LoopEvent> join_deadline;
  std::unique_ptr<Connection> connection;
};

}  // namespace vantor
