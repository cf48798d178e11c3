// Showing the common dialogs, and taking the duel screen down.
#include "client/net/lan_search.h"
#include "shell/audio_player.h"
#include "shell/client_app.h"
#include "shell/text_wrap.h"

namespace vantor {

// The box is modal and hangs from no window of the program; `id` becomes its element id, by which
// its closing can be told from that of another box.
void ClientApp::ShowMessageBox(const std::wstring& text, int id) {
  gui_environment->addMessageBox(L"", text.c_str(), /*modal=*/true, irr::gui::EMBF_OK, /*parent=*/nullptr, id);
}

void ClientApp::ShowErrorBox(const std::wstring& text, int id) {
  audio_player.TriggerEffect(SFX_MESSAGE_BOX);
  ShowMessageBox(text, id);
}

void ClientApp::ShowBriefHint(const std::wstring& text) {
  constexpr int kHintFrames = 20;
  dialogs.hint_text->setText(text.c_str());
  PopupWithFade(dialogs.hint_window, kHintFrames);
}

void ClientApp::ShowQuery(std::wstring_view text) {
  // The text comes first, so that the window already has its fitted size when the fade starts.
  SetQueryText(text);
  PopupWithFade(dialogs.query_window);
}

namespace {

// A fade that is under way goes on towards the window's new size, and a later one opens to it.
void KeepFadesToSize(ClientApp& app, irr::gui::IGUIElement* window) {
  // Compares by element, so fades of other windows keep their rectangles. With no fade of this
  // window listed, nothing changes.
  for (WindowFade& fade : app.window_fades) {
    if (fade.element == window) fade.full_rect = window->getRelativePosition();
  }
}

}  // namespace

// Works in a fixed order: the wrapped text decides the window's size, and the fades then take that
// size over. Showing the window is left to the caller.
void ClientApp::SetNoticeText(std::wstring_view text) {
  WrapTextToWidth(dialogs.notice_text, kDialogTextWidth, skin_font.get(), text);
  FitDialogToText(dialogs.notice_window, dialogs.notice_text, {dialogs.notice_close_button}, *this);
  // Has to follow the fitting, since it copies the rectangle that the window has at this moment.
  KeepFadesToSize(*this, dialogs.notice_window);
}

void ClientApp::SetQueryText(std::wstring_view text) {
  WrapTextToWidth(dialogs.query_text, kDialogTextWidth, skin_font.get(), text);
  FitDialogToText(dialogs.query_window, dialogs.query_text, {dialogs.query_yes_button, dialogs.query_no_button}, *this);
  KeepFadesToSize(*this, dialogs.query_window);
}

void ClientApp::SetCursorIcon(irr::gui::ECURSOR_ICON icon) {
  irr::gui::ICursorControl* cursor = engine_device->getCursorControl();
  // Leaves the cursor alone when it already has this icon, so repeated calls cost only a
  // comparison.
  if (cursor->getActiveIcon() != icon) cursor->setActiveIcon(icon);
}

void ClientApp::HideChainButtons() {
  SetVisible({controls.chain_never_button, controls.chain_always_button, controls.chain_possible_button,
              controls.cancel_or_finish_button, controls.field_swap_button, controls.shuffle_hand_button,
              prompts.concede_window},
             false);
}

// Hides the windows at once instead of fading them out. It empties no lists, which
// TearDownDuelScreen does after calling it.
void ClientApp::HideAllDuelWindows() {
  HideChainButtons();
  // A fade shows its window again with every step, so one that is still opening must close by itself.
  for (WindowFade& fade : window_fades) {
    // Fades that are already closing are left as they are, since they end with the window hidden
    // anyway.
    if (fade.opening) fade.auto_close_frames = 1;
  }
  SetVisible({dialogs.hint_window, dialogs.notice_window, dialogs.query_window, dialogs.text_input_window}, false);
  SetVisible({prompts.announce_attribute_window, prompts.announce_card_window, prompts.announce_number_window,
              prompts.announce_race_window, prompts.card_pick_window, prompts.card_view_window,
              prompts.first_turn_window, prompts.hand_game_window, prompts.choice_window, prompts.position_window},
             false);
  SetVisible({controls.command_menu_window, controls.phase_bar, controls.playback_bar, controls.field_hint_text,
              controls.hover_tip_text},
             false);
}

void ClientApp::TearDownDuelScreen() {
  HideAllDuelWindows();
  SetVisible({info.card_picture_frame, info.info_tabs, controls.chat_window, controls.quit_screen_button,
              decks.side_done_button, decks.side_shuffle_button, decks.side_sort_button, decks.side_reload_button},
             false);
  // Each list box is cleared together with the data kept beside it, the log with its codes and the
  // rooms with `lan_rooms`, so that neither outlasts the other.
  info.duel_log_list->clear();
  log_codes.clear();
  lobby.lan_room_list->clear();
  LanSearch::lan_rooms.clear();
  ResetInfoPanels();
  PlaceChatBar();
  // Comes last, because it releases the thread waiting in RequestScreenClose, which may then count
  // on the lists and windows being cleared.
  screen_closed_flag.Set();
}

// Blocks until the screen is taken down. The thread that runs TearDownDuelScreen must not call
// this, or it would wait for a flag that it has to set itself.
void ClientApp::RequestScreenClose() {
  // Cleared before the request goes out: a flag still set from an earlier teardown would end the
  // wait at once, and clearing it later could wipe out the answer.
  screen_closed_flag.Clear();
  close_request_flag.Set();
  screen_closed_flag.Wait();
}

}  // namespace vantor
