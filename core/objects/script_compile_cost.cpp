// Reading a chunk as the compiler's lexer does, to count what makes compiling grow faster than the chunk: words that
// extend a list of jumps or of pending gotos, which the compiler walks whole at each extension, and names, which it
// looks for in every enclosing function. Strings and comments are skipped as the lexer skips them, so that text in
// them cannot hide a block's end from the count.
#include "core/objects/script_compile_cost.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace vantor {
namespace {

// Measured: the costliest plain source (many distinct strings) compiles at about 90 ns a byte, some 36 instructions.
constexpr int64_t kWorkPerByte = 36;
// One step along a list of jumps, and one comparison of a name with a local or an upvalue, take about an instruction.
// A list of n entries is walked about n * n / 2 steps in all; this counts n * n.
constexpr int64_t kWorkPerListStep = 1;
// A function holds at most 200 locals and 255 upvalues, and a name is looked for among both in each function around it.
constexpr int64_t kNamesPerFunction = 200 + 255;

constexpr std::array<std::string_view, 5> kListWords = {"and", "or", "elseif", "break", "goto"};
// Words that open a block closed by `end` (or `until`). `while` and `for` open theirs at `do`.
constexpr std::array<std::string_view, 4> kBlockWords = {"do", "if", "repeat", "function"};
constexpr std::array<std::string_view, 13> kOtherKeywords = {"else", "end",    "false", "for",  "in",    "local", "nil",
                                                             "not",  "return", "then",  "true", "until", "while"};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

template <size_t N>
bool IsOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

class ChunkReading {
 public:
  explicit ChunkReading(std::string_view chunk) : chunk_(chunk) {}

  int64_t Work() {
    while (at_ < chunk_.size()) Step();
    const int64_t list_work = list_entries_ * list_entries_ * kWorkPerListStep;
    return static_cast<int64_t>(chunk_.size()) * kWorkPerByte + list_work + name_work_;
  }

 private:
  void Step() {
    const char c = chunk_[at_];
    if (IsNameStart(c)) return Word();
    if (std::isdigit(static_cast<unsigned char>(c))) return Number();
    if (c == '"' || c == '\'') return ShortString(c);
    if (c == '[' && LongBracketLevel() >= 0) return LongString();
    if (chunk_.substr(at_, 2) == "--") return Comment();
    if (chunk_.substr(at_, 2) == "::") ++list_entries_;  // A label is checked against every label before it.
    ++at_;
  }

  void Word() {
    const size_t start = at_;
    while (at_ < chunk_.size() && IsNameChar(chunk_[at_])) ++at_;
    const std::string_view word = chunk_.substr(start, at_ - start);
    if (IsOneOf(word, kListWords)) ++list_entries_;
    if (IsOneOf(word, kBlockWords)) {
      blocks_.push_back(word == "function");
      if (word == "function") ++function_depth_;
    } else if ((word == "end" || word == "until") && !blocks_.empty()) {
      if (blocks_.back()) --function_depth_;
      blocks_.pop_back();
    } else if (!IsOneOf(word, kListWords) && !IsOneOf(word, kOtherKeywords)) {
      name_work_ += (function_depth_ + 1) * kNamesPerFunction;  // The chunk itself is a function too.
    }
  }

  // Digits, letters, points and the sign of an exponent.
  void Number() {
    while (at_ < chunk_.size()) {
      const char c = chunk_[at_];
      const bool exponent_sign = (c == '+' || c == '-') && std::strchr("eEpP", chunk_[at_ - 1]) != nullptr;
      if (!IsNameChar(c) && c != '.' && !exponent_sign) return;
      ++at_;
    }
  }

  void ShortString(char quote) {
    for (++at_; at_ < chunk_.size() && chunk_[at_] != quote && chunk_[at_] != '\n'; ++at_) {
      if (chunk_[at_] == '\\') ++at_;
    }
    ++at_;
  }

  // The number of '=' of a long bracket opening at `at_`, or -1 where none opens.
  int64_t LongBracketLevel() const {
    size_t end = at_ + 1;
    while (end < chunk_.size() && chunk_[end] == '=') ++end;
    return end < chunk_.size() && chunk_[end] == '[' ? static_cast<int64_t>(end - at_ - 1) : -1;
  }

  void LongString() {
    const auto level = static_cast<size_t>(LongBracketLevel());
    std::string closing = "]" + std::string(level, '=') + "]";
    const size_t end = chunk_.find(closing, at_ + level + 2);
    at_ = end == std::string_view::npos ? chunk_.size() : end + closing.size();
  }

  void Comment() {
    at_ += 2;
    if (at_ < chunk_.size() && chunk_[at_] == '[' && LongBracketLevel() >= 0) return LongString();
    const size_t end = chunk_.find('\n', at_);
    at_ = end == std::string_view::npos ? chunk_.size() : end;
  }

  const std::string_view chunk_;
  size_t at_ = 0;
  int64_t list_entries_ = 0;
  int64_t name_work_ = 0;
  int64_t function_depth_ = 0;
  std::vector<bool> blocks_;  // Whether each open block is a function.
};

}  // namespace

int64_t CompileWork(std::string_view chunk) { return ChunkReading(chunk).Work(); }

}  // namespace vantor
