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
  // How RunDuel left a duel that has not come to its end, for the caller to tell once the screen may wait.
  struct Halt {
    std::optional<DuelStop> stop;  // The clock stopped the duel: a puzzle's own, or where a replay records it.
    // In a playback, this machine's clock fired where the recorded duel went on. The playback cannot follow it, and
    // must not show a stop that never happened.
    bool lost_pace = false;
  };

  // True from a successful Start until the thread has nothing more to do.
  bool IsRunning() const { return running_; }

 protected:
  // A playback `follows_recording`: only its file says where the clock stopped the duel.
  LocalDuel(DuelScreen& screen, bool follows_recording) : screen_(screen), follows_recording_(follows_recording) {}
  ~LocalDuel() = default;

  // Only while not running.
  void StartThread(std::function<void()> run);
  // Releases the thread from the screen's waits: the user is leaving or, with `exit`, the program is closing, and then
  // this waits for the thread's end.
  void ReleaseThread(bool exit);

  // Advances the duel and hands each batch to `play` until that answers false or the core has nothing left to do.
  // A batch may be empty. When the clock stops the duel, or it comes to the stop that `stops_` expects, or a playback
  // loses pace, that is logged and returned.
  Halt RunDuel(const std::function<bool(ByteSpan batch)>& play);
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
  Halt EndByClock(DuelStop stop);
  Halt LosePace();

  const bool follows_recording_;
  std::atomic<bool> running_ = false;
  std::thread thread_;
};

}  // namespace vantor
