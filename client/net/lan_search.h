// Finds the rooms hosted on the local network and lists them in the LAN window. A search runs on a thread of its own
// until the answers have stopped coming.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "host/event_handles.h"
#include "host/protocol.h"

namespace vantor {

struct LanSearchOptions {
  Endpoint destination = {kBroadcastAddress, kLanProbePort};
  uint16_t answer_port = kLanAnswerPort;
  uint16_t source_port = kLanSourcePort;
  std::chrono::milliseconds quiet_time = std::chrono::seconds(3);  // without a datagram, which ends the search
};

// Everything but Shutdown is guarded by `gui_mutex`.
class LanSearch {
 public:
  LanSearch() = delete;

  // Empties the list and starts a search, unless one runs. A search that cannot start leaves the rescan button enabled.
  static void Probe();
  static bool IsSearching();
  // For the end of the program: ends a search and joins its thread. Called without `gui_mutex`.
  static void Shutdown();

  static inline LanSearchOptions options;
  // One for each line of the list, with the address that it came from.
  static inline std::vector<LanRoomAnswer> lan_rooms;
};

}  // namespace vantor
