// The client's one connection to a room server. Its event loop runs on a thread of its own, which also handles every
// server packet and duel message.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "client/net/client_random.h"

namespace vantor {

class ScreenHold;

class ServerLink {
 public:
  ServerLink() = delete;

  // Starts connecting to an IPv4 address in host byte order, to create a room there or to join one. False when a
  // connection exists already or cannot be started.
  static bool Connect(uint32_t address, uint16_t port, bool create);
  // Ends the connection if the client is in a room, without waiting for the thread. The packet being handled is dropped
  // where it stands: a caller that holds `gui_mutex` has the screen to itself from then on.
  static void Close(bool exiting);
  // For the end of the program: ends a connection in any state and joins the thread. Called without `gui_mutex`.
  static void Shutdown();
  // True from Connect until the thread has let go of the connection.
  static bool IsActive();
  // One packet from the server, its type byte first. Called without `gui_mutex`. A chat line sounds for the senders of
  // `voices` (ChatVoiceOf), by default its own: the newest line of a run sounds once for the older lines too. A seat
  // taken sounds unless `voices` is 0, for a newer one that sounds in its place. The packet is played `times` times in
  // a row, and a move to the watchers counts them on all at once.
  static void HandlePacket(std::span<const uint8_t> packet, std::optional<uint8_t> voices = std::nullopt,
                           size_t times = 1);
  // Whether HandlePacket plays packets of this type in any way.
  static bool Plays(uint8_t packet_type);
  // The replay of a duel that has just ended is offered with the next packet, or here when the connection is lost.
  static void OfferHeldReplay(ScreenHold& hold);
  // A new connection begins with nothing of the last one's duel.
  static void ForgetLastDuel();

  // For the packet handlers. Without a connection they do nothing.
  static void MarkInRoom();
  static void EndLoop();
  // Whether the caller is the link's own thread, and the connection has been told to end.
  static bool IsEndingOnThisThread();
  // Whether the player has shown a sign in the hand game since the last call.
  static bool TakeGivenHandSign();

  // Guarded by `gui_mutex`.
  static inline uint8_t link_seat = 0;  // A duelist's seat, or SEAT_WATCHER.
  static inline bool link_is_host = false;
};

// Which of the player's mutes hides the chat lines of a sender: none, the one of watchers, or the one of players.
enum class ChatMute : uint8_t { kNone, kWatchers, kPlayers };
ChatMute ChatMuteOf(int sender);
// The senders whose lines may sound, those that the mute of players hides, each as a bit of its own; 0 for any other.
uint8_t ChatVoiceOf(int sender);

// Sends one packet, from any thread. Without a connection nothing is sent.
void SendToServer(uint8_t type, std::span<const uint8_t> payload = {});

}  // namespace vantor
