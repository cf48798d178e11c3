// Breaks a text into lines of a given pixel width.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

class CGUITrueTypeFont;

// A line that would grow wider than `width` breaks after its last space, and spaces at the edge become the break. A
// line without a space, such as a word longer than the line or a text in Chinese, breaks before the first character
// that would not fit. The first `skip_lines` lines, counting line feeds of the text and breaks, are dropped. The result
// also becomes the text of `target`, unless that is null. Measuring changes the font, so the caller holds `gui_mutex`.
std::wstring WrapTextToWidth(irr::gui::IGUIElement* target, uint32_t width, CGUITrueTypeFont* font,
                             std::wstring_view text, int skip_lines = 0);

}  // namespace vantor
