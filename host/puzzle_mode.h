// Runs a puzzle: a script that builds a duel position for the user, who is player 0. The duel is recorded and the
// replay offered at its end.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/duel_screen.h"
#include "host/local_duel.h"
#include "host/replay_file.h"

namespace vantor {

struct PuzzleRequest {
  std::wstring name;               // of a file in "./single"
  bool from_command_line = false;  // the name is then first tried as a path
  std::wstring player_name;
  bool deck_append = false;  // sets DOPT_DECK_APPEND
};

class PuzzleMode : public LocalDuel {
 public:
  explicit PuzzleMode(DuelScreen& screen, std::wstring_view replay_folder = kReplayFolder)
      : LocalDuel(screen, /*follows_recording=*/false), replay_(replay_folder) {}
  ~PuzzleMode() { Stop(true); }

  // On the main thread. False while another puzzle runs. When the script does not load, the screen stays as it is, and
  // the user is told.
  bool Start(PuzzleRequest request);
  // On the main thread. Without `exit`, returns at once; the replay is still offered and the menu comes back. With it
  // (the program is closing) nothing more is shown and the thread is waited for, so the caller must not hold the GUI
  // lock.
  void Stop(bool exit);
  // On any thread: the answer to the open prompt, which the puzzle's thread passes on when DuelScreen::ShowPrompt
  // returns. At any other time it changes nothing.
  void SetReply(ByteSpan reply);

 private:
  void Run(const PuzzleRequest& request);
  bool LoadScript(const PuzzleRequest& request, uint32_t seed);
  void OfferReplay();

  // Each of these answers false when the puzzle is over.
  bool PlayMessages(ByteSpan batch);
  bool PlayMessage(ByteSpan message);
  bool AskUser(ByteSpan prompt);

  std::optional<ByteBuffer> TakeReply();

  DuelSetup setup_;
  ReplayFile replay_;
  std::atomic<bool> continuing_ = false;
  std::atomic<bool> exit_requested_ = false;

  std::mutex reply_mutex_;
  std::optional<ByteBuffer> reply_;
};

}  // namespace vantor
