// Reading a chunk as the compiler's lexer does, to count what makes compiling grow faster than the chunk: words that
// extend a list of jumps or of pending gotos, which the compiler walks whole at each extension, and names, which it
// looks for in every enclosing function. Strings and comments are skipped as the lexer skips them, so that text in
// them cannot hide a block's end from the count.
#include "core/script/compile_cost.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace vantor {
namespace {

// Measured: the costliest plain source (many distinct strings) compiles at about 90 ns a byte, some 36 instructions.
constexpr int64_t kWorkPerByte = 36;
// One step along a list of jumps takes about an instruction. A list of n entries is walked about n * n / 2 steps in
// all; this counts n * n.
constexpr int64_t kWorkPerListEntrySquared = 1;
// A name is compared with the locals and then the upvalues of each function around it, innermost first, at about
// a third of an instruction a comparison; a global is looked for again as a field of _ENV.
constexpr int64_t kLookupsPerName = 2;
constexpr int64_t kMostLocals = 200;
constexpr int64_t kMostUpvalues = 255;
// A loop keeps its state in locals of its own, which are compared with every name as well.
constexpr int kHiddenLoopLocals = 4;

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

// What the names met next are.
enum class Naming {
  kUsed,          // looked up
  kDeclared,      // after `local` or `for`: locals of the function being read
  kFunctionName,  // between `function` and its '(': looked up, or declared after `local`
  kParameters,    // locals of the function just opened
};

class ChunkReading {
 public:
  explicit ChunkReading(std::string_view chunk) : chunk_(chunk) { OpenFunction(); }

  int64_t Work() {
    while (at_ < chunk_.size()) Step();
    const int64_t list_work = list_entries_ * list_entries_ * kWorkPerListEntrySquared;
    return static_cast<int64_t>(chunk_.size()) * kWorkPerByte + list_work + name_work_;
  }

 private:
  // A function being read, with what a lookup of a name compares in it at most.
  struct Function {
    int64_t locals = 0;
    int64_t comparisons = 0;
  };

  void Step() {
    const char c = chunk_[at_];
    if (IsNameStart(c)) return Word();
    if (std::isdigit(static_cast<unsigned char>(c))) return Number();
    if (c == '"' || c == '\'') return ShortString(c);
    if (c == '[' && LongBracketLevel() >= 0) return LongString();
    if (chunk_.substr(at_, 2) == "--") return Comment();
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at_;
      return;
    }
    Punctuation();
  }

  void Punctuation() {
    const std::string_view two = chunk_.substr(at_, 2);
    const char c = chunk_[at_];
    const bool field_mark = (c == '.' && two != "..") || (c == ':' && two != "::");
    if (two == "::") ++list_entries_;  // A label is checked against every label of its function before it.
    if (naming_ == Naming::kFunctionName && c == '(') {
      OpenFunction();
      blocks_.back() = true;
      if (method_) Declare();  // self
      naming_ = Naming::kParameters;
    } else if (naming_ == Naming::kParameters && c == ')') {
      naming_ = Naming::kUsed;
    } else if (c != ',' && !field_mark && naming_ != Naming::kParameters) {
      if (naming_ != Naming::kFunctionName) naming_ = Naming::kUsed;
    }
    if (naming_ == Naming::kFunctionName && c == ':') method_ = true;
    after_field_mark_ = field_mark;
    at_ += two == "::" || two == ".." ? 2 : 1;
  }

  void Word() {
    const size_t start = at_;
    while (at_ < chunk_.size() && IsNameChar(chunk_[at_])) ++at_;
    const std::string_view word = chunk_.substr(start, at_ - start);
    const bool field = std::exchange(after_field_mark_, false);
    if (IsOneOf(word, kListWords)) ++list_entries_;
    if (word == "function") {
      blocks_.push_back(false);  // Its function opens at the '(' of its parameters.
      declaring_function_ = naming_ == Naming::kDeclared;
      method_ = false;
      naming_ = Naming::kFunctionName;
    } else if (IsOneOf(word, kBlockWords)) {
      blocks_.push_back(false);
      naming_ = Naming::kUsed;
    } else if ((word == "end" || word == "until") && !blocks_.empty()) {
      if (blocks_.back()) CloseFunction();
      blocks_.pop_back();
      naming_ = Naming::kUsed;
    } else if (word == "local" || word == "for") {
      if (word == "for") {
        for (int hidden = 0; hidden < kHiddenLoopLocals; ++hidden) Declare();
      }
      naming_ = Naming::kDeclared;
    } else if (IsOneOf(word, kListWords) || IsOneOf(word, kOtherKeywords)) {
      naming_ = Naming::kUsed;
    } else {
      Name(field);
    }
  }

