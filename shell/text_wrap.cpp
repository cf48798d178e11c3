#include "shell/text_wrap.h"

#include <optional>
#include <utility>

#include "engine_ext/gui/true_type_font.h"

namespace vantor {
namespace {

// The text wrapped so far, and the place in its last line where a break may go without cutting a word.
class WrappedText {
 public:
  explicit WrappedText(int skip_lines) : skip_lines_(skip_lines) {}

  uint32_t line_width() const { return line_width_; }
  std::wstring& text() { return text_; }
  // From a break that the width made until the next line takes its first character.
  bool at_wrapped_line_start() const { return at_wrapped_line_start_; }

  void Append(wchar_t character, uint32_t advance) {
    text_ += character;
    line_width_ += advance;
    at_wrapped_line_start_ = false;
    if (character == L' ') space_break_ = {text_.size(), line_width_};
  }

  void BreakHere() { BreakAt({text_.size(), line_width_}); }

  // Where a space meets the edge, the break takes its place.
  void WrapHere() {
    BreakHere();
    at_wrapped_line_start_ = true;
  }

  // After the last space of the line, or here when the line has none: a word longer than a line, or a script that
  // writes no spaces, still breaks at the edge.
  void BreakBeforeEdge() { BreakAt(space_break_.value_or(BreakPlace{text_.size(), line_width_})); }

 private:
  struct BreakPlace {
    size_t offset;       // in `text_`, where the line feed goes
    uint32_t width = 0;  // of the line before it
  };

  // What follows the break begins the next line.
  void BreakAt(BreakPlace place) {
    text_.insert(place.offset, 1, L'\n');
    line_width_ -= place.width;
    space_break_.reset();
    if (++lines_ == skip_lines_) text_.erase(0, place.offset + 1);
  }

  const int skip_lines_;
  std::wstring text_;
  uint32_t line_width_ = 0;
  int lines_ = 0;
  std::optional<BreakPlace> space_break_;
  bool at_wrapped_line_start_ = false;
};

}  // namespace

std::wstring WrapTextToWidth(irr::gui::IGUIElement* target, uint32_t width, CGUITrueTypeFont* font,
                             std::wstring_view text, int skip_lines) {
  WrappedText wrapped(skip_lines);
  const auto overflows = [&](uint32_t advance) {
    return wrapped.line_width() != 0 && wrapped.line_width() + advance > width;
  };

  wchar_t previous = 0;
  for (const wchar_t character : text) {
    const uint32_t advance = font->MeasureGlyph(character).Width + font->KerningBetween(character, previous);
    previous = character;
    if (character == L'\r') continue;
    if (character == L'\n') {
      wrapped.BreakHere();
      previous = 0;
      continue;
    }
    if (character == L' ' && overflows(advance)) wrapped.WrapHere();
    // The spaces at a break go with it, so that no wrapped line starts with one. A line feed of the text keeps them,
    // since they indent what follows it.
    if (character == L' ' && wrapped.at_wrapped_line_start()) {
      previous = 0;
      continue;
    }
    if (overflows(advance)) wrapped.BreakBeforeEdge();
    if (overflows(advance)) {
      wrapped.BreakHere();
      previous = 0;
    }
    wrapped.Append(character, advance);
  }
  if (target) target->setText(wrapped.text().c_str());
  return std::move(wrapped.text());
}

}  // namespace vantor
