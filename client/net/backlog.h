// How far the screen may fall behind the duel messages that have arrived. A host may send any number of messages at
// once, and each of them shown with its animation could keep the player from the duel for hours. Once a run of messages
// with more waiting behind them has taken `kMostFramesBehind` frames, those that wait are played without animations,
// until the screen has caught up and shows the field as it stands. A single message that waits as long by itself, one
// wait for each of the cards it names, plays the rest of it without them.
#pragma once

#include <cstdint>
#include <optional>

namespace vantor {

class Backlog {
 public:
  // Five seconds at sixty frames a second, so that the player meets the duel as it stands within a few seconds of
  // however many messages. The longest run of messages between two replies of a real duel takes about nine seconds:
  // its last few seconds, and the opening of a tag duel with large hands, are shown without their animations.
  static constexpr int64_t kMostFramesBehind = 300;

  // Called before each message, with whether more wait behind it and the frames that messages have waited so far.
  // True when the message is to be played without animations.
  bool IsBehind(bool more_waiting, int64_t frames_waited) {
    if (!more_waiting) {
      behind_since_.reset();
      return false;
    }
    if (!behind_since_) behind_since_ = frames_waited;
    return frames_waited - *behind_since_ > kMostFramesBehind;
  }

 private:
  std::optional<int64_t> behind_since_;  // the frames waited when the messages began to pile up
};

}  // namespace vantor
