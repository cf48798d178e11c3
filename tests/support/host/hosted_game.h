// A room on loopback with random players in it. They all run on the caller's thread, and the seed decides the game.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/room_server.h"
#include "tests/support/host/net_player.h"

namespace vantor {

// Whether a packet carries a prompt.
bool IsPromptPacket(const NetPacket& packet);

// What a room logs, and the duel messages that it relays, gathered from the server's thread.
class RoomRecord {
 public:
  // The options, with the room's log and its batches going here.
  RoomServerOptions Gather(RoomServerOptions options);
  std::vector<std::string> errors() const;
  // Once the server has stopped.
  const std::vector<ByteBuffer>& messages() const { return messages_; }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> errors_;
  std::vector<ByteBuffer> messages_;
};

// Needs a StarterGame.
class HostedGame {
 public:
  using Adjust = std::function<void(uint8_t seat, NetPlayerSettings&)>;

  // Fills the seats and adds a watcher; the game begins only with one of the Play functions. `before_players` is
  // called with the server's port before anybody connects.
  HostedGame(const RoomRules& rules, uint32_t seed, RoomServerOptions options = DefaultOptions(),
             const Adjust& adjust = {}, const std::function<void(uint16_t port)>& before_players = {});
  static RoomServerOptions DefaultOptions() { return LoopbackOptions("replay"); }

  // Each throws when everybody falls silent first.
  void PlayUntil(const std::function<bool()>& done);
  // Until everybody who is still connected has been told that the game is over.
  void PlayToEnd();

  NetPlayer& watcher() { return players.back(); }
  uint16_t port() const { return server_.server_port(); }
  // Closes all connections and ends the server, after which whatever its callbacks wrote may be read.
  void Stop();

 private:
  RoomServer server_;

 public:
  // By seat in the lobby, then the watcher. After the server, so that it need not wait for them when it ends.
  std::deque<NetPlayer> players;
};

}  // namespace vantor
