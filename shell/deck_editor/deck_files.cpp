// The deck panel and the deck manager: they show the library, and turn the player's choices into its operations.
#include <filesystem>
#include <string>
#include <utility>

#include "common/text.h"
#include "content/card_database.h"
#include "shell/client_app.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/menus/list_boxes.h"

namespace vantor {
namespace {

std::wstring Text(SystemStringId id) { return card_database.SystemString(id); }

// The line between the fixed categories and the others is an entry like any other and can be
// selected; it then counts as the unsorted category.
int SkipSeparator(int category) { return category == kSeparatorCategory ? kUnsortedCategory : category; }

// Drops the folders and the last extension: "decks/Fire.v2.ydk" gives "Fire.v2".
std::wstring FileStem(std::wstring_view path) {
  return Utf8ToWide(std::filesystem::path(WideToUtf8(path)).stem().native());
}

}  // namespace

void DeckEditor::LoadOpeningDeck() {
  library.OpenLastDeck();
  // Comes after the last deck, so the named one wins if it can be opened. Clearing the flag makes
  // the request count once; later openings start with the last deck again.
  if (std::exchange(app.open_pending, false)) library.OpenNamedDeck(app.open_name);
  const bool from_outside = library.category_index() == kNoCategory;
  // A deck from outside the library has no entry in the combo boxes, so its file name is offered
  // for "save as". The temporary string lives until setText returns.
  app.decks.deck_name_edit->setText(from_outside ? FileStem(app.open_name).c_str() : L"");
  ShowLibrary();
}

// Copies the library's state into both the panel and the manager. As the library is what counts,
// calling this after a refused or cancelled choice puts the old selection back.
void DeckEditor::ShowLibrary() {
  const DeckWindows& decks = app.decks;
  ShowNames(decks.deck_category_combo, library.categories(), library.category_index());
  ShowNames(decks.deck_select_combo, library.deck_names(), library.deck_index());
  ShowNames(decks.manage_category_list, library.categories(), library.category_index());
  ShowNames(decks.manage_deck_list, library.deck_names(), library.deck_index());
  RefreshReadOnly();
  ShowPackScrollBar();
}

void DeckEditor::RefreshReadOnly() {
  const DeckWindows& decks = app.decks;
  const bool editable = !library.read_only();
  const bool has_deck = library.loaded().deck_name.has_value();
  const bool from_outside = library.category_index() == kNoCategory;
  // A deck from outside belongs to no category, so choosing and managing are off while it is
  // loaded.
  SetEnabled({decks.deck_manage_button, decks.deck_category_combo, decks.deck_select_combo}, !from_outside);
  SetEnabled({decks.deck_save_button, decks.deck_clear_button, decks.deck_shuffle_button, decks.deck_sort_button,
              decks.manage_deck_new_button},
             editable);
  SetEnabled({decks.deck_delete_button, decks.manage_deck_rename_button, decks.manage_deck_delete_button,
              decks.manage_deck_move_button},
             editable && has_deck);
  // The categories before kFirstFolderCategory are built in and can be neither renamed nor
  // deleted.
  SetEnabled({decks.manage_category_rename_button, decks.manage_category_delete_button},
             library.category_index() >= kFirstFolderCategory);
  // Saving under a name stays possible for a deck from outside even if it is read-only, since that
  // brings it into the library.
  decks.deck_save_as_button->setEnabled(editable || from_outside);
  // Copying leaves the source untouched, so a read-only deck may be copied too.
  decks.manage_deck_copy_button->setEnabled(has_deck);
}

void DeckEditor::ShowPackScrollBar() {
  // The count comes from Grid, so the library must already show the new category and deck. Each
  // call also scrolls back to the top.
  const int hidden_rows = Grid().HiddenPackRows();
  app.decks.pack_scroll->setVisible(hidden_rows > 0);
  app.decks.pack_scroll->setMax(hidden_rows);
  app.decks.pack_scroll->setPos(0);
}

void DeckEditor::OnDeckCombo(GuiId id) {
  const int category = SkipSeparator(app.decks.deck_category_combo->getSelected());
  // Nothing to do while a pop-up is open or when the category stays the same; the combo boxes are
  // only set back. Choosing the same deck again is let through.
  if (IsPopupOpen() || (id == GID_DECK_CATEGORY && category == library.category_index())) return ShowLibrary();
  // DoConfirmed reads the category from the combo box later, so the separator must be replaced
  // there and not just in the local variable.
  app.decks.deck_category_combo->setSelected(category);
  DoOrAskToDropChanges(id);
}

void DeckEditor::OnManagerList(int id) {
  if (id != GID_MANAGE_CATEGORY_LIST && id != GID_MANAGE_DECK_LIST) return;
  // Needed here because OnEvent lets list changes through even when the input window is open over
  // the manager.
  if (IsBlocked(id)) return ShowLibrary();
  if (id == GID_MANAGE_DECK_LIST) {
    const int deck = app.decks.manage_deck_list->getSelected();
    // A negative index means that no line is selected, which leaves the library as it is. Unsaved
    // changes need no question, since the manager opens only through DoOrAskToDropChanges.
    return deck < 0 ? ShowLibrary() : SelectDeck(deck);
  }
  const int category = SkipSeparator(app.decks.manage_category_list->getSelected());
  return category < 0 || category == library.category_index() ? ShowLibrary() : SelectCategory(category);
}

void DeckEditor::SelectCategory(int index) {
  // The lists are refreshed after a failure too, so that they agree with whatever the library then
  // holds.
  if (!library.SelectCategory(index)) app.ShowErrorBox(Text(kTextDeckUnreadable));
  ShowLibrary();
}

void DeckEditor::SelectDeck(int index) {
  if (!library.SelectDeck(index)) app.ShowErrorBox(Text(kTextDeckUnreadable));
  ShowLibrary();
}

// Success is silent apart from the refreshed lists. An invalid name gets a box that must be
// closed, other failures a brief hint with the caller's text.
void DeckEditor::Report(FileResult result, SystemStringId failure) {
  ShowLibrary();
  if (result == FileResult::kInvalidName) {
    app.ShowErrorBox(Text(kTextInvalidName));
  } else if (result != FileResult::kDone) {
    app.ShowBriefHint(Text(failure));
  }
}

// A notice that closes by itself could be mistaken for the one that says "Saved".
void DeckEditor::ReportSave(FileResult result) {
  ShowLibrary();
  if (result == FileResult::kDone) return app.ShowBriefHint(Text(kTextSaved));
  app.ShowErrorBox(Text(result == FileResult::kInvalidName ? kTextInvalidName : kTextSaveFailed));
}

void DeckEditor::AskToDeleteDeck() {
  // Without a named deck there is nothing to delete, and no question appears. The pointer to the
  // action waits in `pending_action` until TakeAnswer.
  if (const auto& name = library.loaded().deck_name) Ask(GID_DECK_DELETE, *name + L"\n" + Text(kTextAskDeleteDeck));
}

void DeckEditor::DeleteDeck() {
  const FileResult result = library.DeleteDeck(DeckLibrary::Successor::kNext);
  Report(result, kTextDeleteFailed);
  // Report says nothing on success, so the confirmation is added here. The manager's deletion does
  // without it.
  if (result == FileResult::kDone) app.ShowBriefHint(Text(kTextDeleted));
}

void DeckEditor::OpenManageWindow() {
  // Must come before ShowLibrary, so that the window opens with the lists as just scanned.
  library.Rescan();
  ShowLibrary();
  app.PopupWithFade(app.decks.deck_manager_window);
}

void DeckEditor::AskForManagerInput(GuiId action) {
  const DeckWindows& decks = app.decks;
  // The input window serves all the manager's operations. All three input elements are hidden
  // first and just the one needed is shown, since another may be left over from the last time.
  const auto ask = [&](SystemStringId prompt, irr::gui::IGUIElement* input, const std::wstring& text = {}) {
    decks.manage_input_label->setText(Text(prompt).c_str());
    SetVisible({decks.manage_input_text, decks.manage_input_edit, decks.manage_input_combo}, false);
    input->setText(text.c_str());
    input->setVisible(true);
    app.PopupWithFade(decks.manage_input_window);
    // Shares the field with Ask. TakeManagerInput learns from it which operation the window was
    // opened for.
    pending_action = action;
  };
  const std::wstring& category = library.loaded().category_name;
  const std::wstring deck = library.loaded().deck_name.value_or(L"");
  // Refilled each time, because the position chosen here is later passed to the library as an
  // index into Destinations.
  ShowNames(decks.manage_input_combo, library.Destinations(), 0);
  switch (action) {
    case GID_MANAGE_CATEGORY_NEW: return ask(kTextEnterCategoryName, decks.manage_input_edit);
    case GID_MANAGE_CATEGORY_RENAME: return ask(kTextEnterCategoryName, decks.manage_input_edit, category);
    // A deletion has nothing to enter, so the name appears as plain text and the window serves as
    // the question.
    case GID_MANAGE_CATEGORY_DELETE: return ask(kTextAskDeleteCategory, decks.manage_input_text, category);
    case GID_MANAGE_DECK_NEW: return ask(kTextEnterDeckName, decks.manage_input_edit);
    case GID_MANAGE_DECK_RENAME: return ask(kTextEnterDeckName, decks.manage_input_edit, deck);
    case GID_MANAGE_DECK_DELETE: return ask(kTextAskDeleteDeck, decks.manage_input_text, deck);
    case GID_MANAGE_DECK_MOVE: return ask(kTextMoveTo, decks.manage_input_combo);
    case GID_MANAGE_DECK_COPY: return ask(kTextCopyTo, decks.manage_input_combo);
    default: return;
  }
}

void DeckEditor::TakeManagerInput(bool confirmed) {
  app.HideWithFade(app.decks.manage_input_window);
  // Cleared on cancelling as well, so that no operation is left waiting.
  const GuiId action = std::exchange(pending_action, GID_NONE);
  if (!confirmed) return;
  // Both inputs are read whatever the action is; the name matters only for creating and renaming,
  // the destination only for moving and copying.
  const std::wstring name = app.decks.manage_input_edit->getText();
  const int destination = app.decks.manage_input_combo->getSelected();
  const auto report_category = [this](FileResult result) {
    // A category that already exists gets its own message. An invalid name does not need one here,
    // as Report handles it before looking at this text.
    Report(result, result == FileResult::kNameTaken ? kTextCategoryExists : kTextCategoryOperationFailed);
  };
  switch (action) {
    case GID_MANAGE_CATEGORY_NEW: return report_category(library.NewCategory(name));
    case GID_MANAGE_CATEGORY_RENAME: return report_category(library.RenameCategory(name));
    case GID_MANAGE_CATEGORY_DELETE: return Report(library.DeleteCategory(), kTextDeleteFailed);
    case GID_MANAGE_DECK_NEW: return Report(library.NewDeck(name), kTextDeckOperationFailed);
    case GID_MANAGE_DECK_RENAME: return Report(library.RenameDeck(name), kTextDeckOperationFailed);
    case GID_MANAGE_DECK_DELETE:
      // Here the deck before the deleted one follows it, while the deck panel's button goes on to
      // the next.
      return Report(library.DeleteDeck(DeckLibrary::Successor::kPrevious), kTextDeleteFailed);
    case GID_MANAGE_DECK_MOVE: return Report(library.MoveDeck(destination), kTextDeckOperationFailed);
    case GID_MANAGE_DECK_COPY: return Report(library.CopyDeck(destination), kTextDeckOperationFailed);
    default: return;
  }
}

}  // namespace vantor
