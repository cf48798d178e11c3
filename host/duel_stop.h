// A duel that the clock stopped. The instruction budget ends a runaway script at the same instruction on every machine,
// but the clock does not: when the clock had to end one, the duel could go on differently elsewhere, and no replay
// could follow it. So it ends there, in the room and in its replay alike, with a word to the players that names the
// card. Its replay records where, so that a replay ends at the same point with the same word, whether or not its own
// clock fires there. A playback's own clock never stops the duel: where it fires first, that machine could not keep up
// with the recorded duel, and the playback says so and ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/packed_location.h"
#include "core/constants/messages.h"

namespace vantor {

// Longer names are cut: the core names a card or a puzzle.
inline constexpr size_t kMaxStopScriptLength = 255;

struct DuelStop {
  // How many of the core's batches came after the last reply, or after the start, before the one that was stopped.
  uint32_t batches = 0;
  std::string script;  // the card or puzzle whose script ran too long
  // Where that card lay, when it is a card's: the players are told its name only as they may know the card. A replay
  // does not record it, since whoever plays one back sees every card.
  std::optional<PackedLocation> card_place;
  bool with_partner = false;  // the card waits with a tag partner, out of the field, whatever its place says
};

// The line that the log gets.
std::string StopLogLine(const DuelStop& stop);

// Follows the course of one duel from the words that CoreAdvance returns. The room and a replay count alike: a batch
// for each call of CoreAdvance, from each reply on.
class ClockStops {
 public:
  // In a replay: the room stopped the duel after the replies given so far.
  void Expect(DuelStop stop) { expected_ = std::move(stop); }
  // Before each CoreAdvance: the recorded stop, once the duel has come to it.
  std::optional<DuelStop> RecordedStopDue() const {
    return expected_ && expected_->batches == batches_ ? expected_ : std::nullopt;
  }
  // After each CoreAdvance, with the word it returned and what CoreGetStopReason gives: the stop, if its clock fired.
  template <typename Reason>
  std::optional<DuelStop> AfterAdvance(uint32_t run_word, Reason&& stop_reason) {
    if ((run_word & RUN_STOPPED) == 0) {
      ++batches_;
      return std::nullopt;
    }
    std::string script = stop_reason();
    script.resize(std::min(script.size(), kMaxStopScriptLength));
    return DuelStop{batches_, std::move(script)};
  }
  void CountReply() { batches_ = 0; }

 private:
  uint32_t batches_ = 0;
  std::optional<DuelStop> expected_;
};

}  // namespace vantor
