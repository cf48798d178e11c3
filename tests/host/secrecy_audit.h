// Holds every duel message that a room sends against the core's true state, and notes each card code that reaches
// somebody who may not know it. It knows no message layouts: it looks for the duel's codes at every byte offset. The
// name of a card whose script the clock stopped is held against where that very card lies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/room_server.h"

namespace vantor {

class DuelCard;

// Read the results only after the server has stopped.
class SecrecyAudit {
 public:
  explicit SecrecyAudit(bool tag) : team_size_(tag ? 2 : 1) {}

  void Attach(RoomServerOptions& options);

  std::vector<std::string> leaks;
  size_t messages_checked = 0;
  size_t stops_told = 0;                       // to each seat and watcher
  std::vector<std::vector<ByteBuffer>> duels;  // all that the core wrote in each

 private:
  // Each a bit for every seat, and bit SEAT_WATCHER.
  struct Viewers {
    uint32_t always = 0;
    uint32_t when_choosing = 0;  // a player looks through its own deck to choose from it
    uint32_t when_placing = 0;   // whoever takes control of a monster is told what it chooses a zone for
  };
  using Knowledge = std::map<uint32_t, Viewers>;  // by code

  void OnBatch(DuelInstance& duel, ByteSpan batch);
  void OnSent(DuelInstance& duel, uint8_t seat, ByteSpan message);
  void OnStopTold(const DuelInstance& duel, uint8_t seat, std::string_view named);
  void BeginDuel(DuelInstance& duel);
  Knowledge Survey(DuelInstance& duel) const;
  Viewers ViewersOf(const DuelCard& card) const;

  const uint8_t team_size_;
  std::array<uint8_t, 2> holder_{};  // the seat whose hand and decks each duel player has now
  Knowledge before_batch_;
  Knowledge after_batch_;
};

}  // namespace vantor
