// A bound on the string searches of scripts. Lua matches patterns in C, where no instruction hook fires, and a pattern
// of many repeats can backtrack for longer than anyone waits: ("a*"):rep(40) .. "b" against a long run of "a".
#pragma once

#include <cstdint>
#include <string_view>

namespace vantor {

// About a tenth of a second of matching at the very worst. Scripts search card names and short texts, which stay
// millions of times below it.
inline constexpr double kPatternWorkLimit = 1e8;

// What a '^' that opens the pattern means. An iteration over all matches, as gmatch, tries every start and takes it as
// a plain character.
enum class PatternCaret { kAnchors, kIsLiteral };

// An upper bound on the steps a search for `pattern` in `subject` may take, by the longest run of subject characters
// that each repeated item could take. It stops counting once past `limit`.
double PatternSearchWork(std::string_view subject, std::string_view pattern,
                         PatternCaret caret = PatternCaret::kAnchors, double limit = kPatternWorkLimit);

}  // namespace vantor
