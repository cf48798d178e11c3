// The deck builder's controls for finding cards.
#pragma once

#include <array>

#include "shell/windows/widgets.h"

namespace vantor {

// The pointers are null until Build fills them. They own nothing: the Irrlicht element tree holds
// the widgets.
struct SearchWindows {
  // Call it once; a second call would add another set of widgets and lose the pointers to the
  // first.
  void Build(const WidgetBuilder& screen, const SystemConfig& config);
  // Call it again whenever the search panel has moved or changed size, because the category window
  // takes its place from the button's current position.
  void Layout();

  irr::gui::IGUIScrollBar* result_scroll = nullptr;
  irr::gui::IGUIStaticText* result_order_panel = nullptr;
  irr::gui::IGUIComboBox* result_order_combo = nullptr;

  // Parent of the filter controls below, up to the search and clear buttons. It starts hidden, and
  // hiding it hides them too.
  irr::gui::IGUIStaticText* search_panel = nullptr;
  irr::gui::IGUIComboBox* filter_type_combo = nullptr;
  irr::gui::IGUIComboBox* filter_type2_combo = nullptr;
  irr::gui::IGUIComboBox* filter_limit_combo = nullptr;
  irr::gui::IGUIComboBox* filter_attribute_combo = nullptr;
  irr::gui::IGUIComboBox* filter_race_combo = nullptr;
  irr::gui::IGUIEditBox* filter_attack_edit = nullptr;
  irr::gui::IGUIEditBox* filter_defense_edit = nullptr;
  irr::gui::IGUIEditBox* filter_star_edit = nullptr;
  irr::gui::IGUIEditBox* filter_scale_edit = nullptr;
  irr::gui::IGUIEditBox* search_keyword_edit = nullptr;
  irr::gui::IGUIButton* category_filter_open_button = nullptr;
  irr::gui::IGUIButton* marker_filter_open_button = nullptr;
  irr::gui::IGUIButton* search_start_button = nullptr;

  // Null unless `separate_clear_button` is set.
  irr::gui::IGUIButton* filter_clear_button = nullptr;

  irr::gui::IGUIWindow* category_filter_window = nullptr;
  // Box i is captioned with the text i places after kTextFirstCategory.
  std::array<irr::gui::IGUICheckBox*, 32> category_filter_checks{};
  irr::gui::IGUIButton* category_filter_ok_button = nullptr;

  // The arrows run row by row from the top left.
  irr::gui::IGUIWindow* marker_filter_window = nullptr;
  // Push buttons, which stay down when clicked, so the choice is held in their pressed state.
  std::array<irr::gui::IGUIButton*, 8> marker_buttons{};
  irr::gui::IGUIButton* marker_filter_ok_button = nullptr;

 private:
  void BuildFilterLists(const WidgetBuilder& add);
  void BuildFilterFields(const WidgetBuilder& add, const SystemConfig& config);
  void BuildCategoryFilter(const WidgetBuilder& screen);
  void BuildMarkerFilter(const WidgetBuilder& screen);
};

}  // namespace vantor
