// The duel screen's buttons that belong to no prompt: playback, notices, the games before a duel, and leaving.
#include <array>
#include <string_view>

#include "client/field/input/handlers.h"
#include "client/net/pending_reply.h"
#include "client/net/server_link.h"
#include "client/net/start_window.h"
#include "core/constants/messages.h"
#include "host/protocol.h"
#include "host/puzzle_mode.h"
#include "host/replay_player.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

// Keeps the buttons in step with the player: resume and the two step buttons are there only while
// paused, hold only while running. Pausing from elsewhere without this call would leave the wrong
// set on screen.
void SetPlaybackPaused(bool paused) {
  const DuelControls& gui = client_app->controls;
  SetVisible({gui.playback_resume_button, gui.playback_step_button, gui.playback_step_back_button}, paused);
  gui.playback_hold_button->setVisible(!paused);
  client_app->replay_player->Pause(paused, /*step=*/false);
}

// Leaves the duel with no question asked, as a watcher has nothing to concede. ExitIfDone comes
// last, when the connection is closed and the screen is already torn down.
void StopWatching() {
  ServerLink::Close(/*exiting=*/false);
  client_app->TearDownDuelScreen();
  ReturnFromRoomDuel();
  client_app->ExitIfDone();
}

}  // namespace

// The default case takes every id of the routed range that has no case of its own, and stops the
// replay. An id added to that range therefore needs its own case.
void OnPlaybackButton(FieldView&, int id) {
  if (!client_app->screen_info.replay_playing) return;
  PlayClick();
  ReplayPlayer& player = *client_app->replay_player;
  switch (id) {
    case GID_PLAYBACK_RESUME: return SetPlaybackPaused(false);
    case GID_PLAYBACK_HOLD: return SetPlaybackPaused(true);
    case GID_PLAYBACK_STEP_ONE: return player.Pause(/*pause=*/false, /*step=*/true);
    case GID_PLAYBACK_STEP_BACK: return player.StepBack();
    default: return player.Stop(/*exit=*/false);
  }
}

// A replay is turned round locally by its player, while a watcher of a live duel has to ask for
// the swap. For a duelist the click only makes its sound.
void OnSwapSidesButton(FieldView&, int) {
  PlayClick();
  if (client_app->screen_info.replay_playing) {
    client_app->replay_player->SwapSides();
  } else if (client_app->screen_info.self_slot == SEAT_WATCHER) {
    RequestSideSwap();
  }
}

void OnSaveNameButton(FieldView&, int id) {
  ClientApp& app = *client_app;
  const bool confirmed = id == GID_INPUT_OK;
  // Confirming an empty name does nothing at all: the window stays open and the flag stays unset.
  // Cancelling is accepted with or without a name.
  if (confirmed && std::wstring_view(app.dialogs.text_input_edit->getText()).empty()) return;
  PlayClick();
  // Stored before the flag is set, so that whoever wakes on the flag finds the answer in place.
  app.replay_save_confirmed = confirmed;
  app.HideWithFade(app.dialogs.text_input_window);
  app.save_prompt_flag.Set();
}

void OnNoticeClose(FieldView&, int) {
  PlayClick();
  client_app->HideWithFade(client_app->dialogs.notice_window);
  client_app->user_reply_flag.Set();
}

// The hand game is played by the room before a duel, and by the core when a card asks for it. Once the duel has begun,
// a sign answers nothing but the core's prompt.
void OnHandSign(FieldView& field, int id) {
  // Signs count from 1: GID_HANDSIGN_1 gives 1 and GID_HANDSIGN_3 gives 3, which needs the three
  // ids to be consecutive.
  const auto sign = static_cast<uint8_t>(id - GID_HANDSIGN_1 + 1);
  // The window goes at once, without a fade, so the core's answer below needs no window to wait
  // for.
  client_app->prompts.hand_game_window->setVisible(false);
  if (OpenPromptType() == DMSG_HAND_GAME_PROMPT) return SendAnswer(field, sign);
  if (client_app->screen_info.room_duel_started) return;
  client_app->controls.field_hint_text->setText(L"");
  client_app->controls.field_hint_text->setVisible(true);
  SendToServer(UP_HAND_SIGN, std::array{sign});
}

void OnTurnOrderButton(FieldView&, int id) {
  PlayClick();
  client_app->HideWithFade(client_app->prompts.first_turn_window);
  // The message is one byte: 1 to go first, 0 to go second.
  SendToServer(UP_TURN_ORDER, std::array{static_cast<uint8_t>(id == GID_GO_FIRST)});
}

void OnQuitButton(FieldView&, int) {
  PlayClick();
  ClientApp& app = *client_app;
  if (app.screen_info.puzzle_mode) {
    // Waits for a local answer are told to end before the puzzle is stopped, as the duel may be
    // waiting for one at this moment.
    app.local_reply_flag.SetSkipWait(true);
    app.puzzle->Stop(/*exit=*/false);
  } else if (app.screen_info.self_slot == SEAT_WATCHER) {
    StopWatching();
  } else {
    app.PopupWithFade(app.prompts.concede_window);
  }
}

// Both buttons close the window, but only the confirming one tells the server. Nothing else on the
// screen is changed here.
void OnConcedeButton(FieldView&, int id) {
  PlayClick();
  if (id == GID_CONCEDE_CONFIRM) SendToServer(UP_CONCEDE);
  client_app->HideWithFade(client_app->prompts.concede_window);
}

}  // namespace vantor
