// The client's screen as replays and puzzles use it.
#pragma once

#include <mutex>

#include "host/duel_screen.h"

namespace vantor {

// Puts the `DuelScreen` interface over the client's own screen for duels that run without a room,
// so the code that drives them needs only the interface. Its calls serve both kinds of duel,
// playback alone or puzzles alone. Two pieces of state outlast a single call: a lock that can stay
// held between calls, and a flag that threads share under `gui_mutex`.
class LocalDuelScreen : public DuelScreen {
 public:
  void ShowMessage(ByteSpan message) override;
  void LetGoOfScreen() override;
  uint32_t RunCoreStep(const std::function<uint32_t()>& step) override;
  void ApplyZoneQuery(uint8_t player, uint8_t location, ByteSpan records) override;
  void ApplyCardQuery(uint8_t player, uint8_t location, uint8_t sequence, ByteSpan record) override;
  void RelayoutAll() override;
  void ShowNotice(std::wstring_view text) override;
  void AddNotice(std::wstring_view text) override;
  void NoteRecordedAnswer(uint8_t player) override;
  void BeginBatch(bool answerable_unasked) override;
  void AddScriptErrorLine(const std::string& text) override;
  void ReportStoppedDuel(std::string_view script) override;
  void WakeForLeaving() override;
  void AbandonWaits() override;

  void BeginPlayback(const DuelSetup& setup) override;
  void RestartPlayback(const DuelSetup& setup) override;
  void SetupPiles(uint8_t player, size_t main_count, size_t extra_count) override;
  void BeginFastForward() override;
  void EndFastForward() override;
  void SwapSides() override;
  void EndPlayback() override;

  void BeginPuzzle(const DuelSetup& setup) override;
  void SetOpponentName(std::wstring_view name) override;
  void ShowPrompt(ByteSpan message) override;
  std::optional<std::wstring> OfferReplay() override;
  void ReportUnsavedReplay() override;
  void ReportUnstartedPuzzle(std::wstring_view name) override;
  void EndPuzzle() override;

 private:
  // A lock on a recursive mutex belongs to the thread that took it, so the thread that fills this
  // member must also be the one that releases it.
  std::unique_lock<std::recursive_mutex> fast_forward_lock_;
  bool waits_abandoned_ = false;  // guarded by `gui_mutex`
};

}  // namespace vantor
