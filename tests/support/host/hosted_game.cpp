/*
 * Runs a room server and its network players in one process, and plays a game between them. The
 * constructor starts the server, then seats the players one after another, the first as host.
 * PlayUntil steps all the connected players in turn until its condition holds, and PlayToEnd
 * builds on it. RoomRecord hooks into the server's options beforehand to collect errors and duel
 * messages.
 */
#include "tests/support/host/hosted_game.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/message_length.h"

namespace vantor {
namespace {

// Spaces the players' seeds so that neighbouring games do not share them: outside tag mode, game
// seed 3 gives 15, 16 and 17, and game seed 4 starts at 20.
constexpr uint32_t kSeedsPerGame = 5;

RoomServerOptions Seeded(RoomServerOptions options, uint32_t seed) {
  options.seed_source = std::mt19937(seed);
  return options;
}

// Which refusal came, if one did: a full room says "not possible", a server without a place for the connection, or
// without descriptors to spare, "no place".
std::string WhyNoSeat(const NetPlayer& player, const std::wstring& name) {
  std::string why = "a player gets no seat: " + std::string(name.begin(), name.end());
  const std::vector<ByteBuffer> refusals = player.Payloads(DOWN_REFUSED);
  const auto refusal = refusals.empty() ? std::nullopt : ParseRecord<RefusedMsg>(refusals.back());
  if (!refusal) return why + (player.IsConnected() ? " hears nothing in time" : " is closed without a refusal");
  const std::array<const char*, 4> join_codes{"not possible", "wrong password", "no place", "kicked"};
  // A join refused with code 2 reads "no place"; a code of 4 or more, or another kind of refusal,
  // shows its number.
  const bool known = refusal->kind == REFUSE_JOIN && refusal->code < join_codes.size();
  return why + " is refused " + (known ? join_codes[refusal->code] : std::to_string(refusal->code));
}

}  // namespace

// The callbacks keep `this`, so the record must stay in place as long as the server may call them.
// They replace any that the options already had.
RoomServerOptions RoomRecord::Gather(RoomServerOptions options) {
  options.log = [this](const std::string& error) {
    const std::scoped_lock held(lock_);
    errors_.push_back(error);
  };
  options.on_batch = [this](DuelInstance*, ByteSpan batch) {
    for (const ByteSpan message : SplitBatch(batch)) messages_.emplace_back(message.begin(), message.end());
  };
  return options;
}

std::vector<std::string> RoomRecord::errors() const {
  const std::scoped_lock held(lock_);
  return errors_;
}

bool IsPromptPacket(const NetPacket& packet) { return packet.type == DOWN_DUEL_MSG && IsPrompt(packet.payload.at(0)); }

HostedGame::HostedGame(const RoomRules& rules, uint32_t seed, RoomServerOptions options, const Adjust& adjust,
                       const std::function<void(uint16_t port)>& before_players)
    : server_(Seeded(std::move(options), seed)) {
  if (!server_.Start(0)) throw std::runtime_error("the server does not start");
  if (before_players) before_players(port());
  const uint8_t seats = rules.room_mode == kRoomModeTag ? kMaxSeats : 2;
  // Runs one past `seats`, so outside tag mode three players come. Each is waited for before the
  // next connects, so the host's room is there when the others enter.
  for (uint8_t seat = 0; seat <= seats; ++seat) {
    NetPlayerSettings settings{.seed = seed * kSeedsPerGame + seat};
    // Comes after the default seed is set, so that a test can change that too.
    if (adjust) adjust(seat, settings);
    NetPlayer& player = players.emplace_back(port(), settings);
    const std::wstring name = L"P" + std::to_wstring(seat);
    if (seat == 0) {
      player.Host(name, {rules, L"room"});
    } else {
      player.Enter(name);
    }
    while (player.lobby_seat() == SEAT_NONE) {
      if (!player.Step()) throw std::runtime_error(WhyNoSeat(player, name));
    }
  }
}

void HostedGame::PlayUntil(const std::function<bool()>& done) {
  while (!done()) {
    bool progressed = false;
    std::vector<pollfd> sockets;
    for (NetPlayer& player : players) {
      if (!player.IsConnected()) continue;
      while (player.Step({})) progressed = true;
      // A connection that has just ended counts as progress, so `done` is asked again before any
      // wait. PlayToEnd may be finished by that very loss, and waiting instead could report a
      // stall.
      progressed |= !player.IsConnected();
      sockets.push_back({player.socket(), POLLIN, 0});
    }
    // Waits only when no player could move. With nobody connected the set is empty, so poll times
    // out and the game counts as stalled.
    if (!progressed && poll(sockets.data(), sockets.size(), kClientPatience.count()) <= 0) {
      throw std::runtime_error("the game has stalled");
    }
  }
}

void HostedGame::PlayToEnd() {
  PlayUntil([this] {
    // A player who has lost the connection counts as finished, since no end of the game can reach
    // them any more.
    return std::ranges::all_of(players, [](const NetPlayer& p) { return p.game_over() || !p.IsConnected(); });
  });
}

void HostedGame::Stop() {
  for (NetPlayer& player : players) player.Close();
  server_.Stop();
}

}  // namespace vantor
