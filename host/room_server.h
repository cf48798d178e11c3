// The host side of network play: takes connections, holds the one room, and answers searches on the local network.
// The server, its room and the room's duel all run in one event loop on the server's thread, so none of them locks.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/address_load.h"
#include "host/duel_setup.h"
#include "host/event_handles.h"
#include "host/protocol.h"
#include "host/replay_file.h"
#include "host/room_player.h"

namespace vantor {

class GameRoom;

// The descriptors that the room's connections leave free for the program's scripts, databases, pictures, logs and
// replays, which fail to open without one.
inline constexpr size_t kReservedDescriptors = 64;

// What the server takes from its owner. The functions are called on the server's thread.
struct RoomServerOptions {
  uint32_t listen_address = kAnyAddress;
  uint16_t lan_probe_port = kLanProbePort;  // 0 picks a free one
  uint16_t lan_answer_port = kLanAnswerPort;
  // Which peers may create the room. The hosting program's own client comes from this machine, and whoever is first
  // to create the room makes its rules and holds its host seat, so nobody from elsewhere may.
  std::function<bool(uint32_t peer_address)> may_host = IsLoopbackAddress;
  std::wstring replay_folder{kReplayFolder};

  LogSink log;  // the hosted duel's script errors; may be empty
  std::function<uint32_t()> seed_source = SeedFromRandomDevice;
  std::function<uint32_t()> clock = CurrentTime;
  std::chrono::milliseconds turn_clock_second{1000};

  // How long a connection that is being closed may take to accept its last packets.
  std::chrono::milliseconds drain_time{500};
  // A duelist who lets more than this pile up unread counts as lost: far more than a whole duel sends.
  size_t max_unsent_bytes = 8 << 20;
  // The same for everybody else, watchers and those who have not joined. All the connections together then queue at
  // most max_connections times this, and a duelist's more for each seat.
  size_t max_watcher_unsent_bytes = 256 << 10;
  // A peer that takes nothing of what waits for it for this long counts as lost; so does one that leaves a frame
  // unfinished for frame_time.
  std::chrono::milliseconds stall_time{30000};
  std::chrono::milliseconds frame_time{10000};

  // A connection that has not entered the room this long after it was made is closed.
  std::chrono::milliseconds join_time{5000};
  // Until then, a newcomer cannot take its place. A real client asks to join 1 to 21 ms after it has connected, and its
  // request follows on the heels of the connection's last handshake, however far away it is. Every place is held
  // this long by a crowd that comes back faster than max_connections in this time, which then keeps newcomers out.
  std::chrono::milliseconds join_grace{50};
  // Connections in all, lowered to what the descriptor table leaves beside the program's own files, which keep
  // kReservedDescriptors, counted again at each connection. An address may hold any number of them while there is room;
  // once there is none, the address that costs the most gives way to a newcomer from one that costs less.
  size_t max_connections = 256;
  // How long a kicked player's address may not take a seat again.
  std::chrono::milliseconds kick_time{60000};

  // A seat's chat lines beyond a burst of this many are passed on one an interval; 0 passes them all. The watchers
  // share one such allowance, within which each address that chats has an even part of its own, and a seat keeps its
  // own when its player
  // changes: the room passes every line on to everybody, so a whole allowance for each watcher, or for each newcomer,
  // would let a crowd make the server write to every member as many lines as it has peers, or as fast as it can come
  // back, and a duelist's link could not keep up.
  int chat_burst = 8;
  std::chrono::milliseconds chat_interval{500};
  // A player's moves in the lobby, to a seat, to the watchers, ready or not, beyond a burst of this many are taken one
  // an interval and ignored in between; 0 takes them all.
  int move_burst = 4;
  std::chrono::milliseconds move_interval{1000};
  // What everybody in the lobby is told of comings, goings and moves, beyond a burst of this many, goes out one telling
  // an interval, which gives the latest state of each seat that has changed and the count of watchers; 0 tells each at
  // once. A room's members then hear of a crowd of joiners, or of moves to and fro, at a steady rate.
  int lobby_news_burst = 16;
  std::chrono::milliseconds lobby_news_interval{250};

  // For an owner that audits the duel; either may be empty. The first sees each batch as the core wrote it, before it
  // is relayed. The second sees each duel message as it is sent to one seat or to SEAT_WATCHER; `duel` is null between
  // duels. Describing cards through the core's interface would disturb the query cache: read them directly.
  std::function<void(DuelInstance* duel, ByteSpan batch)> on_batch;
  std::function<void(DuelInstance* duel, uint8_t seat, ByteSpan message)> on_message_sent;
  // And what each seat or SEAT_WATCHER is told of a duel that the clock has stopped, while the duel still stands.
  std::function<void(DuelInstance* duel, uint8_t seat, std::string_view named)> on_stop_told;
};

class RoomServer {
 public:
  explicit RoomServer(RoomServerOptions options = {});
  ~RoomServer();

