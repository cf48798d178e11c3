/*
 * Turns files and streams into lines, and a line into its words, numbers and texts. Input arrives
 * in pieces that are gathered in a buffer; whole lines go to the caller's function and the
 * unfinished tail waits for the next piece. `SplitLines` makes the cuts at each stage, so the
 * rules for line ends and long lines are the same throughout. The scanner consumes its line from
 * the front, so its calls must follow the order of the fields.
 */
#include "content/text_lines.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>

#include "common/safe_file.h"
#include "content/file_system.h"

namespace vantor {
namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr size_t kMaxTextSize = 240;
constexpr size_t kReadPieceSize = 64 * 1024;

// Takes the lines of `pending` up to its last line end, where the cutting starts afresh, and the pieces of a longer
// run without one; keeps the rest, shorter than a piece, for the bytes still to come.
void TakeCompleteLines(std::string& pending, const LineTaker& take, size_t max_line_size) {
  const std::string_view text = pending;
  const size_t last_end = text.rfind('\n');
  size_t used = last_end == text.npos ? 0 : last_end + 1;
  // The lines are views into `pending`, so the erase has to wait until all are taken, and a taker
  // must copy what it wants to keep.
  for (const std::string_view line : SplitLines(text.substr(0, used), max_line_size)) take(line);
  // No line end follows, so a piece of this size is cut whatever comes next.
  for (; text.size() - used > max_line_size; used += max_line_size) {
    for (const std::string_view line : SplitLines(text.substr(used, max_line_size), max_line_size)) take(line);
  }
  pending.erase(0, used);
}

}  // namespace

TextFileEnd ForEachLine(const PieceReader& read, const LineTaker& take, bool zero_ends_text, size_t max_line_size) {
  std::array<char, kReadPieceSize> piece;
  std::string pending;
  uint64_t left = kMaxTextFileSize;
  bool at_bound = false;
  bool ended = false;
  while (!ended) {
    // One byte past the bound tells a file of just that size from a longer one.
    const size_t count = read(piece.data(), static_cast<size_t>(std::min<uint64_t>(piece.size(), left + 1)));
    if (count == 0) break;
    std::string_view bytes(piece.data(), std::min<uint64_t>(count, left));
    // With 10 bytes left, 11 are asked for; if all 11 come, 10 are used and the file is known to
    // go on.
    at_bound = count > left;
    left -= bytes.size();
    // The search covers just the bytes within the bound. A zero found there completes the text,
    // whatever follows it.
    if (const size_t zero = bytes.find('\0'); zero_ends_text && zero != bytes.npos) {
      bytes = bytes.substr(0, zero);
      at_bound = false;
      ended = true;
    }
    pending.append(bytes);
    TakeCompleteLines(pending, take, max_line_size);
    ended |= at_bound;
  }
  if (at_bound) return TextFileEnd::kAtBound;  // the line that the bound cuts is left out with the rest
  // The last line may lack a line end, so it is still in the buffer.
  for (const std::string_view line : SplitLines(pending, max_line_size)) take(line);
  return TextFileEnd::kWhole;
}

TextFileEnd ForEachLineOfFile(const std::string& path, const LineTaker& take, size_t max_line_size) {
  const Descriptor file = OpenPlainFile(path);
  if (!file) return TextFileEnd::kUnreadable;
  return ForEachLine(
      [&file](char* buffer, size_t size) {
        // A read broken off by a signal is repeated, or its -1 would pass for the end of the file.
        ssize_t count;
        while ((count = ::read(file.get(), buffer, size)) < 0 && errno == EINTR) continue;
        return static_cast<size_t>(std::max<ssize_t>(count, 0));
      },
      take, /*zero_ends_text=*/false, max_line_size);
}

std::optional<std::string> ReadTextFile(const std::string& path) {
  const auto bytes = ReadWholeFile(path, kAnyFileSize);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::string_view UpToFirst(std::string_view text, char end) { return text.substr(0, text.find(end)); }

// `max_size` must be above 0, or the loop would not advance. With 4, "ab\r\n\ncdefg" gives "ab",
// "", "cdef" and "g"; a final line end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text, size_t max_size) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::string_view line = UpToFirst(text.substr(0, max_size), '\n');
    text.remove_prefix(line.size());
    if (text.starts_with('\n')) text.remove_prefix(1);
    while (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(UpToFirst(line, '\0'));
  }
  return lines;
}

bool HasBlank(std::string_view text) { return text.find_first_of(kBlanks) != text.npos; }

// Reads `"a b" 14` as a b and leaves the 14. Quotes around a path without a blank are kept as part
// of the word.
std::string_view LineScanner::Path() {
  SkipBlanks();
  constexpr char kQuote = '"';
  if (!rest_.starts_with(kQuote)) return Word();
  for (size_t close = rest_.size() - 1; close > 0; --close) {
    // The search runs from the right, and a closing quote must end the line or stand before a
    // blank, so a path may contain quotes.
    if (rest_[close] != kQuote || (close + 1 < rest_.size() && !HasBlank(rest_.substr(close + 1, 1)))) continue;
    const std::string_view quoted = rest_.substr(1, close - 1);
    if (!HasBlank(quoted)) break;
    rest_.remove_prefix(close + 1);
    return quoted;
  }
  return Word();
}

std::string_view LineScanner::Word() {
  SkipBlanks();
  const std::string_view word = rest_.substr(0, rest_.find_first_of(kBlanks));
  rest_.remove_prefix(word.size());
  return word;
}

bool LineScanner::Take(char symbol) {
  SkipBlanks();
  if (!rest_.starts_with(symbol)) return false;
  rest_.remove_prefix(1);
  return true;
}

std::string_view LineScanner::Text() { return Rest().substr(0, kMaxTextSize); }

std::string_view LineScanner::Rest() {
  SkipBlanks();
  return rest_;
}

// For a line of nothing but blanks the search gives npos, which the minimum turns into the whole
// length.
void LineScanner::SkipBlanks() { rest_.remove_prefix(std::min(rest_.find_first_not_of(kBlanks), rest_.size())); }

// Takes one sign, then for base 16 an optional "0x": "-0x1F" is -31. Digits end at the first
// character that is none, which stays for the next call.
std::optional<int64_t> LineScanner::Number(int base) {
  const bool negative = !Take('+') && Take('-');
  if (base == 16 && (rest_.starts_with("0x") || rest_.starts_with("0X"))) rest_.remove_prefix(2);
  int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), magnitude, base);
  // `from_chars` accepts a minus of its own, so "--5" shows up as a negative magnitude and is
  // refused, as are missing digits and overflow. The sign and prefix stay consumed then.
  if (error != std::errc() || magnitude < 0) return std::nullopt;
  rest_.remove_prefix(end - rest_.data());
  return negative ? -magnitude : magnitude;
}

}  // namespace vantor
