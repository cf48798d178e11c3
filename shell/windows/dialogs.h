// The small windows that every screen uses to tell or ask the player something.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "client/draw/screen_scale.h"
#include "shell/windows/widgets.h"

namespace vantor {

// What a dialog's text is wrapped to: a little narrower than its box, so that no glyph reaches the edge.
inline constexpr uint32_t kDialogTextWidth = 310;

// How much taller than designed a dialog grows so that a message `text_height` pixels high fits, as far as a screen
// `screen_height` pixels high allows.
int DialogGrowth(int text_height, int screen_height);

// Makes a dialog built around WidgetBuilder::Message() as tall as its text needs, within the screen: what stands
// `below` the text moves down with the bottom, and the dialog stays centred where it was designed.
void FitDialogToText(irr::gui::IGUIWindow* window, irr::gui::IGUIStaticText* text,
                     std::initializer_list<irr::gui::IGUIElement*> below, const ScreenScale& scale);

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
