// The client's one connection to a room server. Its event loop runs on a thread of its own, which also handles every
// server packet and duel message.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "client/net/client_random.h"

namespace vantor {

class ServerLink {
 public:
  ServerLink() = delete;

  // Starts connecting to an IPv4 address in host byte order, to create a room there or to join one. False when a
  // connection exists already or cannot be started.
  static bool Connect(uint32_t address, uint16_t port, bool create);
  // Ends the connection if the client is in a room. When `exiting`, the network threads leave the GUI alone from then
  // on.
  static void Close(bool exiting);
  // One packet from the server, its type byte first.
  static void HandlePacket(std::span<const uint8_t> packet);

  static inline std::atomic<bool> link_exiting = false;
  // Guarded by `gui_mutex`.
  static inline uint8_t link_seat = 0;  // A duelist's seat, or SEAT_WATCHER.
  static inline bool link_is_host = false;
};

// Sends one packet, from any thread. Without a connection nothing is sent.
void SendToServer(uint8_t type, std::span<const uint8_t> payload = {});

}  // namespace vantor
