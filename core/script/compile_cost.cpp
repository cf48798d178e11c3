// Reading a chunk as the compiler's lexer does, to count what makes compiling grow faster than the chunk: lists that
// the compiler walks whole at each extension, and names, which it looks for in every enclosing function. Each list is
// counted where it lives, and charged the square of its length when it ends: the jumps of the `and` and `or` of one
// expression, the branches of one `if`, and the gotos, breaks and labels of one function. Where the reading cannot
// tell whether an expression has ended, it counts on, which only overcharges. Strings and comments are
// skipped as the lexer skips them, so that text in them cannot hide a block's end from the count.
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
// A goto that waits for its label is looked at again as each block around it closes, and blocks nest at most this
// deep.
constexpr int64_t kMostNesting = 200;
// A loop keeps its state in locals of its own, which are compared with every name as well.
constexpr int kHiddenLoopLocals = 4;

// Words after which an expression has ended, or before which one begins: a list of its jumps ends there.
constexpr std::array<std::string_view, 13> kStatementWords = {
    "local", "if", "then", "else", "elseif", "while", "do", "for", "repeat", "until", "return", "goto", "break"};
constexpr std::array<std::string_view, 8> kOtherKeywords = {"and", "or", "end", "false", "in", "nil", "not", "true"};
// Keywords that end a value, as a name does.
constexpr std::array<std::string_view, 4> kValueWords = {"end", "false", "nil", "true"};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

template <size_t N>
bool IsOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

int64_t Squared(int64_t entries) { return entries * entries * kWorkPerListEntrySquared; }

// What the names met next are.
enum class Naming {
  kUsed,          // looked up
  kDeclared,      // after `local` or `for`: locals of the function being read
  kFunctionName,  // between `function` and its '(': looked up, or declared after `local`
  kParameters,    // locals of the function just opened
};

// What the last token was, as far as the next one cares. Two values in a row, such as `2 T` or `) x`, can only be two
// statements: an expression has ended between them.
enum class Previous { kValue, kFieldMark, kOther };

// A block open in the chunk, closed by `end` or `until`.
enum class BlockKind {
  kPlain,           // do, while, for, repeat
  kIf,              // whose branches are a list
  kFunctionHeader,  // `function` read, its parameters not yet
  kFunction,
};
struct Block {
  BlockKind kind;
  int64_t branches = 0;
};

// A function being read: what a lookup of a name compares in it at most, and its lists.
struct Function {
  int64_t locals = 0;
  int64_t comparisons = 0;
  int64_t expression_jumps = 0;  // Of the expression being read; one that holds a function goes on after its end.
  int64_t gotos_and_labels = 0;
};

// How the names between `function` and its parameters are read.
struct FunctionHeader {
  bool local = false;   // `local function f`: f is declared
  bool method = false;  // `function t:m`: self is a parameter
};

class ChunkReading {
 public:
  explicit ChunkReading(std::string_view chunk) : chunk_(chunk) { OpenFunction(); }

  int64_t Work() {
    while (at_ < chunk_.size()) Step();
    while (!blocks_.empty()) CloseBlock();
    while (!functions_.empty()) CloseFunction();
    return static_cast<int64_t>(chunk_.size()) * kWorkPerByte + list_work_ + name_work_;
  }

