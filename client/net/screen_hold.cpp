#include "client/net/screen_hold.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "client/net/backlog.h"
#include "client/net/server_link.h"
#include "host/protocol.h"
#include "shell/text_wrap.h"

namespace vantor {
namespace {

thread_local bool catching_up = false;
// The time this thread has spent waiting for the player.
thread_local LagClock::duration player_time{};
// From when the waits of the packet being played count as lag; none outside a packet of the link.
thread_local std::optional<PacketStamp> packet_since;
// Whether this thread plays duel messages, of the link or of a local duel, whose automatic answers are not the
// player's own.
thread_local bool plays_duel_messages = false;
// While a PlayedInFull lives: the end of a duel waits for the player however many clicks came before it.
thread_local bool played_in_full = false;
// The clicks that this thread's messages have waited for since the player last answered.
thread_local size_t clicks_since_answer = 0;
std::atomic<bool> player_answered = false;
// The players whose answers a replay has fed since its clicks were last counted afresh.
thread_local std::array<bool, 2> recorded_answers{};
// Whether the packet being played ends a catch-up, and whether this thread's messages have answered a prompt in it by
// themselves.
thread_local bool ends_catch_up = false;
thread_local bool answered_at_catch_up_end = false;

// Notices that come one after another share the message window, so that one click closes them all, or two when the
// player closed it while they still came. The window shows the first few and how many more there are; with more than
// one, the duel log keeps them, as many as it holds, once the run is over. Guarded by the GUI lock, as the window is.
struct NoticeRun {
  static constexpr size_t kShown = 3;
  std::vector<std::wstring> shown;
  std::deque<std::wstring> newest;  // those that the duel log will keep
  size_t count = 0;                 // since the window last opened
  bool closed = false;              // by the player, while the run went on
};
std::optional<NoticeRun> notice_run;

std::wstring TextOf(const NoticeRun& run) {
  std::wstring text;
  for (const std::wstring& notice : run.shown) text += (text.empty() ? L"" : L"\n") + notice;
  if (run.count > run.shown.size()) {
    text += FormatWide(L"\n(%d more; the duel log keeps the newest.)", static_cast<int>(run.count - run.shown.size()));
  }
  return text;
}

// The window's text is made again only now and then, so that a run of thousands plays within a frame or two.
bool RetextsAt(size_t count) { return count <= NoticeRun::kShown + 1 || (count & (count - 1)) == 0; }

// The run of duel messages of one kind that this thread plays.
struct Pile {
  uint8_t kind = 0;
  LagClock::duration held{};           // by its messages before the one being played, the player's time apart
  int64_t frames = 0;                  // that its waits have asked for
  std::optional<PacketStamp> playing;  // since when the message being played has held the screen
  bool hurried = false;                // the rest of it plays without waits
};
thread_local std::optional<Pile> pile;

// The lock that a hurried pile keeps between its messages, and since when, and for how long at most. The pile and the
// window take turns: the pile keeps the lock for as long as the window's last turn took, a frame's time at least, so
// that a window that draws quickly draws at every frame, and one that draws slowly leaves the pile half of the time.
thread_local std::unique_lock<std::recursive_mutex> pile_hold;
thread_local LagClock::time_point pile_hold_since;
constexpr LagClock::duration kShortestPileHold = Backlog::kFrameTime;
// Short enough that the screen still answers the player as it plays.
constexpr LagClock::duration kLongestPileHold = 6 * Backlog::kFrameTime;
thread_local LagClock::duration pile_hold_bound = kShortestPileHold;

// While the core works on its next step, the hold is lent out: the lock is free, but the main thread leaves it to the
// pile until the step ends, a frame's time at most and no later than the hold's own bound. So a pile of thousands of
// quick steps still plays within a few frames, and a slow step keeps the window from its frames no longer than a frame.
// A fast-forward's hold, which has no bound of its own, is lent so too.
constexpr LagClock::duration kLongestLentStep = Backlog::kFrameTime;
std::mutex lease_mutex;
std::condition_variable lease_ended;
std::optional<LagClock::time_point> lease_until;  // guarded by `lease_mutex`
thread_local bool pile_hold_lent = false;
thread_local bool kept_hold_lent = false;

// A pile that has held the screen for its bound, or whose lent hold has outlasted its lease, owes the window a frame:
// it takes the lock again only once the window has drawn one since, so that the window's turn does not hang on
// winning the lock from a thread that lets go of it and takes it again at once. It waits for a frame that the window
// has begun however long that takes, up to the longest hold, and two frames' time at most for one that it has not
// begun, as on a screen that draws no frames; the pile then keeps the lock for its longest hold.
constexpr LagClock::duration kLongestWaitForAFrameToBegin = 2 * Backlog::kFrameTime;
std::condition_variable window_frames;  // guarded by `lease_mutex`, as are the two below
uint64_t frames_drawn = 0;
bool window_in_frame = false;
thread_local std::optional<uint64_t> owed_after_frame;  // the count of frames drawn when the pile let go
thread_local uint64_t frames_drawn_at_lending = 0;

void OweTheWindowAFrame(uint64_t since_frame) { owed_after_frame = since_frame; }

uint64_t FramesDrawn() {
  const std::scoped_lock lease(lease_mutex);
  return frames_drawn;
}

// Called with no lock of the screen held.
void PayOwedFrame() {
  if (!owed_after_frame) return;
  const uint64_t owed = *std::exchange(owed_after_frame, std::nullopt);
  const LagClock::time_point began = LagClock::now();
  const LagClock::time_point longest = began + kLongestPileHold;
  std::unique_lock lease(lease_mutex);
  while (frames_drawn == owed) {
    const LagClock::time_point now = LagClock::now();
    const LagClock::time_point until = window_in_frame ? longest : began + kLongestWaitForAFrameToBegin;
    if (now >= until) {
      pile_hold_bound = kLongestPileHold;
      return;
    }
    window_frames.wait_until(lease, until);
  }
  pile_hold_bound = std::clamp<LagClock::duration>(LagClock::now() - began, kShortestPileHold, kLongestPileHold);
}

// Every hold of a message thread begins here: a pile that owes the window a frame lets it draw one first.
std::unique_lock<std::recursive_mutex> TakeScreen() {
  PayOwedFrame();
  return client_app->LockGui();
}

// The pile of the duel message being played, if any: a packet of the room after a pile plays as it would.
Pile* PlayingPile() { return pile && pile->playing ? &*pile : nullptr; }

bool PileIsOverdue() {
  Pile* playing = PlayingPile();
  if (!playing || playing->hurried) return playing != nullptr;
  const LagClock::duration held = playing->held + LagOnThisThread(*playing->playing);
  const LagClock::duration animated = playing->frames * Backlog::kFrameTime;
  playing->hurried = std::max(held, animated) > Backlog::kLongestPile;
  return playing->hurried;
}

// Whether this thread catches up with packets that have waited too long.
bool CatchesUp() {
  if (!catching_up && packet_since && LagOnThisThread(*packet_since) > Backlog::longest_lag) catching_up = true;
  return catching_up;
}

// Tells whether a wait that is about to begin is to be skipped.
bool SkipsWait() { return CatchesUp() || PileIsOverdue(); }

void StopIfLinkEnded() {
  if (ServerLink::IsEndingOnThisThread()) throw LinkEnded();
}

// A host or a script may ask for any number of clicks, each as the last is given, without ever falling behind; beyond
// what a real duel asks between two answers, a window that waits for a click stays open and the messages go on. So it
// is in a room, a puzzle and a replay alike.
bool TakesClick() {
  if (played_in_full) return true;
  if (player_answered.exchange(false)) clicks_since_answer = 0;
  return ++clicks_since_answer <= Backlog::kMostClicksPerAnswer;
}

bool IsHandSign(uint8_t sign) { return sign >= 1 && sign <= kHandSignCount; }

}  // namespace

ScreenHold::ScreenHold() : lock_(TakeScreen()) { StopIfLinkEnded(); }

bool ScreenHold::Hurried() const {
  const Pile* playing = PlayingPile();
  return FastForward() || catching_up || (playing && playing->hurried);
}

template <typename Waiting>
void ScreenHold::Unlocked(Waiting waiting) {
  if (FastForward()) return;
  LetGoOfPileHold();
  lock_.unlock();
  waiting();
  lock_.lock();
  StopIfLinkEnded();
}

void ScreenHold::Sound(SoundEffect effect) {
  SettleNotices();
  if (!Hurried()) audio_player.TriggerEffect(effect);
}

// Notices in a row are read before anything sounds, moves or waits after them, and a message that does none of these
// shows nothing that ends their run.
void ScreenHold::Wait(int frames) {
  SettleNotices();
  if (SkipsWait()) return;
  if (Pile* playing = PlayingPile()) playing->frames += frames;
  Unlocked([this, frames] { app.WaitFrames(frames); });
}

// In a room the opponent could read from the answer's timing that there was nothing to chain, so the pause stays
// however far the screen had fallen behind. It holds neither the screen nor a catch-up: the lock is let go while it
// lasts, the room sends nothing more of the duel before the answer (a prompt that it did is no longer asked, and plays
// without waits), and the batch that the answer brings is caught up all the same.
void ScreenHold::PauseBeforeAnswer(int frames) {
  if (!ends_catch_up || !screen.puzzle_mode) Wait(frames);
}

bool ScreenHold::WaitFor(EventFlag& flag) {
  SettleNotices();
  // No button can set the flag before the lock is released, so no click is lost.
  flag.Clear();
  return WaitFromNow(flag);
}

bool ScreenHold::WaitFromNow(EventFlag& flag, bool in_pile) {
  // Catching up, the window stays open with the newest of what it shows, and the messages go on.
  if ((in_pile ? SkipsWait() : CatchesUp()) || !TakesClick()) return false;
  const LagClock::time_point began = LagClock::now();
  Unlocked([&flag] { flag.Wait(); });
  player_time += LagClock::now() - began;
  return true;
}

void ScreenHold::ShowNotice(std::wstring_view text) {
  // A notice of its own, never one counted among the duel's.
  SettleNotices();
  AddNotice(text);
  SettleNotices();
}

void ScreenHold::AddNotice(std::wstring_view text) {
  const bool opens = !notice_run;
  if (opens) {
    app.user_reply_flag.Clear();
    notice_run.emplace();
  }
  NoticeRun& run = *notice_run;
  // Closed while the run still comes, the window opens again for the rest once the run is over.
  if (!opens && !run.closed && WaitEventFlagFor(app.user_reply_flag, std::chrono::milliseconds(0))) {
    run.closed = true;
    run.shown.clear();
    run.count = 0;
  }
  if (run.shown.size() < NoticeRun::kShown) run.shown.emplace_back(text);
  run.newest.emplace_back(text);
  if (run.newest.size() > ClientApp::kDuelLogLines) run.newest.pop_front();
  if (RetextsAt(++run.count) && !run.closed) app.SetNoticeText(TextOf(run));
  if (opens) app.PopupWithFade(app.dialogs.notice_window);
}

void ScreenHold::EndNoticeRun() {
  const NoticeRun run = *std::exchange(notice_run, std::nullopt);
  if (run.count == 1 && !run.closed) return;
  for (const std::wstring& notice : run.newest) app.AppendDuelLog(notice);
}

void ScreenHold::SettleNotices() {
  if (!notice_run) return;
  const NoticeRun& run = *notice_run;
  // The flag was cleared when the run began; the player may have closed the window while the lock was let go.
  const bool closed = run.closed || WaitEventFlagFor(app.user_reply_flag, std::chrono::milliseconds(0));
  if (closed && (!run.closed || run.count == 0)) return EndNoticeRun();
  app.SetNoticeText(TextOf(run));
  if (run.closed) app.PopupWithFade(app.dialogs.notice_window);
  const std::wstring single = run.count == 1 && !run.closed ? run.shown.front() : std::wstring();
  EndNoticeRun();
  // The notices came before the message whose pile this is, and are no part of it.
  if (!WaitFromNow(app.user_reply_flag, /*in_pile=*/false) && !single.empty()) app.AppendDuelLog(single);
}

void ScreenHold::CloseDuelScreen() {
  SettleNotices();
  Unlocked([this] { app.RequestScreenClose(); });
}

void ScreenHold::ShowFieldHint(const std::wstring& text) const {
  app.controls.field_hint_text->setText(text.c_str());
  app.controls.field_hint_text->setVisible(true);
}

std::wstring ScreenHold::WrapForDialog(std::wstring_view text) const {
  return WrapTextToWidth(nullptr, kDialogTextWidth, app.text_font.get(), text);
}

void ScreenHold::StartAnimation(AnimationState state, uint32_t code, int progress, int counter) {
  SettleNotices();
  if (Hurried()) return;
  app.anim_state = state;
  app.anim_code = code;
  app.anim_progress = progress;
  app.anim_counter = counter;
}

void ScreenHold::ShowHandSigns(uint8_t own, uint8_t opposing) {
  constexpr int kStartHeight = 50, kFrames = 60;
  if (!IsHandSign(own) || !IsHandSign(opposing)) return;
  app.controls.field_hint_text->setVisible(false);
  StartAnimation(AnimationState::kHandSigns, (own - 1u) | (opposing - 1u) << 16, kStartHeight);
  Wait(kFrames);
}

void ScreenHold::SetLifePoints(int side, int32_t life_points) const {
  screen.life_points[side] = life_points;
  screen.life_point_texts[side] = std::to_wstring(life_points);
}

const wchar_t* NthSystemString(uint32_t first, uint32_t index, uint32_t count) {
  return index < count ? card_database.SystemString(first + index) : MISSING_TEXT;
}

PacketStamp StampOnThisThread() { return {LagClock::now(), player_time}; }

LagClock::duration LagOnThisThread(const PacketStamp& since) {
  return LagClock::now() - since.came - (player_time - since.player_time);
}

bool IsCatchingUpOnThisThread() { return catching_up; }

void BeginPacketOnThisThread(bool catch_up, const PacketStamp& since, bool ends) {
  plays_duel_messages = true;
  catching_up = catch_up;
  packet_since = since;
  ends_catch_up = ends;
  answered_at_catch_up_end = false;
}

bool HurriesOnOnThisThread() { return answered_at_catch_up_end; }

PileMessage::PileMessage(uint8_t kind) {
  if (pile && pile->kind != kind) {
    ends_hurried_pile_ = pile->hurried;
    pile.reset();
  }
  if (!pile) pile.emplace(Pile{.kind = kind});
  pile->playing = StampOnThisThread();
  PileIsOverdue();
}

PileMessage::~PileMessage() {
  if (!pile || !pile->playing) return;
  pile->held += LagOnThisThread(*pile->playing);
  pile->playing.reset();
}

struct PlayedInFull::Saved {
  bool in_full;
  bool catching_up;
  std::optional<PacketStamp> since;
  std::optional<Pile> pile;
};

PlayedInFull::PlayedInFull()
    : saved_(std::make_unique<Saved>(Saved{std::exchange(played_in_full, true), catching_up,
                                           std::exchange(packet_since, {}), std::exchange(pile, {})})) {
  catching_up = false;
}

PlayedInFull::~PlayedInFull() {
  played_in_full = saved_->in_full;
  catching_up = saved_->catching_up;
  packet_since = saved_->since;
  pile = saved_->pile;
}

void HoldScreenForMessage() {
  if (pile_hold.owns_lock()) return;
  pile_hold = TakeScreen();
  pile_hold_since = LagClock::now();
}

void KeepScreenThroughHurriedPile() {
  const bool hurried = pile && pile->hurried;
  if (hurried && LagClock::now() - pile_hold_since <= pile_hold_bound) return;
  // A fast-forward keeps its own hold, and with it the screen, throughout.
  if (hurried && pile_hold.owns_lock() && !client_app->screen_info.replay_fast_forward) {
    OweTheWindowAFrame(FramesDrawn());
  }
  LetGoOfPileHold();
}

void LetGoOfPileHold() {
  if (pile_hold.owns_lock()) pile_hold.unlock();
}

void LendPileHoldToCoreStep(std::unique_lock<std::recursive_mutex>& kept) {
  pile_hold_lent = pile_hold.owns_lock();
  kept_hold_lent = kept.owns_lock();
  if (!pile_hold_lent && !kept_hold_lent) return;
  {
    const std::scoped_lock lease(lease_mutex);
    const LagClock::time_point step_bound = LagClock::now() + kLongestLentStep;
    lease_until = kept_hold_lent ? step_bound : std::min(step_bound, pile_hold_since + pile_hold_bound);
    frames_drawn_at_lending = frames_drawn;
  }
  if (pile_hold_lent) pile_hold.unlock();
  if (kept_hold_lent) kept.unlock();
}

void TakeBackPileHold(std::unique_lock<std::recursive_mutex>& kept) {
  const bool piled = std::exchange(pile_hold_lent, false);
  const bool kept_lent = std::exchange(kept_hold_lent, false);
  if (!piled && !kept_lent) return;
  bool outlasted = false;
  {
    const std::scoped_lock lease(lease_mutex);
    outlasted = LagClock::now() >= *lease_until;
    // The window may take the lock from now on, and draws its frame before the pile takes it back.
    if (outlasted) lease_until.reset();
  }
  if (outlasted) {
    lease_ended.notify_all();
    if (!kept_lent) OweTheWindowAFrame(frames_drawn_at_lending);
    PayOwedFrame();
  }
  // Else taken before the lease ends, so that the main thread, which waits for that end, cannot come in between.
  if (piled) pile_hold.lock();
  if (kept_lent) kept.lock();
  {
    const std::scoped_lock lease(lease_mutex);
    // A step that outlasted its lease let the window draw: the hold begins afresh.
    if (outlasted) pile_hold_since = LagClock::now();
    lease_until.reset();
  }
  lease_ended.notify_all();
}

std::unique_lock<std::recursive_mutex> LockGuiBesidePile() {
  for (;;) {
    {
      std::unique_lock lease(lease_mutex);
      while (lease_until && lease_ended.wait_until(lease, *lease_until) == std::cv_status::no_timeout) continue;
    }
    std::unique_lock<std::recursive_mutex> gui = client_app->LockGui();
    // The pile may have lent its hold while this thread waited for the lock, which it then took only by chance: it
    // goes back to the pile, or each of the core's steps would cost the pile a frame.
    const std::scoped_lock lease(lease_mutex);
    if (!lease_until || LagClock::now() >= *lease_until) return gui;
  }
}

void BeginWindowFrame() {
  {
    const std::scoped_lock lease(lease_mutex);
    window_in_frame = true;
  }
  window_frames.notify_all();
}

void EndWindowFrame() {
  {
    const std::scoped_lock lease(lease_mutex);
    window_in_frame = false;
    ++frames_drawn;
  }
  window_frames.notify_all();
}

void PlayDuelMessagesOnThisThread() { plays_duel_messages = true; }

void NotePlayerAnswer() {
  if (!plays_duel_messages) {
    player_answered = true;
  } else if (ends_catch_up) {
    answered_at_catch_up_end = true;
  }
}

void NoteRecordedAnswer(uint8_t player, bool by_any_player) {
  if (player >= recorded_answers.size()) return;
  recorded_answers[player] = true;
  if (!by_any_player && !std::ranges::all_of(recorded_answers, std::identity())) return;
  recorded_answers = {};
  clicks_since_answer = 0;
}

void SkipMessageWaits(bool skip) {
  ClientApp& app = *client_app;
  for (EventFlag* flag :
       {&app.frame_tick, &app.user_reply_flag, &app.save_prompt_flag, &app.local_reply_flag, &app.screen_closed_flag}) {
    flag->SetSkipWait(skip);
  }
}

}  // namespace vantor
