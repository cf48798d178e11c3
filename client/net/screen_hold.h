// How a message thread works on the screen: it holds `gui_mutex` for a whole packet or message, and lets go of it only
// inside the waits below. Holds must not nest, or a wait would keep the main thread from drawing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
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

  // While a replay fast-forwards, its thread keeps the lock throughout, but for the core's steps that outlast a frame:
  // nothing waits and nothing sounds.
  bool FastForward() const { return screen.replay_playing && screen.replay_fast_forward; }
  // The same while this thread catches up with messages that have waited too long, but the lock is let go between them.
  bool Hurried() const;
  void Sound(SoundEffect effect);
  void Wait(int frames);
  // Waits for the flag to be set from now on. False when it did not wait, because the screen is catching up.
  bool WaitFor(EventFlag& flag);
  // The pause before an answer that the program gives by itself, so that the opponent cannot tell it from the player's.
  // A puzzle has no opponent: where the answer ends a catch-up there, the screen has already held the player longer
  // than a real batch, and a script may ask for such answers without end, so it leaves at once.
  void PauseBeforeAnswer(int frames);
  // Opens the message window, with the notices added before it, and waits for its OK button. A notice that the screen
  // does not wait for while it catches up goes to the duel log, so that the player can still read it.
  void ShowNotice(std::wstring_view text);
  // Opens the message window, or adds the text to the notices that it shows, and returns: the window waits for its OK
  // button before the next duel message of another kind, or anything else that waits. Many notices in a row cost the
  // player one click.
  void AddNotice(std::wstring_view text);
  // Waits for the OK button of the notices that have been added, if the player has not closed them already.
  void SettleNotices();
  // Returns once the main thread has torn the duel screen down.
  void CloseDuelScreen();

  // The text over the field.
  void ShowFieldHint(const std::wstring& text) const;
  // Broken into lines that fit the message window and the hint window.
  std::wstring WrapForDialog(std::wstring_view text) const;
  void StartAnimation(AnimationState state, uint32_t code, int progress = 0, int counter = 0);
  // Plays the two signs of a hand game. Signs that do not exist show nothing.
  void ShowHandSigns(uint8_t own, uint8_t opposing);
  void SetLifePoints(int side, int32_t life_points) const;

  ClientApp& app = *client_app;
  FieldView& field = *app.field_view;
  DuelScreenInfo& screen = app.screen_info;

 private:
  template <typename Waiting>
  void Unlocked(Waiting waiting);
  // WaitFor, for a flag that has been cleared while the lock was held. Out of a pile, a pile that has held the screen
  // too long does not cut the wait short.
  bool WaitFromNow(EventFlag& flag, bool in_pile = true);
  // Puts the notices of the run in the duel log, when there are several, and forgets them.
  void EndNoticeRun();

  std::unique_lock<std::recursive_mutex> lock_;
};

// While on, every wait of a message thread ends at once, also one that has begun.
void SkipMessageWaits(bool skip);

// For the link's thread, which alone catches up. A packet's lag is the time since it came, less the time the player
// has spent on windows that wait for a click since then: reading a notice is not falling behind.
using LagClock = std::chrono::steady_clock;
struct PacketStamp {
  LagClock::time_point came;
  LagClock::duration player_time;  // as it stood when the packet came
};
PacketStamp StampOnThisThread();
LagClock::duration LagOnThisThread(const PacketStamp& since);
bool IsCatchingUpOnThisThread();
// Called with every answer sent: one given by the player lets the duel's messages ask for clicks again.
void NotePlayerAnswer();
// Once for a local duel's thread: the answers that its messages give by themselves are not the player's.
void PlayDuelMessagesOnThisThread();
// For a replay, which has no player of its own: an answer that it feeds to a prompt that asks the player to choose.
// Once each of the two players has given one, or any player in a puzzle, where the user gave them all, its messages may
// ask for clicks again. An answer that a program may give by itself, or the other player's alone, does not count.
void NoteRecordedAnswer(uint8_t player, bool by_any_player);
// Before each packet: whether it is played without waits, and from when its own waits count as lag. A packet that
// waits too long by itself, one wait for each of the cards it names, plays the rest of it without them. A packet that
// `ends_catch_up`, played with its waits after the screen has fallen behind, lets the catch-up go on past a prompt in
// it that this thread answers by itself (HurriesOnOnThisThread).
void BeginPacketOnThisThread(bool catching_up, const PacketStamp& since, bool ends_catch_up = false);
// Whether the packet before ended a catch-up at a prompt that this thread answered by itself, as a player's program
// may do without end: the batch that the answer brings is caught up too, up to a prompt that the player answers.
bool HurriesOnOnThisThread();

// While it lives, the duel message that this thread plays counts towards the pile of its kind, which it joins or
// begins. A pile that has held the screen longer than any real one plays the rest of it without waits.
class PileMessage {
 public:
  explicit PileMessage(uint8_t kind);
  ~PileMessage();
  PileMessage(const PileMessage&) = delete;
  PileMessage& operator=(const PileMessage&) = delete;

  // Whether this message follows a pile that was played without its waits, whose cards are to be laid out.
  bool EndsHurriedPile() const { return ends_hurried_pile_; }

 private:
  bool ends_hurried_pile_ = false;
};

// For a local duel's thread, around each message: a pile that plays in a hurry keeps the lock from one message to the
// next, so that a pile of thousands is not played one message a frame while the main thread holds the lock to draw.
// It keeps it for as long as the window's last frame took, a frame's time at least and a tenth of a second at most, and
// then takes it again only once the window has drawn a frame. Every wait of a ScreenHold lets go of it first.
void HoldScreenForMessage();
void KeepScreenThroughHurriedPile();
void LetGoOfPileHold();
// Around each of the core's steps, which may take as long as a script's clock allows: the lock is let go, but the main
// thread leaves it to the pile for a frame's time at most, where it takes the lock to deliver the player's events or to
// draw a frame (LockGuiBesidePile). Quick steps so keep the pile going, and a slow one keeps the window from drawing no
// longer. `kept` is this thread's other hold, if any, a replay's fast-forward: it is lent and taken back with the
// pile's.
void LendPileHoldToCoreStep(std::unique_lock<std::recursive_mutex>& kept);
void TakeBackPileHold(std::unique_lock<std::recursive_mutex>& kept);
std::unique_lock<std::recursive_mutex> LockGuiBesidePile();
// Around each frame of the main thread, from the delivery of its events to the end of its drawing: a pile that has held
// the screen for its bound lets the window draw one before it takes the lock again.
void BeginWindowFrame();
void EndWindowFrame();

// While it lives, the packets of this thread are played in full, whatever waits behind them: the end of a duel, with
// its notice and its replay to save, waits for the player.
class PlayedInFull {
 public:
  PlayedInFull();
  ~PlayedInFull();
  PlayedInFull(const PlayedInFull&) = delete;
  PlayedInFull& operator=(const PlayedInFull&) = delete;

 private:
  struct Saved;  // what this thread skips by, until the end
  std::unique_ptr<Saved> saved_;
};

// A system string, with its conversions filled in.
template <typename... Arguments>
std::wstring SystemText(uint32_t id, const Arguments&... arguments) {
  return FormatWide(card_database.SystemString(id), arguments...);
}

// One of a run of `count` texts from `first`, picked by a number that the server sent. A number past the run would pick
// up whatever text follows it, so it reads as unknown instead.
const wchar_t* NthSystemString(uint32_t first, uint32_t index, uint32_t count);

}  // namespace vantor
