#include "content/text_lines.h"

#include <algorithm>
#include <charconv>

#include "common/safe_file.h"
#include "content/file_system.h"

namespace vantor {
namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr size_t kMaxTextSize = 240;

}  // namespace

std::optional<std::string> ReadTextFile(const std::string& path) {
  const auto bytes = ReadWholeFile(path, kAnyFileSize);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::string_view UpToFirst(std::string_view text, char end) { return text.substr(0, text.find(end)); }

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

std::string_view LineScanner::Text() {
  SkipBlanks();
  return rest_.substr(0, kMaxTextSize);
}

void LineScanner::SkipBlanks() { rest_.remove_prefix(std::min(rest_.find_first_not_of(kBlanks), rest_.size())); }

std::optional<int64_t> LineScanner::Number(int base) {
  const bool negative = !Take('+') && Take('-');
  if (base == 16 && (rest_.starts_with("0x") || rest_.starts_with("0X"))) rest_.remove_prefix(2);
  int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), magnitude, base);
  if (error != std::errc() || magnitude < 0) return std::nullopt;
  rest_.remove_prefix(end - rest_.data());
  return negative ? -magnitude : magnitude;
}

}  // namespace vantor
