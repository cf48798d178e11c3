/*
 * Collects a puzzle's description from its script line by line, as UTF-8, and widens it at the
 * end.
 */
#include "shell/menus/puzzle_description.h"

#include <algorithm>

#include "common/text.h"

namespace vantor {
namespace {

constexpr std::string_view kOpener = "--[[message";
constexpr std::string_view kCloser = "]]";
constexpr size_t kLongestBareOpener = kOpener.size() + 2;  // with a Windows line end
constexpr size_t kTextStart = kOpener.size() + 1;
constexpr size_t kShortestOneLiner = 16;

// With its line end.
std::string_view TakeLine(std::string_view& text) {
  // Needs text that is not empty. Without a line break, find gives npos, and the minimum then
  // takes the whole rest.
  const std::string_view line = text.substr(0, std::min(text.find('\n'), text.size() - 1) + 1);
  text.remove_prefix(line.size());
  return line;
}

}  // namespace

std::wstring PuzzleDescription(std::string_view script) {
  std::string description;
  bool in_block = false;
  while (!script.empty() && !script.starts_with(kCloser)) {
    const std::string_view line = TakeLine(script);
    if (!line.starts_with(kOpener)) {
      if (in_block) description += line;
    } else if (line.size() <= kLongestBareOpener) {
      in_block = true;
    } else if (const size_t bracket = line.rfind(']'); bracket != line.npos && line.size() >= kShortestOneLiner) {
      // In "--[[message hi]]" the last bracket is at 15 and the text starts at 12, so two
      // characters, "hi", are kept.
      description += line.substr(kTextStart, std::max(bracket - 1, kTextStart) - kTextStart);
      break;
    }
  }
  return Utf8ToWide(description);
}

}  // namespace vantor
