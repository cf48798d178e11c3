// The random player as a client of a room. It readies its deck, begins the game if it hosts, plays the hand game,
// answers every prompt, and trades a card with its side deck between the duels of a match. In a full room it watches.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "tests/support/duel/random_player.h"
#include "tests/support/duel/starter_set.h"
#include "tests/support/host/test_client.h"

namespace vantor {

struct NetPlayerSettings {
  uint32_t seed = 1;
  std::optional<StarterDeck> deck;  // else the seed picks a starter deck
  std::optional<uint8_t> hand_sign;
  std::optional<bool> moves_first;
};

SubmitDeckMsg Submission(const StarterDeck& deck);

// Call Host or Enter first.
class NetPlayer : public TestClient {
 public:
  NetPlayer(uint16_t port, NetPlayerSettings settings);

  // Takes one packet and answers it, unless `holds` says otherwise. False when none came.
  bool Step(std::chrono::milliseconds patience = kClientPatience);
  // False when the connection ends, or stays silent, before the game is over.
  bool PlayToEnd(std::chrono::milliseconds patience = kClientPatience);
  // Answers the packet that was held back.
  void Resume();

  uint8_t lobby_seat() const { return lobby_seat_; }
  const StarterDeck& deck() const { return deck_; }
  bool game_over() const { return game_over_; }

  // Of the packets received so far.
  std::vector<ByteBuffer> Payloads(uint8_t type) const;
  std::vector<ByteBuffer> Messages(uint8_t message_type) const;

  std::vector<NetPacket> received;
  // A packet for which this is true is kept in `held`, unanswered.
  std::function<bool(const NetPacket&)> holds;
  std::optional<NetPacket> held;

 private:
  void React(const NetPacket& packet);
  void TakeSeat(const YourSeatMsg& seat);
  void NoteSeatState(const SeatStateMsg& state);
  void SideDeck();
  void OnDuelMessage(const ByteBuffer& message);

  const NetPlayerSettings settings_;
  std::mt19937 random_;
  RandomPlayer player_;
  StarterDeck deck_;

  RoomRules rules_;
  uint8_t lobby_seat_ = SEAT_NONE;
  bool is_host_ = false;
  std::set<uint8_t> ready_seats_;
  std::optional<Prompt> prompt_;
  bool game_over_ = false;
};

}  // namespace vantor
