// The small windows that every screen uses to tell or ask the player something.
#pragma once

#include "shell/windows/widgets.h"

namespace vantor {

struct Dialogs {
  void Build(const WidgetBuilder& screen);

  irr::gui::IGUIWindow* notice_window = nullptr;
  irr::gui::IGUIStaticText* notice_text = nullptr;
  irr::gui::IGUIButton* notice_close_button = nullptr;

  irr::gui::IGUIWindow* hint_window = nullptr;
  irr::gui::IGUIStaticText* hint_text = nullptr;

  irr::gui::IGUIWindow* query_window = nullptr;
  irr::gui::IGUIStaticText* query_text = nullptr;
  irr::gui::IGUIButton* query_yes_button = nullptr;
  irr::gui::IGUIButton* query_no_button = nullptr;

  irr::gui::IGUIWindow* text_input_window = nullptr;
  irr::gui::IGUIEditBox* text_input_edit = nullptr;
  irr::gui::IGUIButton* text_input_ok_button = nullptr;
  irr::gui::IGUIButton* text_input_cancel_button = nullptr;
};

}  // namespace vantor
