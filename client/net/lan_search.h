// Finds the rooms hosted on the local network and lists them in the LAN window. A search runs on a thread of its own
// for a fixed time, in which every room on the network has answered: anyone on the network may send datagrams, so
// neither their coming nor their number may keep it going.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/event_handles.h"
#include "host/protocol.h"

namespace vantor {

struct LanSearchOptions {
  Endpoint destination = {kBroadcastAddress, kLanProbePort};
  uint16_t answer_port = kLanAnswerPort;
  uint16_t source_port = kLanSourcePort;
  std::chrono::milliseconds search_time = std::chrono::seconds(3);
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

  // A network holds a handful of rooms. Answers past this many end the search.
  static constexpr size_t kMostRooms = 100;
  // A machine hosts one room, or a few run side by side; what else it answers is left out.
  static constexpr ptrdiff_t kMostRoomsPerAddress = 4;

  static inline LanSearchOptions options;
  // One for each line of the list, with the address that it came from.
  static inline std::vector<LanRoomAnswer> lan_rooms;
};

}  // namespace vantor
