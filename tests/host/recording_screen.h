// A screen for playback and puzzles that only writes down what it is told. Read it while the local duel's thread has
// ended or stands paused.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/duel_screen.h"
#include "host/message_length.h"
#include "host/replay_player.h"
#include "tests/support/duel/duel_message.h"

namespace vantor {

// Polls the condition on the calling thread every 200 microseconds and gives up with false after
// 120 seconds, so a hang becomes a failed test. A condition that already holds returns without
// sleeping.
inline bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The duel's thread calls the overrides while the test's thread reads the fields. Only released is
// atomic, so it alone may be read while the duel runs. Flags such as closed are set but not reset
// here; a test that reuses a screen has to allow for that.
class RecordingScreen : public DuelScreen {
 public:
  // The message is stored before the hook runs, so a hook that pauses playback leaves it in the
  // record.
  void ShowMessage(ByteSpan message) override {
    messages.emplace_back(message.begin(), message.end());
    if (!fast_forward) animated.push_back(messages.back());
    field_history.push_back(messages.back());
    if (on_message) on_message(message);
  }
  void ApplyZoneQuery(uint8_t player, uint8_t location, ByteSpan records) override {
    // The entry is added empty and then filled in place: player, location, then the records as
    // they came.
    ByteWriter(field_history.emplace_back()).U8(player).U8(location).Bytes(records);
  }
  void ApplyCardQuery(uint8_t player, uint8_t location, uint8_t, ByteSpan record) override {
    // Kept like a zone query, without the card's place in the zone.
    ApplyZoneQuery(player, location, record);
  }
  void RelayoutAll() override {}
  void ShowNotice(std::wstring_view text) override {
    EXPECT_FALSE(fast_forward) << "a fast-forward holds the GUI lock, and must not wait";
    notices.emplace_back(text);
  }
  void AddNotice(std::wstring_view text) override { ShowNotice(text); }
  void NoteRecordedAnswer(uint8_t) override {}
  void BeginBatch(bool) override {}
  void AddScriptErrorLine(const std::string& text) override { script_errors.push_back(text); }
  void ReportStoppedDuel(std::string_view script) override {
    EXPECT_FALSE(fast_forward) << "a fast-forward holds the GUI lock, and must not wait";
    stopped_scripts.emplace_back(script);
  }
  // Both ways of ending a wait raise the same flag, which a prompt hook can wait on as a user's
  // dialog would.
  void WakeForLeaving() override { released = true; }
  void AbandonWaits() override { released = true; }

  void BeginPlayback(const DuelSetup& begun) override { setup = begun; }
  // Only the field history starts anew. messages and animated keep growing across a step back, so
  // they tell what was shown in all.
  void RestartPlayback(const DuelSetup&) override { field_history.clear(); }
  void SetupPiles(uint8_t player, size_t main_count, size_t extra_count) override {
    ByteWriter(field_history.emplace_back()).U8(player).U8(main_count).U8(extra_count);
  }
  // exchange returns the old value, so a second begin without an end between them fails the test,
  // as does an end without a begin.
  void BeginFastForward() override { EXPECT_FALSE(std::exchange(fast_forward, true)); }
  void EndFastForward() override { EXPECT_TRUE(std::exchange(fast_forward, false)); }
  void SwapSides() override { ++side_swaps; }
  void EndPlayback() override {
    EXPECT_FALSE(fast_forward);
    closed = true;
  }

  void BeginPuzzle(const DuelSetup& begun) override { setup = begun; }
  // Needs BeginPuzzle first, since setup is empty until then. The rival is the last of the names.
  void SetOpponentName(std::wstring_view name) override { setup->names.back() = name; }
  // The hook gets the type and the whole message, type byte included. It must be set before a
  // puzzle prompts, because calling an empty std::function throws.
  void ShowPrompt(ByteSpan message) override { on_prompt({message.front(), {message.begin(), message.end()}}); }
  std::optional<std::wstring> OfferReplay() override {
    replay_offered = true;
    return replay_name;
  }
  void ReportUnsavedReplay() override { save_failed = true; }
  void EndPuzzle() override { closed = true; }
  void ReportUnstartedPuzzle(std::wstring_view name) override { unstarted_puzzles.emplace_back(name); }

  std::function<void(ByteSpan)> on_message;
  std::function<void(const CoreMessage&)> on_prompt;
  // The answer to OfferReplay; left empty, it declines the offer.
  std::optional<std::wstring> replay_name;

  // Empty until playback or a puzzle begins, so it also tells whether either did.
  std::optional<DuelSetup> setup;
  std::vector<ByteBuffer> messages;
  std::vector<ByteBuffer> animated;       // those outside a fast-forward
  std::vector<ByteBuffer> field_history;  // all that has shaped the field since it was last emptied
  std::vector<std::wstring> notices;
  std::vector<std::string> stopped_scripts;  // by ReportStoppedDuel
  std::vector<std::string> script_errors;
  std::vector<std::wstring> unstarted_puzzles;  // by ReportUnstartedPuzzle
  std::atomic<bool> released = false;
  int side_swaps = 0;
  bool fast_forward = false;
  bool replay_offered = false;
  bool save_failed = false;
  bool closed = false;
};

// Plays a replay file's bytes to their end; false when they are refused.
inline bool PlayBack(ByteSpan file, RecordingScreen& screen, int start_turn = 0) {
  // The player is destroyed before this returns, so the caller can read the screen without a pause
  // or a wait.
  ReplayPlayer player(screen);
  if (!player.replay.Load(file) || !player.Start(start_turn)) return false;
  EXPECT_TRUE(WaitFor([&] { return !player.IsRunning(); })) << "playback does not end";
  return true;
}

// What playback shows of all that a core wrote.
inline std::vector<ByteBuffer> WithoutPrompts(std::vector<ByteBuffer> messages) {
  // Prompts and rejected replies are left out because playback answers from the file and does not
  // show them.
  std::erase_if(messages, [](const ByteBuffer& m) { return IsPrompt(m.front()) || m.front() == DMSG_REPLY_REJECTED; });
  return messages;
}

}  // namespace vantor