  // For the owner's thread.

  // Listens on `port`, or on a free one for 0. False when the server already runs or cannot listen.
  bool Start(uint16_t port);
  // Finishes the duel, closes every connection and waits for the thread's end. While a duel may be running, the caller
  // must hold no lock that the log sink takes.
  void Stop();
  // False again once the server has begun to end, which it does by itself when the host leaves.
  bool IsRunning() const { return running_; }
  uint16_t server_port() const { return server_port_; }
  // Where probes are answered; 0 while they are not.
  uint16_t lan_port() const { return lan_port_; }

  // For the room, on the server's thread.

  const RoomServerOptions& options() const { return options_; }
  // Watchers take no more than their share of the connections, so that there is always a place for somebody who has
  // yet to join, and with it for a player who comes to take a free seat.
  size_t max_watchers() const;
  // What the peer's address costs the server now; the host's own connection is not counted.
  double AddressCost(uint32_t peer_address, AddressLoad::Clock::time_point now) const {
    return load_.Cost(peer_address, now);
  }
  // The same but for the connection that came from there at `arrived`: what the address cost before it came.
  double AddressCostBesides(uint32_t peer_address, AddressLoad::Clock::time_point arrived,
                            AddressLoad::Clock::time_point now) const {
    return load_.CostBesides(peer_address, arrived, now);
  }
  // The connections that come from there, the host's own aside.
  size_t AddressHeld(uint32_t peer_address) const { return load_.Held(peer_address); }
  // A connection that is sent away to make a place for a newcomer did not choose to go: its address neither holds it
  // from now on, while its refusal is still on its way, nor counts its going as a knock.
  void SendAwayForNewcomer(RoomPlayer& member);
  event_base* loop() const { return event_base_.get(); }
  // No more connections and no more LAN answers.
  void StopAccepting();
  // Closes the connection once what was sent on it has left. The player stays valid until the loop's next turn.
  void DropPlayer(RoomPlayer& player);
  // Finishes the duel and drops everybody; the loop ends when the last connection has closed.
  void Shutdown();

 private:
  void RunLoop();
  void OnAccept(int socket, uint32_t peer_address);
  // The code of the join refusal that the peer is sent, or nothing when it may come in.
  std::optional<uint32_t> RefusalAtTheDoor(uint32_t peer_address);
  bool MakeRoom(uint32_t newcomer_address);
  RoomPlayer* CostliestWaiting(uint32_t newcomer_address);
  using Players = std::vector<std::unique_ptr<RoomPlayer>>;
  Players::iterator Forget(Players::iterator player);
  static void TurnAway(Socket socket, uint32_t code);
  void OnAcceptFailed();
  void ResumeAccepting();
  void OnConnectionLost(RoomPlayer& player);
  void ForgetClosedPlayers();
  void ForgetClosed();

  void HandlePacket(RoomPlayer& sender, const NetPacket& packet);
  void HandleMemberPacket(RoomPlayer& sender, const NetPacket& packet);
  void HandleLobbyPacket(RoomPlayer& sender, const NetPacket& packet);
  bool TakeAllowance(RoomPlayer& sender);
  bool TakeWatcherAllowance(uint32_t peer_address, Allowance::Clock::time_point now);
  void CreateRoom(RoomPlayer& creator, HostRoomMsg request);

  bool StartLanAnswer();
  void StopLanAnswer();
  void OnLanProbe();

  const RoomServerOptions options_;
  std::atomic<bool> running_ = false;
  std::atomic<uint16_t> lan_port_ = 0;
  uint16_t server_port_ = 0;
  std::thread thread_;

  // These two outlive the thread, so that Stop can wake it without racing with its end.
  EventBaseHandle event_base_;
  std::optional<LoopEvent> stop_event_;

  std::optional<LoopEvent> cleanup_event_;
  ListenerHandle listener_;
  bool accepting_ = false;  // until the duel begins
  std::optional<LoopEvent> resume_accepting_event_;
  std::optional<LoopEvent> next_turn_event_;
  int accepted_in_turn_ = 0;
  Socket lan_socket_;
  std::optional<LoopEvent> lan_answer_event_;
  size_t max_connections_ = 0;
  AddressLoad load_;
  size_t freed_since_trim_ = 0;  // bytes that closed connections held
  std::array<Allowance, kMaxSeats> seats_chat_;
  Allowance watchers_chat_;
  // A watcher's own part, kept by its address: a peer's other connections, and one that comes back, share it.
  std::unordered_map<uint32_t, Allowance> watcher_chat_by_address_;
  Players players_;  // in the order they came
  const RoomPlayer* host_ = nullptr;
  std::unique_ptr<GameRoom> current_room_;
};

}  // namespace vantor
