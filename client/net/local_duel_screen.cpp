#include "client/net/local_duel_screen.h"

#include <ctime>
#include <utility>

#include "client/net/analyser/analyser.h"
#include "client/net/replay_offer.h"
#include "client/net/screen_hold.h"
#include "common/text.h"
#include "common/wide_format.h"
#include "content/system_config.h"
#include "core/constants/messages.h"
#include "host/protocol.h"
#include "shell/menus/menu_event_receiver.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

// Starts from nothing, so that the duel before leaves no trace. The duel is seen from player 0.
void ShowSetup(ScreenHold& hold, const DuelSetup& setup) {
  DuelScreenInfo& screen = hold.screen;
  hold.field.ResetField();
  ResetAnalyser();
  screen.Reset();
  screen.duel_running = screen.local_is_player0 = true;
  screen.four_player = setup.names.size() == kMaxSeats;
  screen.puzzle_mode = setup.decks.empty();
  screen.rule = static_cast<int32_t>(setup.options >> DOPT_RULE_SHIFT);
  screen.start_life_points = setup.start_lp;
  for (const int side : kSides) hold.SetLifePoints(side, setup.start_lp);
  // Each side's first name is that of the player in its outer seat.
  screen.player_names = {setup.names.front(), setup.names.back()};
  if (screen.four_player) {
    screen.player_names[2] = setup.names[1];
    screen.player_names[3] = setup.names[2];
  }
}

// Whether the prompt that this thread played last was answered by the program itself while its batch caught up.
thread_local bool hurries_past_prompt = false;

// The screen catches up as a room's link does, only its batches end at the prompts instead of at the socket. Cards
// that were moved without their animations lie wherever they stood, so the field is laid out again once it ends. A
// prompt that `ends_catch_up` is answered without the pause that the program takes before its own answers.
void EndBatch(const ScreenHold& hold, bool ends_catch_up = false) {
  if (IsCatchingUpOnThisThread()) hold.field.RelayoutAll();
  BeginPacketOnThisThread(/*catching_up=*/false, StampOnThisThread(), ends_catch_up);
  hurries_past_prompt = false;
}

// An answer that no player gave is no end of a batch that catches up: the rest of it up to the player's next answer
// plays so too, however many prompts the program answers on the way.
void HurryOn() { BeginPacketOnThisThread(/*catching_up=*/true, StampOnThisThread()); }

void ReturnToMenu(ScreenHold& hold, irr::gui::IGUIWindow* window) {
  DuelScreenInfo& screen = hold.screen;
  screen.duel_running = screen.room_duel_started = screen.replay_playing = screen.puzzle_mode = false;
  screen.duel_finished = true;
  hold.CloseDuelScreen();
  hold.app.ShowWithFade(window);
  hold.app.engine_device->setEventReceiver(hold.app.menu_receiver.get());
  hold.app.ExitIfDone();
}

}  // namespace

void LocalDuelScreen::ShowMessage(ByteSpan message) {
  HoldScreenForMessage();
  AnalyzeDuelMessage(message);
  KeepScreenThroughHurriedPile();
}

void LocalDuelScreen::LetGoOfScreen() { LetGoOfPileHold(); }

uint32_t LocalDuelScreen::RunCoreStep(const std::function<uint32_t()>& step) {
  LendPileHoldToCoreStep(fast_forward_lock_);
  const uint32_t run_word = step();
  TakeBackPileHold(fast_forward_lock_);
  return run_word;
}

void LocalDuelScreen::ApplyZoneQuery(uint8_t player, uint8_t location, ByteSpan records) {
  const ScreenHold hold;
  hold.field.ApplyZoneQuery(hold.app.ViewSideOf(player), location, records);
}

void LocalDuelScreen::ApplyCardQuery(uint8_t player, uint8_t location, uint8_t sequence, ByteSpan record) {
  const ScreenHold hold;
  hold.field.ApplyCardQuery(hold.app.ViewSideOf(player), location, sequence, record);
}

void LocalDuelScreen::RelayoutAll() { ScreenHold().field.RelayoutAll(); }

// The program's own notices wait for the player, however many clicks the duel asked for before them.
void LocalDuelScreen::ShowNotice(std::wstring_view text) {
  const PlayedInFull in_full;
  ScreenHold hold;
  hold.ShowNotice(text);
}

void LocalDuelScreen::AddNotice(std::wstring_view text) {
  ScreenHold hold;
  hold.AddNotice(text);
}

void LocalDuelScreen::NoteRecordedAnswer(uint8_t player) {
  const ScreenHold hold;
  vantor::NoteRecordedAnswer(player, hold.screen.puzzle_mode);
}

void LocalDuelScreen::BeginBatch(bool answerable_unasked) {
  if (std::exchange(hurries_past_prompt, false) || (answerable_unasked && IsCatchingUpOnThisThread())) return HurryOn();
  EndBatch(ScreenHold());
}