  void Name(bool field) {
    const bool declared = naming_ == Naming::kDeclared || naming_ == Naming::kParameters ||
                          (naming_ == Naming::kFunctionName && declaring_function_ && !field);
    if (declared) return Declare();
    if (!field) name_work_ += kLookupsPerName * comparisons_;
  }

  // The new function's upvalues can only be locals of the functions around it, and _ENV.
  void OpenFunction() {
    Function opened;
    opened.comparisons = std::min(kMostUpvalues, locals_ + 1);
    comparisons_ += opened.comparisons;
    functions_.push_back(opened);
  }

  void CloseFunction() {
    if (functions_.size() <= 1) return;
    comparisons_ -= functions_.back().comparisons;
    locals_ -= functions_.back().locals;
    functions_.pop_back();
  }

  void Declare() {
    Function& innermost = functions_.back();
    if (innermost.locals < kMostLocals) {
      ++innermost.comparisons;
      ++comparisons_;
    }
    ++innermost.locals;
    ++locals_;
  }

  // As the lexer reads a numeral: hexadecimal digits and points, and a sign only right after the exponent's letter. A
  // letter after it makes the numeral malformed, and compiling stops there.
  void Number() {
    const bool hexadecimal = chunk_.substr(at_, 2) == "0x" || chunk_.substr(at_, 2) == "0X";
    const std::string_view exponent = hexadecimal ? "pP" : "eE";
    if (hexadecimal) at_ += 2;
    while (at_ < chunk_.size()) {
      const char c = chunk_[at_];
      if (exponent.find(c) != std::string_view::npos) {
        ++at_;
        if (at_ < chunk_.size() && (chunk_[at_] == '+' || chunk_[at_] == '-')) ++at_;
      } else if (std::isxdigit(static_cast<unsigned char>(c)) || c == '.') {
        ++at_;
      } else {
        break;
      }
    }
    EndOfValue();
  }

  // A line break that no escape allows ends compiling with an error, so the string may as well run on.
  void ShortString(char quote) {
    for (++at_; at_ < chunk_.size() && chunk_[at_] != quote; ++at_) {
      if (chunk_[at_] == '\\') ++at_;
    }
    ++at_;
    EndOfValue();
  }

  void EndOfValue() {
    after_field_mark_ = false;
    if (naming_ != Naming::kParameters && naming_ != Naming::kFunctionName) naming_ = Naming::kUsed;
  }

  // The number of '=' of a long bracket opening at `at_`, or -1 where none opens.
  int64_t LongBracketLevel() const {
    size_t end = at_ + 1;
    while (end < chunk_.size() && chunk_[end] == '=') ++end;
    return end < chunk_.size() && chunk_[end] == '[' ? static_cast<int64_t>(end - at_ - 1) : -1;
  }

  void LongString() {
    const auto level = static_cast<size_t>(LongBracketLevel());
    const std::string closing = "]" + std::string(level, '=') + "]";
    const size_t end = chunk_.find(closing, at_ + level + 2);
    at_ = end == std::string_view::npos ? chunk_.size() : end + closing.size();
    EndOfValue();
  }

  void Comment() {
    at_ += 2;
    if (at_ < chunk_.size() && chunk_[at_] == '[' && LongBracketLevel() >= 0) {
      const Naming naming = naming_;
      LongString();
      naming_ = naming;  // A comment is no token.
      return;
    }
    const size_t end = chunk_.find('\n', at_);
    at_ = end == std::string_view::npos ? chunk_.size() : end;
  }

  const std::string_view chunk_;
  size_t at_ = 0;
  int64_t list_entries_ = 0;
  int64_t name_work_ = 0;
  Naming naming_ = Naming::kUsed;
  bool declaring_function_ = false;
  bool method_ = false;
  bool after_field_mark_ = false;
  std::vector<bool> blocks_;  // Whether each open block is a function that has opened.
  std::vector<Function> functions_;
  int64_t locals_ = 0;       // Of all the functions being read.
  int64_t comparisons_ = 0;  // Of a lookup, over all the functions being read.
};

}  // namespace

int64_t CompileWork(std::string_view chunk) { return ChunkReading(chunk).Work(); }

}  // namespace vantor
