#include "client/net/screen_hold.h"

#include <optional>

#include "client/net/backlog.h"
#include "client/net/server_link.h"
#include "host/protocol.h"
#include "shell/text_wrap.h"

namespace vantor {
namespace {

// What a wait for the player counts towards the backlog: about the time it takes to read a notice and close it.
constexpr int kFramesOfAReply = 60;

thread_local int64_t frames_waited = 0;
thread_local bool catching_up = false;
// The frames waited when the duel message being played began; none outside a duel message.
thread_local std::optional<int64_t> message_began;

// Counts a wait that is about to begin, and tells whether it is to be skipped. A message may ask for a wait for each of
// the cards it names: once it has waited as long as a backlog may, the rest of it is played without them.
bool SkipsWait(int64_t frames) {
  if (catching_up) return true;
  frames_waited += frames;
  if (message_began && frames_waited - *message_began > Backlog::kMostFramesBehind) catching_up = true;
  return catching_up;
}

void StopIfLinkEnded() {
  if (ServerLink::IsEndingOnThisThread()) throw LinkEnded();
}

bool IsHandSign(uint8_t sign) { return sign >= 1 && sign <= kHandSignCount; }

}  // namespace

ScreenHold::ScreenHold() { StopIfLinkEnded(); }

bool ScreenHold::Hurried() const { return FastForward() || catching_up; }

template <typename Waiting>
void ScreenHold::Unlocked(Waiting waiting) {
  if (FastForward()) return;
  lock_.unlock();
  waiting();
  lock_.lock();
  StopIfLinkEnded();
}

void ScreenHold::Sound(SoundEffect effect) const {
  if (!Hurried()) audio_player.TriggerEffect(effect);
}

void ScreenHold::Wait(int frames) {
  if (SkipsWait(frames)) return;
  Unlocked([this, frames] { app.WaitFrames(frames); });
}

void ScreenHold::WaitFor(EventFlag& flag) {
  // No button can set the flag before the lock is released, so no click is lost.
  flag.Clear();
  // Catching up, the window stays open with the newest of what it shows, and the messages go on.
  if (SkipsWait(kFramesOfAReply)) return;
  Unlocked([&flag] { flag.Wait(); });
}

void ScreenHold::ShowNotice(std::wstring_view text) {
  app.SetNoticeText(text);
  app.PopupWithFade(app.dialogs.notice_window);
  WaitFor(app.user_reply_flag);
}

void ScreenHold::CloseDuelScreen() {
  Unlocked([this] { app.RequestScreenClose(); });
}

void ScreenHold::ShowFieldHint(const std::wstring& text) const {
  app.controls.field_hint_text->setText(text.c_str());
  app.controls.field_hint_text->setVisible(true);
}

std::wstring ScreenHold::WrapForDialog(std::wstring_view text) const {
  return WrapTextToWidth(nullptr, kDialogTextWidth, app.text_font.get(), text);
}

void ScreenHold::StartAnimation(AnimationState state, uint32_t code, int progress, int counter) const {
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

int64_t FramesWaitedOnThisThread() { return frames_waited; }

bool IsCatchingUpOnThisThread() { return catching_up; }

void CatchUpOnThisThread(bool catch_up) {
  catching_up = catch_up;
  message_began.reset();
}

void BeginDuelMessageOnThisThread(bool catch_up) {
  catching_up = catch_up;
  message_began = frames_waited;
}

void SkipMessageWaits(bool skip) {
  ClientApp& app = *client_app;
  for (EventFlag* flag :
       {&app.frame_tick, &app.user_reply_flag, &app.save_prompt_flag, &app.local_reply_flag, &app.screen_closed_flag}) {
    flag->SetSkipWait(skip);
  }
}

}  // namespace vantor
