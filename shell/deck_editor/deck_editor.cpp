// Opening and closing the screen, routing its events, and the questions it asks.
#include "shell/deck_editor/deck_editor.h"

#include <ctime>
#include <span>
#include <utility>

#include "client/field/field_view.h"
#include "common/shuffle.h"
#include "content/card_database.h"
#include "engine_ext/device/window_device.h"
#include "shell/audio_player.h"
#include "shell/client_app.h"
#include "shell/menus/list_boxes.h"
#include "shell/menus/menu_actions.h"
#include "shell/menus/menu_event_receiver.h"

namespace vantor {
namespace {

using namespace irr::gui;

constexpr float kZoomButtonStep = 0.2f;

// Stands for "no ban list", so that `ban_limits` can point at something even then. It has no
// entries.
const BanList::Limits kNoLimits;

// A setting that names no list counts as the first.
const BanList::Limits& ConfiguredLimits(const SystemConfig& config) {
  const std::vector<BanList>& lists = deck_store.ban_lists;
  if (!config.use_lflist || lists.empty()) return kNoLimits;
  // With three lists, a setting of 2 takes the last one, while 3 or -1 falls back to the first.
  const bool listed = config.default_lflist >= 0 && config.default_lflist < std::ssize(lists);
  return lists[listed ? config.default_lflist : 0].limits;
}

std::array<size_t, 3> SizesOf(const DeckList& deck) {
  return {deck.main_deck.size(), deck.extra_deck.size(), deck.side_deck.size()};
}

}  // namespace

// `pack_deck_paths` is declared before `library` and so already exists when it is passed on here.
DeckEditor::DeckEditor(ClientApp& application)
    : ban_limits(&kNoLimits), app(application), library(deck_store.current_deck, application.config, pack_deck_paths) {}

void DeckEditor::Open() {
  app.deck_editing = true;
  app.side_editing = false;
  app.BlankCardPanel();
  ShowEditorPanels(true);
  app.controls.quit_screen_button->setText(card_database.SystemString(kTextLeaveEditor));

  // Points into `deck_store.ban_lists`, which must not be rebuilt while this pointer is in use.
  ban_limits = &ConfiguredLimits(app.config);
  // Built at the first opening and kept after Close, so later openings skip the work.
  if (!card_search) card_search.emplace();
  shuffle_engine.seed(static_cast<uint32_t>(std::time(nullptr)));
  pending_action = GID_NONE;
  EmptyResults();
  ResetPointer();
  LoadOpeningDeck();
  // Comes last, so that the first event finds results, pointer and deck set up.
  app.engine_device->setEventReceiver(this);
}

void DeckEditor::Close() {
  app.deck_editing = false;
  app.BlankCardPanel();
  ShowEditorPanels(false);
  ClosePreview();
  SetVisible(
      {app.search.category_filter_window, app.dialogs.hint_window, app.search.result_scroll, app.decks.pack_scroll},
      false);
  app.PlaceChatBar();
  app.PopupWithFade(app.main_menu.main_menu_window);
  // From here on the menus get the events; this undoes the last step of Open.
  app.engine_device->setEventReceiver(app.menu_receiver.get());
  app.ResetInfoPanels();
  // Done before ExitIfDone, just as DoConfirmed does it before closing the device.
  RememberDeck(library.loaded(), app.config);
  app.ExitIfDone();
}

// Open and Close share this list, so that whatever one shows the other hides.
void DeckEditor::ShowEditorPanels(bool shown) {
  SetVisible({app.info.info_tabs, app.info.card_picture_frame, app.decks.deck_panel, app.search.search_panel,
              app.search.result_order_panel, app.controls.quit_screen_button},
             shown);
}

// The deck must already be in `deck_store.current_deck`, because its sizes at this moment are what
// FinishSideDecking demands.
void DeckEditor::BeginSideDecking() {
  EmptyResults();
  ResetPointer();
  side_start_sizes = SizesOf(deck_store.current_deck);
}

void DeckEditor::FinishSideDecking() {
  // Each part is compared separately. From 40, 15 and 15 cards, exchanging a main card for a side
  // card is accepted, but moving one to the side gives 39, 15 and 16 and is refused. The deck then
  // stays as it is, and the player goes on editing.
  if (SizesOf(deck_store.current_deck) != side_start_sizes) {
    return app.ShowErrorBox(card_database.SystemString(kTextSideSizesDiffer));
  }
  app.BlankCardPanel();
  SubmitDeck(deck_store.current_deck);
}

// A snapshot of card counts and scroll positions. It goes out of date with the next edit or
// scroll, so take a new one each time.
DeckGrid DeckEditor::Grid() const {
  const auto count = [this](DeckPart part) { return static_cast<int>(CardsShownIn(part).size()); };
  const bool pack_view = !app.side_editing && library.category_index() == kPackCategory;
  return {.main_count = count(DeckPart::kMain),
          .extra_count = count(DeckPart::kExtra),
          .side_count = count(DeckPart::kSide),
          .result_count = count(DeckPart::kResults),
          .pack_view = pack_view,
          .first_pack_row = app.decks.pack_scroll->getPos(),
          .first_result = app.search.result_scroll->getPos()};
}

const DeckList::Cards& DeckEditor::CardsShownIn(DeckPart part) const {
  const DeckList::Cards* cards = CardsOf(deck_store.current_deck, part);
  // CardsOf gives null for a part that is not in the deck, which leaves the search results. The
  // caller gets a reference to the live list, not a copy.
  return cards ? *cards : search_results;
}

// In side decking the library's state does not count, as the deck being changed is the one for the
// match.
bool DeckEditor::IsReadOnly() const { return !app.side_editing && library.read_only(); }

// GID_NONE lies in no pop-up's range, so any visible pop-up blocks it.
bool DeckEditor::IsPopupOpen() const { return IsBlocked(GID_NONE); }

// While a pop-up is open, only its own elements act.
bool DeckEditor::IsBlocked(int id) const {
  // A pop-up's own elements are a run of consecutive ids, so a new id in the enumeration must go
  // inside or outside these ranges on purpose.
  const auto blocks = [id](const IGUIWindow* popup, GuiId first, GuiId last) {
    return popup->isVisible() && (id < first || id > last);
  };
  // Every visible pop-up has a say. The manager's range reaches to the end of the input window's,
  // so with both open the input window's buttons still act while the narrower range stops the rest
  // of the manager.
  return blocks(app.search.category_filter_window, GID_CATEGORY_FILTER_OK, GID_CATEGORY_FILTER_OK) ||
         blocks(app.search.marker_filter_window, GID_MARKER_FILTER_OK, GID_MARKER_FILTER_OK) ||
         blocks(app.dialogs.query_window, GID_QUERY_YES, GID_QUERY_NO) ||
         blocks(app.decks.manage_input_window, GID_MANAGE_INPUT_OK, GID_MANAGE_INPUT_CANCEL) ||
         blocks(app.decks.deck_manager_window, GID_MANAGE_WINDOW, GID_MANAGE_INPUT_CANCEL);
}

bool DeckEditor::OnEvent(const irr::SEvent& event) {
  if (IsWindowCloseRequest(event)) return HoldWindowClose();
  if (app.field_view->HandleSharedEvent(event)) return false;
  // The result stays false for mouse events, so the engine still passes them to the buttons and
  // lists under the pointer.
  if (event.EventType == irr::EET_MOUSE_INPUT_EVENT) OnMouse(event.MouseInput);
  if (event.EventType != irr::EET_GUI_EVENT) return false;

  const irr::SEvent::SGUIEvent& gui = event.GUIEvent;
  // A list has changed before it tells of it, so its handler must have the chance to undo that.
  const bool selects = gui.EventType == EGET_LISTBOX_CHANGED || gui.EventType == EGET_COMBO_BOX_CHANGED;
  // List and combo box changes get through even when blocked; OnDeckCombo and OnManagerList check
  // for pop-ups themselves and restore the old selection.
  if (selects || !IsBlocked(gui.Caller->getID())) {
    OnGuiEvent(gui);
  } else if (IGUIWindow* input = app.decks.manage_input_window; input->isVisible()) {
    // Something outside the input window was used while it was open, so the window is put back on
    // top, where the player can see what is waiting.
    input->getParent()->bringToFront(input);
  }
  // The engine destroys a window whose closing nobody claims.
  return gui.EventType == EGET_ELEMENT_CLOSED && gui.Caller == app.decks.deck_manager_window;
}

void DeckEditor::OnGuiEvent(const irr::SEvent::SGUIEvent& event) {
  const int id = event.Caller->getID();
  switch (event.EventType) {
    // A window closed by its own button reports its own id, so it takes the same path as a click:
    // for the manager that is GID_MANAGE_WINDOW, which hides it.
    case EGET_ELEMENT_CLOSED:
    case EGET_BUTTON_CLICKED: OnButton(id); break;
    case EGET_SCROLL_BAR_CHANGED: UpdateHover(); break;
    case EGET_LISTBOX_CHANGED: OnManagerList(id); break;
    case EGET_EDITBOX_ENTER:
      if (id == GID_FILTER_VALUE || id == GID_SEARCH_TEXT) RunSearch();
      break;
    // Only the search text is followed while typing. The numeric filter value waits for Enter.
    case EGET_EDITBOX_CHANGED:
      if (id == GID_SEARCH_TEXT) AutoSearch();
      break;
    case EGET_COMBO_BOX_CHANGED:
      if (id == GID_DECK_CATEGORY || id == GID_DECK_SELECT) return OnDeckCombo(static_cast<GuiId>(id));
      OnSearchCombo(id);
      break;
    default: break;
  }
}

void DeckEditor::OnButton(int id) {
  audio_player.TriggerEffect(SFX_CLICK);
  DeckList& deck = deck_store.current_deck;
  // Takes all ids from the first to the last of the manager's operations, so these must stay next
  // to each other. Each opens the input window, and TakeManagerInput does the work.
  if (id >= GID_MANAGE_CATEGORY_NEW && id <= GID_MANAGE_DECK_COPY) return AskForManagerInput(static_cast<GuiId>(id));
  switch (id) {
    case GID_NOTICE_CLOSE:
      app.HideWithFade(app.dialogs.notice_window);
      app.user_reply_flag.Set();
      break;
    case GID_QUERY_YES:
    case GID_QUERY_NO: TakeAnswer(id == GID_QUERY_YES); break;
    case GID_QUIT_SCREEN:
    case GID_EDIT_MANAGE: DoOrAskToDropChanges(static_cast<GuiId>(id)); break;

    case GID_DECK_SAVE:
      // Without a name there is no file to save to, and the click does nothing; GID_DECK_SAVE_AS
      // supplies a name.
      if (library.loaded().deck_name) ReportSave(library.Save());
      break;
    case GID_DECK_SAVE_AS: ReportSave(library.SaveAs(app.decks.deck_name_edit->getText())); break;
    case GID_DECK_DELETE: AskToDeleteDeck(); break;
    case GID_DECK_CLEAR: Ask(GID_DECK_CLEAR, card_database.SystemString(kTextAskClearDeck)); break;
    case GID_DECK_SORT: SortDeck(deck); break;
    case GID_DECK_SHUFFLE: ShuffleCards(shuffle_engine, std::span(deck.main_deck)); break;

    case GID_MANAGE_WINDOW: app.HideWithFade(app.decks.deck_manager_window); break;
    case GID_MANAGE_INPUT_OK:
    case GID_MANAGE_INPUT_CANCEL: TakeManagerInput(id == GID_MANAGE_INPUT_OK); break;

    case GID_SIDE_DONE: FinishSideDecking(); break;
    case GID_DECK_RELOAD:
      // Loads the deck selected in the lobby again, which throws away the exchanges made so far.
      DeckStore::LoadSelectedDeck(deck, SelectedDeck(app.lobby.room_category_combo, app.lobby.room_deck_combo),
                                  app.config);
      break;

    case GID_PREVIEW_CLOSE: ClosePreview(); break;
    case GID_PREVIEW_ZOOM_IN: RescalePreview(kZoomButtonStep); break;
    case GID_PREVIEW_ZOOM_OUT: RescalePreview(-kZoomButtonStep); break;
    // The zoom is left out, so the default of 1 applies.
    case GID_PREVIEW_ZOOM_RESET: ShowPreview(preview_code); break;
    default: OnSearchButton(id); break;
  }
}

// There is room for one pending action. A later question replaces an earlier one that has not been
// answered.
void DeckEditor::Ask(GuiId action, std::wstring_view question) {
  app.ShowQuery(question);
  pending_action = action;
}

// Closing the window ends the program, which would lose the deck's changes as leaving the editor would.
bool DeckEditor::HoldWindowClose() {
  // During a match the close request is not claimed here. In the editor it is, and the program
  // ends only through DoConfirmed.
  if (app.side_editing) return false;
  DoOrAskToDropChanges(GID_MENU_EXIT);
  return true;
}

void DeckEditor::DoOrAskToDropChanges(GuiId action) {
  // Asks only if something could be lost: the deck has changed, it can be edited, and the player
  // has not switched the question off. Otherwise the action follows at once.
  if (library.deck_changed && !IsReadOnly() && !app.options.opt_ignore_deck_changes_check->isChecked()) {
    Ask(action, card_database.SystemString(kTextAskDropChanges));
  } else {
    DoConfirmed(action);
  }
}

void DeckEditor::TakeAnswer(bool yes) {
  app.HideWithFade(app.dialogs.query_window);
  // Taken out before it is carried out, so a repeated answer finds GID_NONE, for which DoConfirmed
  // does nothing.
  const GuiId action = std::exchange(pending_action, GID_NONE);
  // The actions belong to the editor proper, so a question answered during side decking is closed
  // without effect.
  if (app.side_editing) return;
  if (yes) {
    DoConfirmed(action);
  } else {
    ShowLibrary();  // takes back the choice that raised the question
  }
}

// Reached straight from DoOrAskToDropChanges or after a "yes" in TakeAnswer, so nothing is asked
// here any more.
void DeckEditor::DoConfirmed(GuiId action) {
  switch (action) {
    case GID_QUIT_SCREEN: Close(); break;
    case GID_MENU_EXIT:
      RememberDeck(library.loaded(), app.config);
      app.engine_device->closeDevice();
      break;
    case GID_EDIT_MANAGE: OpenManageWindow(); break;
    // The combo box is read only now. The new choice therefore has to remain in it while the
    // question is open, which is why OnDeckCombo does not reset it before asking.
    case GID_DECK_CATEGORY: SelectCategory(app.decks.deck_category_combo->getSelected()); break;
    case GID_DECK_SELECT: SelectDeck(app.decks.deck_select_combo->getSelected()); break;
    // Empties the cards only; `library.loaded()` goes on naming the same deck.
    case GID_DECK_CLEAR: deck_store.current_deck = {}; break;
    case GID_DECK_DELETE: DeleteDeck(); break;
    default: break;
  }
}

}  // namespace vantor
