/*
 * Proposes the recording time as the replay's name, then either accepts it by itself, when
 * automatic saving is on, or asks the user.
 */
#include "client/net/replay_offer.h"

#include <array>
#include <cwchar>

#include "client/net/pending_reply.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

std::wstring TimeAsName(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  std::array<wchar_t, 40> name{};
  // `wcsftime` returns the length written, here 19 characters, which becomes the string's length.
  return {name.data(), std::wcsftime(name.data(), name.size(), L"%Y-%m-%d %H-%M-%S", &local)};
}

}  // namespace

std::optional<std::wstring> AskForReplayName(ScreenHold& hold, std::time_t recorded_at) {
  constexpr int kSavedHintFrames = 30;
  ClientApp& app = hold.app;
  const std::wstring name = TimeAsName(recorded_at);
  AbandonPrompt();
  app.dialogs.text_input_edit->setText(name.c_str());
  // Also the answer if `WaitFor` below skips its wait: the value is then still false, and no name
  // is returned.
  app.replay_save_confirmed = app.options.opt_auto_save_replay_check->isChecked();
  if (app.replay_save_confirmed) {
    app.ShowBriefHint(hold.WrapForDialog(SystemText(kTextReplaySavedAs, name)));
    hold.Wait(kSavedHintFrames);
  } else {
    app.dialogs.text_input_window->setText(card_database.SystemString(kTextSaveReplay));
    app.PopupWithFade(app.dialogs.text_input_window);
    hold.WaitFor(app.save_prompt_flag);
  }
  if (!app.replay_save_confirmed) return std::nullopt;
  return app.dialogs.text_input_edit->getText();
}

}  // namespace vantor
