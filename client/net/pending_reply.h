// The answer to the duel's current prompt, and the one place that keeps a prompt from being answered twice.
// Everything here but the side-swap request is called with `gui_mutex` held.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vantor {

// A prompt is opened, takes the first answer it is given, and hands that answer out once.
class PendingReply {
 public:
  static constexpr size_t kCapacity = 128;

  void Open() {
    answer_.reset();
    open_ = true;
  }
  void Abandon() { *this = {}; }
  bool is_open() const { return open_; }

  void Set(std::span<const uint8_t> bytes) {
    if (std::exchange(open_, false)) answer_.emplace(bytes.begin(), bytes.begin() + std::min(bytes.size(), kCapacity));
  }
  std::optional<std::vector<uint8_t>> Take() { return std::exchange(answer_, std::nullopt); }

 private:
  bool open_ = false;
  std::optional<std::vector<uint8_t>> answer_;
};

// The reply that cancels a selection or passes a chain.
inline constexpr int32_t kReplyCancel = -1;

// The analyser abandons the prompt when any message arrives, and opens one when its lists are ready: also one that it
// answers itself.
void OpenPrompt();
void AbandonPrompt();
// True from OpenPrompt until the answer is set. Outside that time the two setters do nothing.
bool IsPromptOpen();
void SetPendingReplyInt(int32_t value);
void SetPendingReplyBytes(std::span<const uint8_t> bytes);
// Clears what the prompt left on screen and delivers its answer. Does nothing when no answer is waiting.
void SendPendingReply();

// Replies go to the running puzzle or to the room, unless a sink is set. An empty sink restores that.
using ReplySink = std::function<void(std::span<const uint8_t>)>;
void SetReplySink(ReplySink sink);

// A watcher's wish to see the field from the other side is carried out by the analyser, between two messages.
void RequestSideSwap();
bool TakeSideSwapRequest();

}  // namespace vantor
