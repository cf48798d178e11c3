// The column on the left of the duel and deck screens: the card under the pointer and the duel log.
#pragma once

#include "shell/windows/widgets.h"

namespace vantor {

struct InfoPanels {
  void Build(const WidgetBuilder& screen);
  void Layout(const ScreenScale& scale);
  void PlaceLogButton(const ScreenScale& scale);

  irr::gui::IGUIStaticText* card_picture_frame = nullptr;
  irr::gui::IGUIImage* card_picture_image = nullptr;

  irr::gui::IGUITabControl* info_tabs = nullptr;
  irr::gui::IGUIStaticText* card_name_text = nullptr;
  irr::gui::IGUIStaticText* card_info_line1_text = nullptr;
  irr::gui::IGUIStaticText* card_info_line2_text = nullptr;
  irr::gui::IGUIStaticText* card_info_line3_text = nullptr;
  irr::gui::IGUIStaticText* card_description_text = nullptr;
  irr::gui::IGUIScrollBar* card_text_scroll = nullptr;

  irr::gui::IGUIListBox* duel_log_list = nullptr;
  irr::gui::IGUIButton* log_wipe_button = nullptr;
};

}  // namespace vantor
