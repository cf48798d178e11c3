// Reading the program's line-based files: text tables, ban lists, decks and settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

inline constexpr size_t kMaxLineSize = 255;

// The bytes of a file on the disk, never of an archive member.
std::optional<std::string> ReadTextFile(const std::string& path);

std::string_view UpToFirst(std::string_view text, char end);

// The lines without their line ends, Unix or Windows; the last needs none. A line of more than `max_size` bytes comes
// in pieces of that size, and a zero byte hides the rest of its piece.
std::vector<std::string_view> SplitLines(std::string_view text, size_t max_size = kMaxLineSize);

// Takes the items of one line from left to right, passing over the blanks before each.
class LineScanner {
 public:
  explicit LineScanner(std::string_view line) : rest_(line) {}

  // The next run of non-blank bytes; empty at the end of the line.
  std::string_view Word();
  // Whether `symbol` comes next.
  bool Take(char symbol);
  // A number may have a sign, and a hexadecimal one "0x".
  std::optional<int64_t> Decimal() { return Number(10); }
  std::optional<int64_t> Hexadecimal() { return Number(16); }
  // The remainder of the line, cut to the longest text that the files carry.
  std::string_view Text();

 private:
  void SkipBlanks();
  std::optional<int64_t> Number(int base);

  std::string_view rest_;
};

}  // namespace vantor
