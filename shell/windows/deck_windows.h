// The deck builder's controls for the deck itself: files, the deck manager, side decking and the card preview.
#pragma once

#include "shell/windows/widgets.h"

namespace vantor {

// Holds plain pointers and releases none of them: the elements belong to the engine's widget tree
// and die with their parents, after which the pointers here must not be used.
struct DeckWindows {
  // Fills in every pointer below. A second call would add a second set of widgets and lose track
  // of the first.
  void Build(const WidgetBuilder& screen);

  // Parent of the controls down to deck_clear_button, which therefore appear and vanish with it.
  irr::gui::IGUIStaticText* deck_panel = nullptr;
  irr::gui::IGUIButton* deck_manage_button = nullptr;
  irr::gui::IGUIComboBox* deck_category_combo = nullptr;
  irr::gui::IGUIComboBox* deck_select_combo = nullptr;
  irr::gui::IGUIButton* deck_save_button = nullptr;
  irr::gui::IGUIEditBox* deck_name_edit = nullptr;
  irr::gui::IGUIButton* deck_save_as_button = nullptr;
  irr::gui::IGUIButton* deck_delete_button = nullptr;
  irr::gui::IGUIButton* deck_shuffle_button = nullptr;
  irr::gui::IGUIButton* deck_sort_button = nullptr;
  irr::gui::IGUIButton* deck_clear_button = nullptr;
  // Stands on the screen itself, so hiding deck_panel does not hide it.
  irr::gui::IGUIScrollBar* pack_scroll = nullptr;

  irr::gui::IGUIWindow* deck_manager_window = nullptr;
  irr::gui::IGUIListBox* manage_category_list = nullptr;
  irr::gui::IGUIListBox* manage_deck_list = nullptr;
  irr::gui::IGUIButton* manage_category_new_button = nullptr;
  irr::gui::IGUIButton* manage_category_rename_button = nullptr;
  irr::gui::IGUIButton* manage_category_delete_button = nullptr;
  irr::gui::IGUIButton* manage_deck_new_button = nullptr;
  irr::gui::IGUIButton* manage_deck_rename_button = nullptr;
  irr::gui::IGUIButton* manage_deck_delete_button = nullptr;
  irr::gui::IGUIButton* manage_deck_move_button = nullptr;
  irr::gui::IGUIButton* manage_deck_copy_button = nullptr;

  // Serves several actions of the manager; of the text, edit and combo below, one at a time is
  // meant to show.
  irr::gui::IGUIWindow* manage_input_window = nullptr;
  irr::gui::IGUIStaticText* manage_input_label = nullptr;
  irr::gui::IGUIStaticText* manage_input_text = nullptr;
  irr::gui::IGUIEditBox* manage_input_edit = nullptr;
  irr::gui::IGUIComboBox* manage_input_combo = nullptr;
  irr::gui::IGUIButton* manage_input_ok_button = nullptr;
  irr::gui::IGUIButton* manage_input_cancel_button = nullptr;

  // Placed over the area of deck_panel, but not inside it.
  irr::gui::IGUIButton* side_done_button = nullptr;
  irr::gui::IGUIButton* side_shuffle_button = nullptr;
  irr::gui::IGUIButton* side_sort_button = nullptr;
  irr::gui::IGUIButton* side_reload_button = nullptr;

  // Holds only preview_image; the preview's buttons have a visibility of their own.
  irr::gui::IGUIWindow* preview_window = nullptr;
  irr::gui::IGUIImage* preview_image = nullptr;
  irr::gui::IGUIButton* preview_reset_button = nullptr;
  irr::gui::IGUIButton* preview_zoom_in_button = nullptr;
  irr::gui::IGUIButton* preview_zoom_out_button = nullptr;
  irr::gui::IGUIButton* preview_close_button = nullptr;

 private:
  // The helpers expect a builder that already points into the right parent.
  void BuildDeckPanel(const WidgetBuilder& add);
  void BuildManager(const WidgetBuilder& add);
  void BuildManagerInput(const WidgetBuilder& add);
};

}  // namespace vantor
