// The list of replays: describing, watching, deleting and renaming one, and exporting its decks.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <cwchar>
#include <iomanip>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <utility>

#include "client/field/field_view.h"
#include "common/text.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "content/deck_store.h"
#include "host/replay_player.h"
#include "shell/client_app.h"
#include "shell/menus/list_boxes.h"
#include "shell/menus/menu_actions.h"
#include "shell/menus/menu_event_receiver.h"
#include "shell/system_strings.h"
#include "shell/text_wrap.h"

namespace vantor {
namespace {

constexpr int kInfoWidth = 180;

// A bare name would first be looked for in the working folder.
std::wstring ListedPath(std::wstring_view name) { return FormatWide(L"%ls/%ls", kReplayFolder, name); }

// Expects a replay that has been opened. ReadName takes no seat and is called once for each, so
// the names must be read in seat order. With four players the separator stands before seat 2,
// otherwise before seat 1.
std::wstring Description(ReplayFile& replay) {
  const std::time_t recorded_at = replay.head().RecordedAt();
  std::tm local{};
  localtime_r(&recorded_at, &local);
  std::wostringstream text;
  text << std::put_time(&local, L"%Y/%m/%d %H:%M:%S\n");
  const int team_size = replay.head().Has(RPF_FOUR_PLAYERS) ? 2 : 1;
  for (int seat = 0; seat < 2 * team_size; ++seat) {
    if (seat == team_size) text << L"===VS===\n";
    const std::wstring name = replay.ReadName();
    // A player who gave no name, as in a puzzle played under the first settings, would leave a blank line.
    text << ClientApp::ShownName(name) << L'\n';
  }
  return text.str();
}

// Turn 1 is the beginning, so nothing is passed over.
int StartTurn(const wchar_t* text) {
  // Text without a leading number gives 0, which counts as the beginning like turn 1. "5" gives 5,
  // and a number too large for an int is cut to the largest int before the cast.
  const long turn = std::wcstol(text, nullptr, 10);
  return turn <= 1 ? 0 : static_cast<int>(std::min<long>(turn, std::numeric_limits<int>::max()));
}

// Swaps the menus for the controls of playback. The buttons for resuming and stepping start hidden
// while the hold button is shown, as playback begins running. The event receiver is changed last,
// and from then on input goes to the field view and no longer to the menus.
void ShowPlaybackScreen(ClientApp& app) {
  const DuelControls& controls = app.controls;
  app.BlankCardPanel();
  SetVisible({app.info.card_picture_frame, app.info.info_tabs, controls.playback_bar, controls.playback_hold_button,
              controls.phase_bar},
             true);
  SetVisible({controls.playback_resume_button, controls.playback_step_button, controls.playback_step_back_button},
             false);
  app.field_view->ResetField();
  app.HideWithFade(app.solo.replay_window);
  app.engine_device->setEventReceiver(app.field_view.get());
}

// Codes that the card database does not know are left out, so an exported deck can be shorter than
// the one that was played.
DeckList::Cards KnownCards(std::span<const uint32_t> codes) {
  DeckList::Cards cards;
  for (const uint32_t code : codes) {
    if (const CardRecord* card = card_database.FindCardRecord(code)) cards.push_back(card);
  }
  return cards;
}

// A player's name is a stranger's text, and must not lead out of the deck folder.
std::wstring ReplaceSlashes(std::wstring name) {
  std::ranges::replace(name, L'/', L'_');
  return name;
}

// Writes one file per deck, numbered from 1, so two players with the same name still get separate
// files. The third part of the list, the side deck, stays empty. A failed write does not stop the
// loop: the remaining decks are still written, and the result is false.
bool WriteDecks(const DuelSetup& setup, std::wstring_view replay_name) {
  bool all_written = true;
  for (size_t i = 0; i < setup.decks.size(); ++i) {
    const DeckList deck = {KnownCards(setup.decks[i].main_deck), KnownCards(setup.decks[i].extra_deck), {}};
    const std::wstring player = ReplaceSlashes(setup.names[SeatOfDeck(i)]);
    all_written &= DeckStore::WriteDeckFile(deck, FormatWide(L"deck/%ls-%d %ls.vtd", replay_name, i + 1, player));
  }
  return all_written;
}

// The switch has no default, and the return after it covers a value outside the enumerators. kNone
// shares the text for an unreadable file, so that a failed opening without a stated reason still
// gets a message.
SystemStringId RefusalText(ReplayRefusal refusal) {
  switch (refusal) {
    case ReplayRefusal::kNone:
    case ReplayRefusal::kUnreadable: return kTextReplayFileUnreadable;
    case ReplayRefusal::kNotAReplay: return kTextNotAReplay;
    case ReplayRefusal::kTooLong: return kTextReplayTooLong;
    case ReplayRefusal::kDamaged: return kTextReplayDamaged;
  }
  return kTextReplayDamaged;
}

// Why the replay cannot be played, or nothing when it is ready to play from its start.
std::optional<SystemStringId> Refusal(ReplayFile& replay, std::wstring_view path) {
  if (!replay.Open(path)) return RefusalText(replay.refusal());
  if (!replay.head().IsPlayableVersion()) return kTextReplayVersionUnplayable;
  if (!replay.ReadSetup()) return kTextReplayDamaged;
  return std::nullopt;
}

// The player learns why on the screen and in error.log. A replay that the command line asked for ends the action once
// the message is read.
void RefuseReplay(ClientApp& app, std::wstring_view path, SystemStringId reason) {
  const wchar_t* what = card_database.SystemString(kTextReplayUnreadable);
  const wchar_t* why = card_database.SystemString(reason);
  ClientApp::AppendErrorLog(WideToUtf8(FormatWide(L"%ls %ls (%ls)", what, why, path)));
  app.ShowErrorBox(FormatWide(L"%ls\n%ls", what, why), GID_REPLAYS_REFUSED);
}

}  // namespace

// Puts the start turn back to 1 and clears the description, since both belong to a replay that was
// selected before the list is filled again.
void ResetReplayWindow(ClientApp& app) {
  app.solo.replay_start_turn_edit->setText(L"1");
  app.solo.replay_info_text->setText(L"");
  app.FillReplayList();
}

// Uses a ReplayFile of its own, so selecting an entry does not disturb the one that the player
// holds. If nothing is selected or the file cannot be opened, the previous description and start
// turn stay.
void DescribeReplay(ClientApp& app) {
  const auto name = SelectedName(app.solo.replay_list);
  ReplayFile replay;
  if (!name || !replay.Open(ListedPath(*name))) return;
  app.solo.replay_start_turn_edit->setText(L"1");
  WrapTextToWidth(app.solo.replay_info_text, kInfoWidth, app.skin_font.get(), Description(replay));
}

void WatchReplay(ClientApp& app) {
  // Taking the flag clears it at once, so a request from the command line is served a single time,
  // even when the function returns early below.
  const bool from_command_line = std::exchange(app.open_pending, false);
  const auto name = SelectedName(app.solo.replay_list);
  ReplayPlayer& player = *app.replay_player;
  // The check for a running replay must come before Refusal, which opens the new file in the
  // player's own replay object and would pull the current one away from under the playback.
  if (player.IsRunning() || (!from_command_line && !name)) return;
  // The name from the command line is used as the path as it stands, while a name from the list
  // gets the replay folder in front.
  const std::wstring path = from_command_line ? app.open_name : ListedPath(*name);
  if (const auto reason = Refusal(player.replay, path)) return RefuseReplay(app, path, *reason);
  ShowPlaybackScreen(app);
  // Refusal has left the replay opened with its setup read, which is the state that Start relies
  // on.
  player.Start(StartTurn(app.solo.replay_start_turn_edit->getText()));
}

// The entry leaves the list only after the file is gone, so a failed deletion keeps both. Later
// entries move up by one, which makes an index taken earlier stale.
void DeleteReplay(ClientApp& app, int index) {
  if (!ReplayFile::Delete(app.solo.replay_list->getListItem(index))) return;
  app.solo.replay_info_text->setText(L"");
  app.solo.replay_list->removeItem(index);
}

void RenameReplay(ClientApp& app, int index) {
  std::wstring name = app.dialogs.text_input_edit->getText();
  // A name typed without the extension gets it, and one that ends in it in other letter case is
  // kept as typed.
  if (!EndsWithIgnoringCase(name, kReplayExtension)) name += kReplayExtension;
  if (ReplayFile::Rename(app.solo.replay_list->getListItem(index), name)) {
    // The entry is changed in place, so it keeps its position and the indexes of the others stay
    // valid.
    app.solo.replay_list->setItem(index, name.c_str(), /*icon=*/-1);
  } else {
    app.ShowMessageBox(card_database.SystemString(kTextRenameFailed));
  }
}

// The setup is read only if the file opens, and a failure of either step ends in the same error as
// a failed write. A puzzle returns before that test, without any message.
void ExportDecks(ClientApp& app) {
  const auto name = SelectedName(app.solo.replay_list);
  if (!name) return;
  ReplayFile replay;
  const auto setup = replay.Open(ListedPath(*name)) ? replay.ReadSetup() : std::nullopt;
  if (replay.head().Has(RPF_PUZZLE)) return;  // its script lays the cards out
  if (setup && WriteDecks(*setup, *name)) {
    app.ShowBriefHint(card_database.SystemString(kTextSaved));
  } else {
    app.ShowErrorBox(card_database.SystemString(kTextExportFailed));
  }
}

// Any action other than GID_REPLAYS_REMOVE is treated as renaming. Without a selected entry no
// dialog opens and nothing becomes pending.
void MenuEventReceiver::AskAboutReplay(ClientApp& app, GuiId action) {
  const auto name = SelectedName(app.solo.replay_list);
  if (!name) return;
  if (action == GID_REPLAYS_REMOVE) {
    app.ShowQuery(*name + L"\n" + card_database.SystemString(kTextAskDeleteReplay));
  } else {
    app.dialogs.text_input_window->setText(card_database.SystemString(kTextRenameReplayTitle));
    app.dialogs.text_input_edit->setText(name->c_str());
    app.PopupWithFade(app.dialogs.text_input_window);
  }
  pending_action = action;
  // The index is remembered now, so the answer concerns the entry that was asked about even if the
  // selection changes while the dialog is open.
  pending_index = app.solo.replay_list->getSelected();
}

void MenuEventReceiver::TakeAnswer(ClientApp& app, irr::gui::IGUIWindow* dialog, GuiId confirmed_action) {
  app.HideWithFade(dialog);
  // Both pending values are cleared whatever the answer turns out to be, so one question leads to
  // at most one deletion or renaming. The index is kept in a local because the field is already -1
  // when the action runs.
  const int index = std::exchange(pending_index, -1);
  if (std::exchange(pending_action, GID_NONE) != confirmed_action) return;
  if (confirmed_action == GID_REPLAYS_REMOVE) DeleteReplay(app, index);
  if (confirmed_action == GID_REPLAYS_RENAME) RenameReplay(app, index);
}

}  // namespace vantor
