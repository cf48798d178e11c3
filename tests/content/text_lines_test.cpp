#include "content/text_lines.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/content/content_test.h"

namespace vantor {
namespace {

using TextLines = ContentTest;

std::vector<std::string> LinesByPieces(const std::string& text, size_t piece_size, bool zero_ends_text = false) {
  std::vector<std::string> lines;
  size_t at = 0;
  const auto read = [&](char* buffer, size_t size) {
    const size_t count = std::min({size, piece_size, text.size() - at});
    std::memcpy(buffer, text.data() + at, count);
    at += count;
    return count;
  };
  EXPECT_EQ(ForEachLine(
                read, [&](std::string_view line) { lines.emplace_back(line); }, zero_ends_text),
            TextFileEnd::kWhole);
  return lines;
}

// Wherever the pieces of a file end, at a line end, inside a long line, between a carriage return and its line end or
// on a zero byte, its lines are cut as those of the whole text.
TEST_F(TextLines, PiecesGiveTheLinesOfTheWholeText) {
  const std::string text = std::string(255, 'a') + "\n" + std::string(256, 'b') + "\r\n" + std::string(510, 'c') +
                           "\r\r\n\n" + std::string(255, 'd') + Garbage(300'000) + "\nlast";
  std::vector<std::string> whole;
  for (const std::string_view line : SplitLines(text)) whole.emplace_back(line);
  for (const size_t piece_size : {1, 2, 7, 254, 255, 256, 4096, 1 << 20}) {
    EXPECT_EQ(LinesByPieces(text, piece_size), whole) << piece_size;
  }
  EXPECT_EQ(LinesByPieces(std::string("a\nb\0c\nd", 7), 3, /*zero_ends_text=*/true),
            (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace vantor
