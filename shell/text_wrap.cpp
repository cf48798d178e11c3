#include "shell/text_wrap.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine_ext/gui/true_type_font.h"

namespace vantor {
namespace {

// The wrapped line being filled, and the last place in it where a break would not cut a word.
struct OpenLine {
  std::wstring text;
  uint32_t width = 0;
  size_t after_space = 0;       // length of `text` up to its last space; 0 while it has none
  uint32_t width_to_space = 0;  // width of that part

  void Append(wchar_t character, uint32_t advance) {
    text += character;
    width += advance;
    if (character == L' ') {
      after_space = text.size();
      width_to_space = width;
    }
  }

  // What stands before `offset` becomes a line of its own; the rest begins the next one.
  void BreakAt(size_t offset, uint32_t width_before, std::vector<std::wstring>& lines) {
    lines.push_back(text.substr(0, offset));
    text.erase(0, offset);
    width -= width_before;
    after_space = 0;
    width_to_space = 0;
  }
};

// Breaks one line of the text, which holds no line feed, into lines no wider than `width`.
void WrapLine(std::wstring_view line, uint32_t width, CGUITrueTypeFont& font, std::vector<std::wstring>& lines) {
  OpenLine open;
  // Spaces that meet the edge become the break, so that no wrapped line starts with one. The break waits for the
  // next word: spaces at the end of the line vanish without leaving an empty line.
  bool spaces_at_edge = false;
  wchar_t previous = 0;
  for (const wchar_t character : line) {
    if (character == L'\r') continue;
    const uint32_t advance = font.MeasureGlyph(character).Width + font.KerningBetween(character, previous);
    previous = character;
    const auto overflows = [&] { return open.width != 0 && open.width + advance > width; };
    if (character == L' ' && (spaces_at_edge || overflows())) {
      spaces_at_edge = true;
      previous = 0;
      continue;
    }
    if (spaces_at_edge) open.BreakAt(open.text.size(), open.width, lines);
    spaces_at_edge = false;
    // After the last space of the line, or at the edge when the line has none: a word longer than a line, or a
    // script that writes no spaces, still breaks.
    if (overflows() && open.after_space != 0) open.BreakAt(open.after_space, open.width_to_space, lines);
    if (overflows()) open.BreakAt(open.text.size(), open.width, lines);
    open.Append(character, advance);
  }
  lines.push_back(std::move(open.text));
}

}  // namespace

std::wstring WrapTextToWidth(irr::gui::IGUIElement* target, uint32_t width, CGUITrueTypeFont* font,
                             std::wstring_view text, int skip_lines) {
  std::vector<std::wstring> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find(L'\n', start);
    WrapLine(text.substr(start, end - start), width, *font, lines);
    if (end == std::wstring_view::npos) break;
    start = end + 1;
  }
  // The lines skipped are those scrolled out of view above the box.
  const size_t first = std::min(static_cast<size_t>(std::max(skip_lines, 0)), lines.size());
  std::wstring wrapped;
  for (size_t i = first; i < lines.size(); ++i) {
    if (i != first) wrapped += L'\n';
    wrapped += lines[i];
  }
  if (target) target->setText(wrapped.c_str());
  return wrapped;
}

}  // namespace vantor
