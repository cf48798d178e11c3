/*
 * Builds the deck builder's widgets once through a WidgetBuilder and keeps plain pointers to them.
 * Build makes each parent first, then hands a builder set inside it to a helper, so rectangles in
 * the helpers count from the parent's corner and not from the screen's. Controls that share a
 * place or stand alone on the screen are hidden at the end, to be shown when their mode needs
 * them. No clicks are handled here: a button carries only the id by which its events are told
 * apart.
 */
#include "shell/windows/deck_windows.h"

#include "shell/windows/widget_builder.h"

namespace vantor {

// Has to run before any member is used, as the pointers are null until then. A helper may run only
// after the line that makes its parent.
void DeckWindows::Build(const WidgetBuilder& screen) {
  const WidgetBuilder stretched = screen.Placed(Placement::kStretched);
  const WidgetBuilder centred = screen.Placed(Placement::kCentred);
  deck_panel = stretched.Panel({309, 5, 605, 130});
  BuildDeckPanel(screen.In(deck_panel).Placed(Placement::kStretched));
  pack_scroll = stretched.Scroll({775, 161, 795, 629}, GID_DECK_SCROLL);

  // The lists and buttons inside are laid out for this size, 490 by 330, so a change here means a
  // change in BuildManager.
  deck_manager_window = centred.Window({310, 135, 800, 465}, kTextDeckManager, GID_MANAGE_WINDOW);
  deck_manager_window->getCloseButton()->setVisible(true);  // its only way out
  BuildManager(screen.In(deck_manager_window));
  // A sibling of the manager window and not its child: 400 to 710 are screen coordinates that lie
  // over the manager's 310 to 800.
  manage_input_window = centred.Window({400, 200, 710, 320}, kTextDeckManager);
  BuildManagerInput(screen.In(manage_input_window));

  // The side decking buttons lie within the deck panel's area, 309 to 605 by 5 to 130, so the two
  // sets cannot be shown together without overlapping.
  side_done_button = stretched.Button({400, 40, 710, 80}, GID_SIDE_DONE, kTextSideDone);
  // Shuffle and sort reuse the ids of the deck panel's buttons, so a handler that goes by id
  // treats both pairs alike.
  side_shuffle_button = stretched.Button({310, 100, 370, 130}, GID_DECK_SHUFFLE, kTextShuffle);
  side_sort_button = stretched.Button({375, 100, 435, 130}, GID_DECK_SORT, kTextSort);
  side_reload_button = stretched.Button({440, 100, 500, 130}, GID_DECK_RELOAD, kTextReload);

  // The preview takes the size of its picture when it opens.
  preview_window = screen.Window({});
  preview_window->setDrawTitlebar(false);
  preview_window->setDrawBackground(false);
  preview_image = screen.In(preview_window).Image({});
  // These four stand on the screen and not in preview_window, so hiding that window leaves them
  // visible: they must be shown and hidden along with it.
  preview_reset_button = stretched.Button({205, 100, 295, 135}, GID_PREVIEW_ZOOM_RESET, kTextZoomReset);
  preview_zoom_in_button = stretched.Button({205, 140, 295, 175}, GID_PREVIEW_ZOOM_IN, kTextZoomIn);
  preview_zoom_out_button = stretched.Button({205, 180, 295, 215}, GID_PREVIEW_ZOOM_OUT, kTextZoomOut);
  preview_close_button = stretched.Button({205, 230, 295, 265}, GID_PREVIEW_CLOSE, kTextClosePreview);
  SetVisible({pack_scroll, side_done_button, side_shuffle_button, side_sort_button, side_reload_button,
              preview_reset_button, preview_zoom_in_button, preview_zoom_out_button, preview_close_button},
             false);
}

void DeckWindows::BuildDeckPanel(const WidgetBuilder& add) {
  constexpr int kOpenRows = 15;
  deck_manage_button = add.Button({225, 5, 290, 30}, GID_EDIT_MANAGE, kTextManage);
  add.RowLabel({10, 5, 80, 30}, kTextDeckCategory);
  deck_category_combo = add.Combo({80, 5, 220, 30}, GID_DECK_CATEGORY, kOpenRows);
  add.RowLabel({10, 35, 80, 60}, kTextDeckName);
  deck_select_combo = add.Combo({80, 35, 220, 60}, GID_DECK_SELECT, kOpenRows);
  deck_save_button = add.Button({225, 35, 290, 60}, GID_DECK_SAVE, kTextSave);
  deck_name_edit = add.Edit({80, 65, 220, 90});
  deck_save_as_button = add.Button({225, 65, 290, 90}, GID_DECK_SAVE_AS, kTextSaveAs);
  deck_delete_button = add.Button({225, 95, 290, 120}, GID_DECK_DELETE, kTextDelete);
  deck_shuffle_button = add.Button({5, 95, 70, 120}, GID_DECK_SHUFFLE, kTextShuffle);
  deck_sort_button = add.Button({75, 95, 140, 120}, GID_DECK_SORT, kTextSort);
  deck_clear_button = add.Button({145, 95, 210, 120}, GID_DECK_CLEAR, kTextClear);
}

void DeckWindows::BuildManager(const WidgetBuilder& add) {
  manage_category_list = add.List({10, 30, 140, 320}, GID_MANAGE_CATEGORY_LIST);
  manage_deck_list = add.List({150, 30, 340, 320}, GID_MANAGE_DECK_LIST);
  int row = 0;
  // Each call takes the next row, 35 pixels lower, so the order of the calls is the order on the
  // screen. The eighth button spans 275 to 300; a ninth would span 310 to 335 and leave the 330
  // high window.
  const auto next = [&](GuiId id, SystemStringId caption) {
    return add.Button(Rect(350, 30, 480, 55) + Point(0, 35 * row++), id, caption);
  };
  manage_category_new_button = next(GID_MANAGE_CATEGORY_NEW, kTextNewCategory);
  manage_category_rename_button = next(GID_MANAGE_CATEGORY_RENAME, kTextRenameCategory);
  manage_category_delete_button = next(GID_MANAGE_CATEGORY_DELETE, kTextDeleteCategory);
  manage_deck_new_button = next(GID_MANAGE_DECK_NEW, kTextNewDeck);
  manage_deck_rename_button = next(GID_MANAGE_DECK_RENAME, kTextRenameDeck);
  manage_deck_delete_button = next(GID_MANAGE_DECK_DELETE, kTextDeleteDeck);
  manage_deck_move_button = next(GID_MANAGE_DECK_MOVE, kTextMoveDeck);
  manage_deck_copy_button = next(GID_MANAGE_DECK_COPY, kTextCopyDeck);
}

void DeckWindows::BuildManagerInput(const WidgetBuilder& add) {
  manage_input_label = add.Label({20, 25, 290, 45});
  // The action being asked about shows one of these three.
  const Rect answer(20, 50, 290, 70);
  manage_input_text = add.Label(answer);
  manage_input_text->setDrawBackground(true);
  manage_input_text->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
  manage_input_edit = add.Edit(answer);
  manage_input_combo = add.Combo(answer, GID_NONE, /*open_rows=*/10);
  // All three share one rectangle, so none may show until an action has picked its own.
  SetVisible({manage_input_text, manage_input_edit, manage_input_combo}, false);
  manage_input_ok_button = add.Button({70, 80, 140, 105}, GID_MANAGE_INPUT_OK, kTextOk);
  manage_input_cancel_button = add.Button({170, 80, 240, 105}, GID_MANAGE_INPUT_CANCEL, kTextCancel);
}

}  // namespace vantor
