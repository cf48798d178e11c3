/*
 * Runs the recorded duel again on a playback thread, shows the core's messages and answers its
 * prompts with the recorded replies in order. The buttons leave their wishes in `controls_`, under
 * `mutex_`, and the playback thread looks there before each message. The core is not run
 * backwards: a step back builds the duel anew and fast-forwards to one step earlier. When a
 * message method answers false, control returns to Run, which rebuilds the duel or finishes.
 */
#include "host/replay_player.h"

#include <algorithm>
#include <utility>

#include "host/message_fields.h"
#include "host/message_length.h"

namespace vantor {
namespace {

constexpr std::wstring_view kRejectedReplyText = L"Error occurs.";
constexpr std::wstring_view kLostPaceText =
    L"This machine cannot run the scripts of this replay as fast as the recorded duel needs, so the playback ends "
    L"here. The duel itself went on.";

// Messages that only lead up to, or trail after, something worth a step of its own.
constexpr uint8_t kUncountedMessages[] = {
    DMSG_CARD_SET,        DMSG_ZONES_DISABLED,    DMSG_SUMMONING,       DMSG_SPECIAL_SUMMONING, DMSG_FLIP_SUMMONING,
    DMSG_CHAIN_RESOLVING, DMSG_CHAIN_RESOLVED,    DMSG_CHAIN_FINISHED,  kReservedListMessage,   DMSG_RANDOM_PICKED,
    DMSG_EQUIP,           DMSG_UNEQUIP,           DMSG_TARGET_LINKED,   DMSG_TARGET_UNLINKED,   DMSG_BATTLE,
    DMSG_ATTACK_NEGATED,  DMSG_DAMAGE_STEP_BEGIN, DMSG_DAMAGE_STEP_END,
};

bool EndsStep(uint8_t type) { return std::ranges::count(kUncountedMessages, type) == 0; }

// Prompts that a player's program may answer by itself: to pass a chain, or to take the one place or position there is.
constexpr uint8_t kSelfAnsweredPrompts[] = {DMSG_PROMPT_CHAIN, DMSG_PROMPT_ZONE, DMSG_PROMPT_POSITION};

bool AsksToChoose(uint8_t type) { return std::ranges::count(kSelfAnsweredPrompts, type) == 0; }

}  // namespace

bool ReplayPlayer::Start(int start_turn) {
  if (IsRunning()) return false;
  skip_turns_ = std::max(start_turn, 0);
  {
    const std::lock_guard lock(mutex_);
    // Wiped before the thread starts: a stop request left from the last playback would end this
    // one at its first message.
    controls_ = {};
  }
  StartThread([this] { Run(); });
  return true;
}

void ReplayPlayer::Stop(bool exit) {
  {
    const std::lock_guard lock(mutex_);
    controls_.stop_requested = true;
    controls_.exit_requested |= exit;
    // A thread that stands in a pause would not see the request, and ReleaseThread may wait for
    // that thread.
    EndPause();
  }
  ReleaseThread(exit);
}

void ReplayPlayer::Pause(bool pause, bool step) {
  const std::lock_guard lock(mutex_);
  // A step leaves `paused` as it is and only wakes the thread, which plays up to the next counted
  // step and holds again.
  if (pause || !step) controls_.paused = pause;
  if (!pause) EndPause();
}

void ReplayPlayer::StepBack() {
  const std::lock_guard lock(mutex_);
  // With no step played, the number of steps to skip would become -1. A step back still under way
  // has to arrive first.
  if (controls_.steps_to_skip > 0 || controls_.step_count == 0) return;
  controls_.step_back_requested = true;
  EndPause();
}

void ReplayPlayer::SwapSides() {
  std::unique_lock lock(mutex_);
  if (!controls_.waiting_paused) {
    controls_.swap_requested = true;
    return;
  }
  // Only this thread ends a pause, so the playback thread stays where it is.
  lock.unlock();
  screen_.SwapSides();
}

bool ReplayPlayer::IsWaitingPaused() const { return ReadControls().waiting_paused; }

void ReplayPlayer::Run() {
  if (const auto setup = replay.ReadSetup()) {
    screen_.BeginPlayback(*setup);
    SetFastForward(skip_turns_ > 0);
    // Goes round again only for a step back; otherwise the end of RunDuel is the end of playback.
    for (bool ready = SetUpDuel(*setup); ready; ready = TakeStepBackRequest() && Restart(*setup)) {
      const Halt halt = RunDuel([this](ByteSpan batch) { return ObeyControls() && PlayMessages(batch, true); });
      if (halt.stop || halt.lost_pace) SetFastForward(false);
      if (halt.stop) screen_.ReportStoppedDuel(halt.stop->script);
      if (halt.lost_pace) screen_.ShowNotice(kLostPaceText);
    }
  }
  Finish();
}

// Builds the duel and puts its opening position on the screen.
bool ReplayPlayer::SetUpDuel(const DuelSetup& setup) {
  const ReplayFileHead& head = replay.head();
  duel_ = CreateDuel(head.seed, setup);
  if (!duel_) return false;
  stops_ = {};
  // The clock may have stopped the duel before its first reply, so the stop is looked for before
  // any script runs.
  ExpectRecordedStop();
  const auto load = [&] { return static_cast<uint32_t>(CoreLoadScript(duel_.get(), setup.puzzle_path)); };
  if (head.Has(RPF_PUZZLE) && screen_.RunCoreStep(load) == 0) return false;
  // Without that flag the core has to draw its numbers the old way, or the duel takes another
  // course and the replies no longer fit it.
  CoreStartDuel(duel_.get(), setup.options | (head.Has(RPF_UNBIASED_RANDOM) ? 0 : DOPT_SCALED_RANDOM));
  if (head.Has(RPF_PUZZLE)) return PlayMessages(CoreTakeMessages(duel_.get()), false);

  for (const uint8_t player : {0, 1}) {
    const DuelSetup::Deck& deck = setup.OpeningDeck(player);
    screen_.SetupPiles(player, deck.main_deck.size(), deck.extra_deck.size());
  }
  ReloadPiles(ZONE_DECK);
  ReloadPiles(ZONE_EXTRA);
  return true;
}

bool ReplayPlayer::Restart(const DuelSetup& setup) {
  SetFastForward(true);
  // A start turn not yet reached is given up, since its countdown could end the fast-forward
  // before the wanted step.
  skip_turns_ = 0;
  duel_.reset();
  screen_.RestartPlayback(setup);
  // Reading the set-up again leaves the replay at its first reply.
  if (!replay.ReadSetup() || !SetUpDuel(setup)) return false;
  // A step back from step 1 leads to the opening position, where no CountStep comes to end the
  // fast-forward and hold.
  if (ReadControls().steps_to_skip == 0) {
    SetFastForward(false);
    HoldWhilePaused();
  }
  return true;
}

void ReplayPlayer::Finish() {
  SetFastForward(false);
  duel_.reset();
  if (!ReadControls().exit_requested) screen_.EndPlayback();
}

bool ReplayPlayer::PlayMessages(ByteSpan batch, bool count_steps) {
  for (const ByteSpan message : SplitBatch(batch)) {
    const uint8_t type = message.front();
    if (!ObeyControls()) return false;
    if (IsPrompt(type)) {
      ReloadForPrompt(type);
      if (AsksToChoose(type)) screen_.NoteRecordedAnswer(PlayerOf(message));
      return FeedReply(!AsksToChoose(type));
    }
    if (!PlayMessage(message)) return false;
    // Counted once the message has been played, because CountStep may hold here in a pause. A win
    // returns before this and is no step.
    if (count_steps && EndsStep(type)) CountStep();
  }
  return true;
}

bool ReplayPlayer::PlayMessage(ByteSpan message) {
  const uint8_t type = message.front();
  if (type == DMSG_REPLY_REJECTED) {
    SetFastForward(false);
    screen_.ShowNotice(kRejectedReplyText);
    return false;
  }
  // With a start turn of 3, the third new-turn message brings the count to 0 and ends the
  // fast-forward before it is shown itself.
  const bool reaches_start_turn = type == DMSG_NEW_TURN && skip_turns_ > 0 && --skip_turns_ == 0;
  if (reaches_start_turn || type == DMSG_WIN) SetFastForward(false);

  ShowMessage(message);
  if (type == DMSG_MOVE) {
    // Cards that are sorted within a deck travel without their codes.
    const auto move = MoveFields::Of(message);
    if (move.to.location == ZONE_DECK && !move.EntersZone()) ReloadZone(move.to.controller, ZONE_DECK, kPileQuery);
  }
  return type != DMSG_WIN;
}

bool ReplayPlayer::FeedReply(bool answerable_unasked) {
  const auto reply = replay.ReadReply();
  if (!reply) return false;
  CoreSetReplyBytes(duel_.get(), *reply);
  stops_.CountReply();
  ExpectRecordedStop();
  screen_.BeginBatch(answerable_unasked);
  return true;
}

void ReplayPlayer::ExpectRecordedStop() {
  if (auto stop = replay.ReadStop()) stops_.Expect(std::move(*stop));
}

bool ReplayPlayer::ObeyControls() {
  std::unique_lock lock(mutex_);
  // The step-back request stays set here, for TakeStepBackRequest to find once the duel has been
  // left.
  if (controls_.stop_requested || controls_.step_back_requested) return false;
  const bool swap = std::exchange(controls_.swap_requested, false);
  lock.unlock();
  if (swap) screen_.SwapSides();
  return true;
}

void ReplayPlayer::CountStep() {
  std::unique_lock lock(mutex_);
  ++controls_.step_count;
  const bool step_back_arrived = controls_.steps_to_skip > 0 && --controls_.steps_to_skip == 0;
  lock.unlock();
  if (step_back_arrived) SetFastForward(false);
  // A fast-forward holds the GUI lock between the core's steps, so nobody could end a pause within it.
  if (!fast_forward_) HoldWhilePaused();
}

void ReplayPlayer::HoldWhilePaused() {
  screen_.LetGoOfScreen();
  std::unique_lock lock(mutex_);
  // Checked under the same lock as the wait: a request that came earlier has already sent its
  // wake-up, and the thread would wait on without it.
  if (!controls_.paused || controls_.stop_requested || controls_.step_back_requested) return;
  controls_.waiting_paused = true;
  pause_ended_.wait(lock, [this] { return !controls_.waiting_paused; });
  lock.unlock();
  screen_.BeginBatch(/*answerable_unasked=*/false);
}

// The caller holds `mutex_`.
void ReplayPlayer::EndPause() {
  controls_.waiting_paused = false;
  pause_ended_.notify_all();
}

bool ReplayPlayer::TakeStepBackRequest() {
  const std::lock_guard lock(mutex_);
  if (!std::exchange(controls_.step_back_requested, false) || controls_.stop_requested) return false;
  // Stepping back from step 5 leaves 4 to skip. CountStep counts them off, ends the fast-forward
  // at the fourth and holds there, since `paused` is set below; the step count is then 4.
  controls_.steps_to_skip = std::exchange(controls_.step_count, 0) - 1;
  controls_.paused = true;
  return true;
}

ReplayPlayer::Controls ReplayPlayer::ReadControls() const {
  const std::lock_guard lock(mutex_);
  return controls_;
}

void ReplayPlayer::SetFastForward(bool on) {
  // Asking for the state that already holds does nothing, so callers need not check, and the
  // screen's begin and end calls stay paired.
  if (std::exchange(fast_forward_, on) == on) return;
  if (on) {
    screen_.BeginFastForward();
  } else {
    screen_.EndFastForward();
  }
}

}  // namespace vantor
