#include "shell/text_wrap.h"

#include "engine_ext/gui/true_type_font.h"

namespace vantor {

std::wstring WrapTextToWidth(irr::gui::IGUIElement* target, uint32_t width, CGUITrueTypeFont* font,
                             std::wstring_view text, int skip_lines) {
  std::wstring wrapped;
  uint32_t line_width = 0;
  int lines = 0;
  const auto break_line = [&] {
    wrapped += L'\n';
    if (++lines == skip_lines) wrapped.clear();
    line_width = 0;
  };

  wchar_t previous = 0;
  for (const wchar_t character : text) {
    const uint32_t advance = font->MeasureGlyph(character).Width + font->KerningBetween(character, previous);
    previous = character;
    if (character == L'\r') continue;
    const bool is_line_feed = character == L'\n';
    if (is_line_feed || (line_width != 0 && line_width + advance > width)) {
      break_line();
      previous = 0;
    }
    if (is_line_feed) continue;
    wrapped += character;
    line_width += advance;
  }
  if (target) target->setText(wrapped.c_str());
  return wrapped;
}

}  // namespace vantor
