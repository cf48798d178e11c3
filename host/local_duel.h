// What playback and puzzles have in common: a duel run on a thread of its own, whose messages go straight to the
// screen. Nothing is hidden from a local user, so the cards' values are simply reloaded from the core as they change.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <thread>

#include "common/byte_reader.h"
#include "core/objects/core_api.h"
#include "host/duel_screen.h"
#include "host/duel_stop.h"

namespace vantor {

class LocalDuel {
 public:
  // True from a successful Start until the thread has nothing more to do.
  bool IsRunning() const { return running_; }

 protected:
  explicit LocalDuel(DuelScreen& screen) : screen_(screen) {}
  ~LocalDuel() = default;

  // Only while not running.
  void StartThread(std::function<void()> run);
  // Releases the thread from the screen's waits: the user is leaving or, with `exit`, the program is closing, and then
  // this waits for the thread's end.
  void ReleaseThread(bool exit);

  // Advances the duel and hands each batch to `play` until that answers false or the core has nothing left to do.
  // A batch may be empty. When the clock stops the duel, or it comes to the stop that `stops_` expects, the stop is
  // logged and returned, for the caller to tell once the screen may wait.
  std::optional<DuelStop> RunDuel(const std::function<bool(ByteSpan batch)>& play);
  // Shows a message that needs no reply, then reloads the cards that it may have changed.
  void ShowMessage(ByteSpan message);
  void ReloadForPrompt(uint8_t type);
  void ReloadZone(uint8_t player, uint8_t location, uint32_t query_mask);
  void ReloadPiles(uint8_t location);

  DuelScreen& screen_;
  DuelHandle duel_;
  ClockStops stops_;  // of `duel_`

 private:
  void ReloadZones(std::initializer_list<uint8_t> locations, uint32_t query_mask);
  void ReloadVisibleZones();
  void ReloadAllZones();
  void ReloadCard(PackedLocation place);
  DuelStop EndByClock(DuelStop stop);

  std::atomic<bool> running_ = false;
  std::thread thread_;
};

}  // namespace vantor