void LocalDuelScreen::AddScriptErrorLine(const std::string& text) {
  if (errorlog != 0) client_app->AddScriptErrorLine(text);
}

void LocalDuelScreen::ReportStoppedDuel(std::string_view script) {
  ShowNotice(FormatWide(SystemText(kTextDuelStopped), Utf8ToWide(script)));
}

void LocalDuelScreen::WakeForLeaving() {
  client_app->user_reply_flag.Set();
  client_app->local_reply_flag.SetSkipWait(true);
}

void LocalDuelScreen::AbandonWaits() {
  const ScreenHold hold;
  waits_abandoned_ = true;
  SkipMessageWaits(true);
}

void LocalDuelScreen::BeginPlayback(const DuelSetup& setup) {
  PlayDuelMessagesOnThisThread();
  ScreenHold hold;
  ShowSetup(hold, setup);
  hold.screen.replay_playing = true;
  EndBatch(hold);
}

void LocalDuelScreen::RestartPlayback(const DuelSetup& setup) {
  ScreenHold hold;
  const bool swapped = hold.screen.sides_swapped;
  ShowSetup(hold, setup);
  hold.screen.replay_playing = hold.screen.replay_fast_forward = true;
  HidePhaseButtons(hold.app.controls);
  if (swapped) hold.field.SwapSides();
  EndBatch(hold);
}

void LocalDuelScreen::SetupPiles(uint8_t player, size_t main_count, size_t extra_count) {
  const ScreenHold hold;
  hold.field.SetupPiles(hold.app.ViewSideOf(player), static_cast<int>(main_count), static_cast<int>(extra_count));
}

void LocalDuelScreen::BeginFastForward() {
  fast_forward_lock_ = TakeScreen();
  client_app->screen_info.replay_fast_forward = true;
}

void LocalDuelScreen::EndFastForward() {
  client_app->screen_info.replay_fast_forward = false;
  client_app->field_view->RelayoutAll();
  fast_forward_lock_.unlock();
}

void LocalDuelScreen::SwapSides() { ScreenHold().field.SwapSides(); }

// The end of the replay waits for the player, however the duel before it was played.
void LocalDuelScreen::EndPlayback() {
  EndBatch(ScreenHold());
  const PlayedInFull in_full;
  ScreenHold hold;
  hold.app.HideWithFade(hold.app.prompts.card_pick_window);
  hold.ShowNotice(SystemText(kTextReplayOver));
  ReturnToMenu(hold, hold.app.solo.replay_window);
}

void LocalDuelScreen::BeginPuzzle(const DuelSetup& setup) {
  PlayDuelMessagesOnThisThread();
  ScreenHold hold;
  ClientApp& app = hold.app;
  // Leaving the last puzzle or replay switched the wait for replies off.
  app.local_reply_flag.SetSkipWait(waits_abandoned_);
  ShowSetup(hold, setup);
  app.HideWithFade(app.solo.single_window);
  app.BlankCardPanel();
  HidePhaseButtons(app.controls);
  app.controls.quit_screen_button->setText(card_database.SystemString(kTextExit));
  SetVisible({app.info.card_picture_frame, app.info.info_tabs, app.controls.phase_bar, app.controls.quit_screen_button},
             true);
  app.engine_device->setEventReceiver(&hold.field);
  EndBatch(hold);
}

void LocalDuelScreen::SetOpponentName(std::wstring_view name) {
  const ScreenHold hold;
  hold.screen.player_names[kOpponentSide] = name;
}

// An automatic answer has been given by the time the analyser returns, and a prompt that it refused gets none. The
// prompt itself plays in full, on the field as it stands.
void LocalDuelScreen::ShowPrompt(ByteSpan message) {
  LetGoOfPileHold();
  const bool hurried = IsCatchingUpOnThisThread();
  EndBatch(ScreenHold(), /*ends_catch_up=*/hurried);
  client_app->local_reply_flag.Clear();
  if (!AnalyzeDuelMessage(message)) return client_app->local_reply_flag.Wait();
  hurries_past_prompt = hurried;
}

std::optional<std::wstring> LocalDuelScreen::OfferReplay() {
  EndBatch(ScreenHold());
  const PlayedInFull in_full;
  ScreenHold hold;
  return AskForReplayName(hold, std::time(nullptr));
}

void LocalDuelScreen::ReportUnsavedReplay() { ShowNotice(SystemText(kTextSaveFailed)); }

// On the puzzle list, as a replay that cannot be played is refused on the replay list.
void LocalDuelScreen::ReportUnstartedPuzzle(std::wstring_view name) {
  const std::wstring text = FormatWide(SystemText(kTextPuzzleUnstarted), name);
  ClientApp::AppendErrorLog(WideToUtf8(text));
  const ScreenHold hold;
  hold.app.ShowErrorBox(text, GID_PUZZLES_REFUSED);
}

void LocalDuelScreen::EndPuzzle() {
  ScreenHold hold;
  ReturnToMenu(hold, hold.app.solo.single_window);
}

}  // namespace vantor