 private:
  // ---- Tokens ----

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
    if (two == "::") ++functions_.back().gotos_and_labels;  // Checked against every label of its function.
    // Each expression of a list is finished before the next begins.
    if (c == ';' || c == ',') EndExpression();
    if (naming_ == Naming::kFunctionName && c == '(') {
      OpenFunctionBody();
    } else if (naming_ == Naming::kParameters && c == ')') {
      naming_ = Naming::kUsed;
    } else if (naming_ == Naming::kFunctionName && c == ':') {
      header_.method = true;
    } else if (c != ',' && !field_mark && naming_ != Naming::kParameters && naming_ != Naming::kFunctionName) {
      naming_ = Naming::kUsed;
    }
    const bool closes_value = c == ')' || c == ']' || c == '}' || chunk_.substr(at_, 3) == "...";
    previous_ = field_mark ? Previous::kFieldMark : closes_value ? Previous::kValue : Previous::kOther;
    at_ += chunk_.substr(at_, 3) == "..." ? 3 : two == "::" || two == ".." ? 2 : 1;
  }

  void Word() {
    const size_t start = at_;
    while (at_ < chunk_.size() && IsNameChar(chunk_[at_])) ++at_;
    const std::string_view word = chunk_.substr(start, at_ - start);
    const Previous previous = previous_;
    previous_ = IsOneOf(word, kValueWords) ? Previous::kValue : Previous::kOther;
    if (word == "function") return FunctionWord();
    if (IsOneOf(word, kStatementWords)) return StatementWord(word);
    if (word == "and" || word == "or") ++functions_.back().expression_jumps;
    if (word == "end" && !blocks_.empty()) CloseBlock();
    if (IsOneOf(word, kOtherKeywords)) {
      naming_ = Naming::kUsed;
      return;
    }
    if (previous == Previous::kValue) EndExpression();
    previous_ = Previous::kValue;
    Name(previous == Previous::kFieldMark);
  }

  void FunctionWord() {
    blocks_.push_back({BlockKind::kFunctionHeader});
    header_ = {.local = naming_ == Naming::kDeclared};
    naming_ = Naming::kFunctionName;
  }

  void StatementWord(std::string_view word) {
    EndExpression();
    naming_ = Naming::kUsed;
    if (word == "goto" || word == "break") {
      ++functions_.back().gotos_and_labels;
      list_work_ += kMostNesting;
    }
    if (word == "if") {
      blocks_.push_back({BlockKind::kIf});
    } else if ((word == "elseif" || word == "else") && !blocks_.empty()) {
      ++blocks_.back().branches;
    } else if (word == "do" || word == "repeat") {
      blocks_.push_back({BlockKind::kPlain});
    } else if (word == "until" && !blocks_.empty()) {
      CloseBlock();
    } else if (word == "local" || word == "for") {
      if (word == "for") {
        for (int hidden = 0; hidden < kHiddenLoopLocals; ++hidden) Declare();
      }
      naming_ = Naming::kDeclared;
    }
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

  // A string after a name is an argument of a call, and the expression goes on: only a name after a value begins
  // another statement.
  void EndOfValue() {
    previous_ = Previous::kValue;
    if (naming_ != Naming::kParameters && naming_ != Naming::kFunctionName) naming_ = Naming::kUsed;
  }

  // The number of '=' of a long bracket opening at `at_`, or -1 where none opens.
  int64_t LongBracketLevel() const {
    size_t end = at_ + 1;
    while (end < chunk_.size() && chunk_[end] == '=') ++end;
    return end < chunk_.size() && chunk_[end] == '[' ? static_cast<int64_t>(end - at_ - 1) : -1;
  }

  void SkipLongBracket() {
    const auto level = static_cast<size_t>(LongBracketLevel());
    const std::string closing = "]" + std::string(level, '=') + "]";
    const size_t end = chunk_.find(closing, at_ + level + 2);
    at_ = end == std::string_view::npos ? chunk_.size() : end + closing.size();
  }

  void LongString() {
    SkipLongBracket();
    EndOfValue();
  }

  // A comment is no token: what the last token was stays.
  void Comment() {
    at_ += 2;
    if (at_ < chunk_.size() && chunk_[at_] == '[' && LongBracketLevel() >= 0) return SkipLongBracket();
    const size_t end = chunk_.find('\n', at_);
    at_ = end == std::string_view::npos ? chunk_.size() : end;
  }

  // ---- Names ----

  void Name(bool field) {
    const bool declared = naming_ == Naming::kDeclared || naming_ == Naming::kParameters ||
                          (naming_ == Naming::kFunctionName && header_.local && !field);
    if (declared) return Declare();
    if (!field) name_work_ += kLookupsPerName * comparisons_;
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

  // ---- Lists, blocks and functions ----

  void EndExpression() { list_work_ += Squared(std::exchange(functions_.back().expression_jumps, 0)); }

  void CloseBlock() {
    const Block block = blocks_.back();
    blocks_.pop_back();
    list_work_ += Squared(block.branches);
    if (block.kind == BlockKind::kFunction) {
      CloseFunction();
    } else {
      EndExpression();  // A statement ends with its block.
    }
    naming_ = Naming::kUsed;
  }

  void OpenFunctionBody() {
    OpenFunction();
    blocks_.back().kind = BlockKind::kFunction;
    if (header_.method) Declare();  // self
    naming_ = Naming::kParameters;
  }

  // The new function's upvalues can only be locals of the functions around it, and _ENV.
  void OpenFunction() {
    Function opened;
    opened.comparisons = std::min(kMostUpvalues, locals_ + 1);
    comparisons_ += opened.comparisons;
    functions_.push_back(opened);
  }

  // The main function is closed only at the end of the chunk.
  void CloseFunction() {
    if (functions_.size() <= 1 && at_ < chunk_.size()) return;
    const Function& closed = functions_.back();
    list_work_ += Squared(closed.expression_jumps) + Squared(closed.gotos_and_labels);
    comparisons_ -= closed.comparisons;
    locals_ -= closed.locals;
    functions_.pop_back();
  }

  const std::string_view chunk_;
  size_t at_ = 0;
  Previous previous_ = Previous::kOther;
  Naming naming_ = Naming::kUsed;
  FunctionHeader header_;
  std::vector<Block> blocks_;
  std::vector<Function> functions_;
  int64_t locals_ = 0;       // Of all the functions being read.
  int64_t comparisons_ = 0;  // Of a lookup, over all the functions being read.
  int64_t list_work_ = 0;
  int64_t name_work_ = 0;
};

}  // namespace

int64_t CompileWork(std::string_view chunk) { return ChunkReading(chunk).Work(); }

}  // namespace vantor
