// Breaks a text into lines of a given pixel width.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

class CGUITrueTypeFont;

// A break falls before the first character that would not fit, also inside a word. The first `skip_lines` lines are
// dropped. The result also becomes the text of `target`, unless that is null. Measuring changes the font, so the
// caller holds `gui_mutex`.
std::wstring WrapTextToWidth(irr::gui::IGUIElement* target, uint32_t width, CGUITrueTypeFont* font,
                             std::wstring_view text, int skip_lines = 0);

}  // namespace vantor
