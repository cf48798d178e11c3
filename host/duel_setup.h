// How a duel begins. Rooms, puzzles and playback all build their duel here from the same record, which is what makes a
// replay run exactly as the duel did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/objects/core_api.h"

namespace vantor {

struct DuelSetup {
  // Card codes in the order they enter the duel: the last one ends on top.
  struct Deck {
    std::vector<uint32_t> main_deck;
    std::vector<uint32_t> extra_deck;

    bool operator==(const Deck&) const = default;
  };

  std::vector<std::wstring> names;  // by seat: two, or four in a tag duel
  int32_t start_lp = 0;
  int32_t start_hand = 0;
  int32_t draw_per_turn = 0;
  uint32_t options = 0;  // for CoreStartDuel
  // Duel player 0's and 1's; in a tag duel each is followed by its partner's. A puzzle has none.
  std::vector<Deck> decks;
  std::string puzzle_path;

  const Deck& OpeningDeck(uint8_t player) const { return decks[player * decks.size() / 2]; }
  bool operator==(const DuelSetup&) const = default;
};

// The seat whose deck is `DuelSetup::decks[index]`. The second team of a tag duel opens with its last seat.
constexpr uint8_t SeatOfDeck(size_t index) { return static_cast<uint8_t>(index < 2 ? index : index ^ 1); }

// The sources of a recording's seed and start time (seconds since 1970).
uint32_t SeedFromRandomDevice();
uint32_t CurrentTime();

// Installs the core's callbacks and makes a duel with its players' values and cards in place, ready for a puzzle script
// or CoreStartDuel. The core's seed is the first output of an MT19937 seeded with `recorded_seed`. Where the system
// gives no room for the duel, the handle is empty and this thread's sink (see ScopedCoreLog) is told why.
DuelHandle CreateDuel(uint32_t recorded_seed, const DuelSetup& setup);

// A duel whose scripts could not all be read would not go as its cards say. The reader that CreateDuel installs logs
// each such script to this thread's sink; this answers the first one since the last call, if there was one.
std::optional<std::string> TakeUnreadScript();

// Shuffles decks with what that same generator yields after the core's seed.
class DeckShuffler {
 public:
  explicit DeckShuffler(uint32_t recorded_seed) : generator_(recorded_seed) { generator_.discard(1); }
  void Shuffle(std::span<uint32_t> cards);

 private:
  std::mt19937 generator_;
};

// Takes a duel's script errors and debug texts.
using LogSink = std::function<void(const std::string& text)>;

// The core has one log handler for the whole process, but calls it on the thread that runs the duel. While this object
// lives, the texts of its thread's duels go to `sink`.
class ScopedCoreLog {
 public:
  explicit ScopedCoreLog(LogSink sink);
  ~ScopedCoreLog();
  ScopedCoreLog(const ScopedCoreLog&) = delete;
  ScopedCoreLog& operator=(const ScopedCoreLog&) = delete;

 private:
  LogSink previous_;
};

}  // namespace vantor
