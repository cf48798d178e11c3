// Estimating the worst case of a Lua pattern search. Each repeated item may take any length from nothing to the longest
// run of subject characters in its class, and backtracking may try every combination of those lengths at every start.
// Only an item that ends the pattern is never tried again: whatever length it takes first completes the match.
#include "core/script/patterns.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace vantor {
namespace {

constexpr char kEscape = '%';

bool MatchesClassLetter(unsigned char c, char letter) {
  bool matches = false;
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'a': matches = std::isalpha(c); break;
    case 'c': matches = std::iscntrl(c); break;
    case 'd': matches = std::isdigit(c); break;
    case 'g': matches = std::isgraph(c); break;
    case 'l': matches = std::islower(c); break;
    case 'p': matches = std::ispunct(c); break;
    case 's': matches = std::isspace(c); break;
    case 'u': matches = std::isupper(c); break;
    case 'w': matches = std::isalnum(c); break;
    case 'x': matches = std::isxdigit(c); break;
    default: return c == static_cast<unsigned char>(letter);
  }
  return std::isupper(static_cast<unsigned char>(letter)) ? !matches : matches;
}

// `set` runs from its '[' to its ']'.
bool MatchesSet(unsigned char c, std::string_view set) {
  size_t at = 1;
  const size_t end = set.size() - 1;
  const bool negated = at < end && set[at] == '^';
  if (negated) ++at;
  for (; at < end; ++at) {
    if (set[at] == kEscape && at + 1 < end) {
      if (MatchesClassLetter(c, set[++at])) return !negated;
    } else if (at + 2 < end && set[at + 1] == '-') {
      if (static_cast<unsigned char>(set[at]) <= c && c <= static_cast<unsigned char>(set[at + 2])) return !negated;
      at += 2;
    } else if (static_cast<unsigned char>(set[at]) == c) {
      return !negated;
    }
  }
  return negated;
}

bool MatchesItem(unsigned char c, std::string_view item) {
  if (item == ".") return true;
  if (item.size() == 2 && item[0] == kEscape) return MatchesClassLetter(c, item[1]);
  if (item.front() == '[') return MatchesSet(c, item);
  return static_cast<unsigned char>(item.front()) == c;
}

// The length of the single-character class at `at`. A malformed one ends the pattern: Lua reports it itself.
size_t ItemLength(std::string_view pattern, size_t at) {
  if (pattern[at] == kEscape) return std::min<size_t>(2, pattern.size() - at);
  if (pattern[at] != '[') return 1;
  size_t end = at + 1;
  if (end < pattern.size() && pattern[end] == '^') ++end;
  do {
    if (end >= pattern.size()) return pattern.size() - at;
    if (pattern[end++] == kEscape) ++end;
  } while (end >= pattern.size() || pattern[end] != ']');
  return end + 1 - at;
}

size_t LongestRun(std::string_view subject, std::string_view item) {
  size_t longest = 0;
  size_t run = 0;
  for (const char c : subject) {
    run = MatchesItem(static_cast<unsigned char>(c), item) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

bool IsRepeat(char c) { return c == '*' || c == '+' || c == '-'; }

// Whether what is left of a pattern matches wherever it is tried: only the ends of captures are left.
bool EndsEveryMatch(std::string_view rest) { return rest.find_first_not_of(')') == std::string_view::npos; }

}  // namespace

double PatternSearchWork(std::string_view subject, std::string_view pattern, PatternCaret caret, double limit) {
  const bool anchored = caret == PatternCaret::kAnchors && !pattern.empty() && pattern.front() == '^';
  const double starts = anchored ? 1.0 : static_cast<double>(subject.size()) + 1;
  // Every attempt walks the pattern at least once.
  double work = starts * (static_cast<double>(pattern.size()) + 1);
  const double whole_subject = static_cast<double>(subject.size()) + 1;
  // A pattern that repeats one item over and over reads the subject for it only once.
  std::string_view last_item;
  size_t last_run = 0;
  for (size_t at = anchored ? 1 : 0; at < pattern.size() && work <= limit;) {
    const char c = pattern[at];
    const char next = at + 1 < pattern.size() ? pattern[at + 1] : '\0';
    if (c == '(' || c == ')' || (c == '$' && at + 1 == pattern.size())) {
      ++at;
    } else if (c == kEscape && next == 'b') {
      work *= whole_subject;  // A balanced pair may reach as far as the subject does.
      at += 4;
    } else if (c == kEscape && next == 'f') {
      at += 2;
      if (at < pattern.size()) at += ItemLength(pattern, at);
    } else if (c == kEscape && std::isdigit(static_cast<unsigned char>(next))) {
      work *= whole_subject;  // A back-reference compares as much as its capture holds.
      at += 2;
    } else {
      const std::string_view item = pattern.substr(at, ItemLength(pattern, at));
      at += item.size();
      const char quantifier = at < pattern.size() ? pattern[at] : '\0';
      const bool repeated = IsRepeat(quantifier) || quantifier == '?';
      if (repeated) ++at;
      if (repeated && EndsEveryMatch(pattern.substr(at))) {
        // Nothing after the item can fail: a match takes the first length tried, and the search ends or goes on past
        // it. All of them together read the subject once.
        work += whole_subject;
      } else if (IsRepeat(quantifier)) {
        // Finding the run reads the whole subject, which a long pattern of repeats would otherwise do without bound.
        work += whole_subject;
        if (work <= limit && item != last_item) {
          last_item = item;
          last_run = LongestRun(subject, item);
        }
        if (work <= limit) work *= static_cast<double>(last_run) + 1;
      } else if (quantifier == '?') {
        work *= 2;
      }
    }
  }
  return work;
}

}  // namespace vantor
