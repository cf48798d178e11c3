// Plays a replay on the screen by running the duel again with the recorded replies. The user can pause, step, step back
// and swap sides. The public functions are for the main thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "host/duel_screen.h"
#include "host/local_duel.h"
#include "host/replay_file.h"

namespace vantor {

class ReplayPlayer : public LocalDuel {
 public:
  explicit ReplayPlayer(DuelScreen& screen, std::wstring_view replay_folder = kReplayFolder)
      : LocalDuel(screen, /*follows_recording=*/true), replay(replay_folder) {}
  ~ReplayPlayer() { Stop(true); }

  // Plays `replay`, passing without display over everything before turn `start_turn` (0 shows it all). False while
  // another playback runs.
  bool Start(int start_turn);
  // Without `exit`, returns at once, and playback ends on the screen as a finished one does. With it (the program is
  // closing) nothing more is shown and the thread is waited for, so the caller must not hold the GUI lock.
  void Stop(bool exit);
  // `pause` holds playback after the current step. Otherwise playback resumes, or with `step` plays one step.
  void Pause(bool pause, bool step);
  // Stands paused one step earlier, by running the duel again up to there.
  void StepBack();
  void SwapSides();

  // Whether playback stands in its pause right now.
  bool IsWaitingPaused() const;

  ReplayFile replay;  // opened by the menu; the thread's own while playback runs

 private:
  // What the buttons and the playback thread share.
  struct Controls {
    int step_count = 0;     // steps played since the duel was last built
    int steps_to_skip = 0;  // steps that a step back has still to pass
    bool paused = false;
    bool waiting_paused = false;
    bool swap_requested = false;
    bool step_back_requested = false;
    bool stop_requested = false;
    bool exit_requested = false;
  };

  void Run();
  bool SetUpDuel(const DuelSetup& setup);
  bool Restart(const DuelSetup& setup);
  void Finish();

  // Each of these answers false when the duel is to go no further.
  bool PlayMessages(ByteSpan batch, bool count_steps);
  bool PlayMessage(ByteSpan message);
  bool FeedReply(bool answerable_unasked);
  void ExpectRecordedStop();
  bool ObeyControls();

  void CountStep();
  void HoldWhilePaused();
  void EndPause();
  bool TakeStepBackRequest();
  Controls ReadControls() const;
  void SetFastForward(bool on);

  int skip_turns_ = 0;
  bool fast_forward_ = false;

  mutable std::mutex mutex_;  // guards `controls_`; never held while the screen is called
  std::condition_variable pause_ended_;
  Controls controls_;
};

}  // namespace vantor
