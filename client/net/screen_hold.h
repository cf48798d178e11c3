// How a message thread works on the screen: it holds `gui_mutex` for a whole packet or message, and lets go of it only
// inside the waits below. Holds must not nest, or a wait would keep the main thread from drawing.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "client/field/field_view.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "shell/audio_player.h"
#include "shell/client_app.h"

namespace vantor {

// Thrown on the link's thread when it takes the lock and finds that the user has left the room. The screen may belong
// to something else by then, so the handler must not go on; the link's loop catches it.
struct LinkEnded {};

// Long enough for a window to fade away.
inline constexpr int kWindowFadeWait = 11;

class ScreenHold {
 public:
  ScreenHold();

  // While a replay fast-forwards, its thread keeps the lock throughout: nothing waits and nothing sounds.
  bool FastForward() const { return screen.replay_playing && screen.replay_fast_forward; }
  // The same while this thread catches up with messages that have waited too long, but the lock is let go between them.
  bool Hurried() const;
  void Sound(SoundEffect effect) const;
  void Wait(int frames);
  // Waits for the flag to be set from now on.
  void WaitFor(EventFlag& flag);
  // Opens the message window and waits for its OK button.
  void ShowNotice(std::wstring_view text);
  // Returns once the main thread has torn the duel screen down.
  void CloseDuelScreen();

  // The text over the field.
  void ShowFieldHint(const std::wstring& text) const;
  // Broken into lines that fit the message window and the hint window.
  std::wstring WrapForDialog(std::wstring_view text) const;
  void StartAnimation(AnimationState state, uint32_t code, int progress = 0, int counter = 0) const;
  // Plays the two signs of a hand game. Signs that do not exist show nothing.
  void ShowHandSigns(uint8_t own, uint8_t opposing);
  void SetLifePoints(int side, int32_t life_points) const;

  ClientApp& app = *client_app;
  FieldView& field = *app.field_view;
  DuelScreenInfo& screen = app.screen_info;

 private:
  template <typename Waiting>
  void Unlocked(Waiting waiting);

  std::unique_lock<std::recursive_mutex> lock_ = app.LockGui();
};

// While on, every wait of a message thread ends at once, also one that has begun.
void SkipMessageWaits(bool skip);

// For the link's thread, which alone catches up: the frames that its messages have waited for their animations, and
// whether the next ones are played without.
int64_t FramesWaitedOnThisThread();
bool IsCatchingUpOnThisThread();
void CatchUpOnThisThread(bool catching_up);
// The same before each duel message, which also catches up once it has waited too long by itself.
void BeginDuelMessageOnThisThread(bool catching_up);

// A system string, with its conversions filled in.
template <typename... Arguments>
std::wstring SystemText(uint32_t id, const Arguments&... arguments) {
  return FormatWide(card_database.SystemString(id), arguments...);
}

// One of a run of `count` texts from `first`, picked by a number that the server sent. A number past the run would pick
// up whatever text follows it, so it reads as unknown instead.
const wchar_t* NthSystemString(uint32_t first, uint32_t index, uint32_t count);

}  // namespace vantor
