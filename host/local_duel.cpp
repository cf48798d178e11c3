/*
 * Drives a duel on its own thread and keeps the screen's cards in step with the core. RunDuel
 * alternates between advancing the core and handing its batch to `play`, and `stops_` counts those
 * batches to tell where a clock ended the duel. ShowMessage passes a message to the screen and
 * then queries the core for the zones that this type of message may have changed. `running_` is
 * shared between the threads: it is set before the thread starts and cleared as its last act.
 */
#include "host/local_duel.h"

#include <utility>

#include "host/duel_setup.h"
#include "host/message_fields.h"
#include "host/message_length.h"

namespace vantor {
namespace {

constexpr char kLostPaceLine[] =
    "The playback ends here: this machine could not run a script as fast as the recorded duel needs. The duel did not "
    "stop here.";

// The three types named here have a layout, so IsCoreMessage accepts them, and they must be left
// out by name.
bool IsShown(uint8_t type) {
  return IsCoreMessage(type) && type != DMSG_AI_NAME && type != DMSG_SHOW_HINT && type != DMSG_MATCH_WIN_BY_CARD;
}

}  // namespace

void LocalDuel::StartThread(std::function<void()> run) {
  // A thread that has finished still counts as joinable, and assigning over a joinable std::thread
  // ends the program.
  if (thread_.joinable()) thread_.join();
  // Set here and not on the new thread, so that IsRunning is true as soon as this returns.
  running_ = true;
  thread_ = std::thread([this, run = std::move(run)] {
    const ScopedCoreLog log([this](const std::string& text) { screen_.AddScriptErrorLine(text); });
    run();
    running_ = false;
  });
}

void LocalDuel::ReleaseThread(bool exit) {
  if (!exit) {
    // This only wakes the thread and does not join it, so it may still be running afterwards.
    if (running_) screen_.WakeForLeaving();
    return;
  }
  if (running_) screen_.AbandonWaits();
  if (thread_.joinable()) thread_.join();
}

LocalDuel::Halt LocalDuel::RunDuel(const std::function<bool(ByteSpan batch)>& play) {
  for (bool over = false; !over;) {
    // Asked before advancing, because the stopped batch was never played: with 3 recorded batches,
    // three calls of CoreAdvance go through after the last reply and the fourth is not made.
    // Nothing here calls CountReply, so whoever answers the core must, or the count runs on.
    if (auto due = stops_.RecordedStopDue()) return EndByClock(std::move(*due));
    const uint32_t run_word = screen_.RunCoreStep([this] { return CoreAdvance(duel_.get()); });
    // The reader has logged the script; what followed would not be the duel that the cards make.
    if (TakeUnreadScript()) return {};
    if (auto stop = stops_.AfterAdvance(run_word, [this] { return CoreGetStopReason(duel_.get()); })) {
      // A clock decides only where it runs the duel first: a slower machine must not rewrite the recorded one.
      return follows_recording_ ? LosePace() : EndByClock(std::move(*stop));
    }
    // Only noted here: the last batch must still be played before the loop ends.
    over = (run_word & RUN_DUEL_OVER) != 0;
    if (!play(CoreTakeMessages(duel_.get()))) return {};
  }
  return {};
}

LocalDuel::Halt LocalDuel::EndByClock(DuelStop stop) {
  screen_.AddScriptErrorLine(StopLogLine(stop));
  return {.stop = std::move(stop)};
}

LocalDuel::Halt LocalDuel::LosePace() {
  screen_.AddScriptErrorLine(kLostPaceLine);
  return {.lost_pace = true};
}

void LocalDuel::ShowMessage(ByteSpan message) {
  const uint8_t type = message.front();
  if (!IsShown(type)) return;
  screen_.ShowMessage(message);
  switch (type) {
    case DMSG_DECK_SHUFFLED: return ReloadZone(PlayerOf(message), ZONE_DECK, kPileQuery);
    case DMSG_DECK_GRAVE_SWAPPED: return ReloadZone(PlayerOf(message), ZONE_GRAVE, kPileQuery);
    case DMSG_DECK_REVERSED: return ReloadPiles(ZONE_DECK);
    case DMSG_MOVE:
      // A move from the hand to a monster zone is reloaded, but a shift between two monster zones
      // of one player is not, since location and controller stay the same.
      if (const auto move = MoveFields::Of(message); move.EntersZone()) ReloadCard(move.to);
      return;
    // These messages have bodies of two bytes at most, too few to name the cards that changed, so
    // both players' monsters, spells and hands are all read again.
    case DMSG_NEW_PHASE:
    case DMSG_SUMMONED:
    case DMSG_SPECIAL_SUMMONED:
    case DMSG_FLIP_SUMMONED:
    case DMSG_CHAIN_ADDED:
    case DMSG_CHAIN_RESOLVED:
    case DMSG_CHAIN_FINISHED:
    case DMSG_DAMAGE_STEP_BEGIN:
    case DMSG_DAMAGE_STEP_END: return ReloadVisibleZones();
    case DMSG_PARTNERS_SWAPPED:
      ReloadZone(PlayerOf(message), ZONE_DECK, kPileQuery);
      return ReloadZone(PlayerOf(message), ZONE_EXTRA, kPileQuery);
    // The new layout comes last, when the screen has the reloaded cards.
    case DMSG_FIELD_SNAPSHOT: ReloadAllZones(); return screen_.RelayoutAll();
  }
}

void LocalDuel::ReloadForPrompt(uint8_t type) {
  if (type == DMSG_PROMPT_BATTLE || type == DMSG_PROMPT_MAIN) ReloadVisibleZones();
}

void LocalDuel::ReloadZone(uint8_t player, uint8_t location, uint32_t query_mask) {
  screen_.ApplyZoneQuery(player, location, CoreDescribeZone(duel_.get(), player, location, query_mask, false));
}

void LocalDuel::ReloadPiles(uint8_t location) { ReloadZones({location}, kPileQuery); }

void LocalDuel::ReloadZones(std::initializer_list<uint8_t> locations, uint32_t query_mask) {
  for (const uint8_t location : locations) {
    for (const uint8_t player : {0, 1}) ReloadZone(player, location, query_mask);
  }
}

void LocalDuel::ReloadVisibleZones() { ReloadZones({ZONE_MONSTER, ZONE_SPELL, ZONE_HAND}, kCardQuery); }

void LocalDuel::ReloadAllZones() {
  ReloadZones({ZONE_MONSTER, ZONE_SPELL, ZONE_HAND, ZONE_DECK, ZONE_EXTRA, ZONE_GRAVE, ZONE_REMOVED}, kWholeCardQuery);
}

void LocalDuel::ReloadCard(PackedLocation place) {
  const auto record =
      CoreDescribeCard(duel_.get(), place.controller, place.location, place.sequence, kCardQuery, false);
  screen_.ApplyCardQuery(place.controller, place.location, place.sequence, record);
}

}  // namespace vantor
