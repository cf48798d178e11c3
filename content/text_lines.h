// Reading the program's line-based files: text tables, ban lists, decks and settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

inline constexpr size_t kMaxLineSize = 255;

// The bytes of a file on the disk, never of an archive member.
std::optional<std::string> ReadTextFile(const std::string& path);

// The most of a text file that is read, as of a file in a package: a real one holds a few hundred KB.
inline constexpr uint64_t kMaxTextFileSize = uint64_t{64} << 20;

enum class TextFileEnd {
  kWhole,
  kAtBound,  // the rest, past kMaxTextFileSize, was left out
  kUnreadable,
};

using LineTaker = std::function<void(std::string_view line)>;
// Gives as much of a file as the buffer holds; 0 at its end or on failure.
using PieceReader = std::function<size_t(char* buffer, size_t size)>;

// Hands `take` each line as SplitLines cuts them at `max_line_size`, reading a piece of the file at a time, so that
// what the reading holds is a piece and a line, whatever the file's size. With `zero_ends_text` the text ends at its
// first zero byte, as an archive member's does; otherwise a zero byte hides the rest of its line.
TextFileEnd ForEachLine(const PieceReader& read, const LineTaker& take, bool zero_ends_text = false,
                        size_t max_line_size = kMaxLineSize);
// The same for a plain file on the disk.
TextFileEnd ForEachLineOfFile(const std::string& path, const LineTaker& take, size_t max_line_size = kMaxLineSize);

std::string_view UpToFirst(std::string_view text, char end);

// The lines without their line ends, Unix or Windows; the last needs none. A line of more than `max_size` bytes comes
// in pieces of that size, and a zero byte hides the rest of its piece.
std::vector<std::string_view> SplitLines(std::string_view text, size_t max_size = kMaxLineSize);

// Takes the items of one line from left to right, passing over the blanks before each.
// Whether a text holds a blank, which would end it as a word.
bool HasBlank(std::string_view text);

class LineScanner {
 public:
  explicit LineScanner(std::string_view line) : rest_(line) {}

  // The next run of non-blank bytes; empty at the end of the line.
  std::string_view Word();
  // A path: the next word, or, where the next item opens with a quote, the text up to the last quote that ends a word,
  // when that text holds a blank. A path with a blank is written so, since a value is read as its first word.
  std::string_view Path();
  // Whether `symbol` comes next.
  bool Take(char symbol);
  // A number may have a sign, and a hexadecimal one "0x".
  std::optional<int64_t> Decimal() { return Number(10); }
  std::optional<int64_t> Hexadecimal() { return Number(16); }
  // The remainder of the line, cut to the longest text that the files carry.
  std::string_view Text();
  // The whole remainder of the line, for a file whose lines are bounded by what its own writer makes.
  std::string_view Rest();

 private:
  void SkipBlanks();
  std::optional<int64_t> Number(int base);

  std::string_view rest_;
};

}  // namespace vantor
