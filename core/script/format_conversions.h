// The conversions of a string.format format, read as Lua reads them: '%', flags, a width, a precision, a letter. Both
// what string.format is charged and how its addresses are written come from this one reading.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantor {

// Lua takes two digits at most for a width or a precision; a longer run is refused by string.format itself.
inline constexpr int64_t kMostFormatDigits = 1000;

struct FormatConversion {
  size_t letter_at;   // The format's size when the format ends before the letter.
  char letter;        // '\0' when there is none.
  int argument;       // The argument of string.format that it takes: 2 for the first conversion.
  int64_t width;      // 0 when none is given, and at most kMostFormatDigits.
  int64_t precision;  // -1 when none is given.
};

namespace format_reading {

inline int64_t ReadDigits(std::string_view format, size_t& at) {
  int64_t value = 0;
  for (; at < format.size() && std::isdigit(static_cast<unsigned char>(format[at])); ++at) {
    value = std::min<int64_t>(value * 10 + (format[at] - '0'), kMostFormatDigits);
  }
  return value;
}

}  // namespace format_reading

// Calls `visit` with each conversion of `format` in order; "%%" is none.
template <typename Visit>
void ForEachConversion(std::string_view format, Visit visit) {
  constexpr std::string_view kFlags = "-+ #0";
  int argument = 1;
  for (size_t at = format.find('%'); at != std::string_view::npos; at = format.find('%', at)) {
    if (++at < format.size() && format[at] == '%') {
      ++at;
      continue;
    }
    while (at < format.size() && kFlags.find(format[at]) != std::string_view::npos) ++at;
    FormatConversion conversion{
        .argument = ++argument, .width = format_reading::ReadDigits(format, at), .precision = -1};
    if (at < format.size() && format[at] == '.') {
      ++at;
      conversion.precision = format_reading::ReadDigits(format, at);
    }
    conversion.letter_at = std::min(at, format.size());
    conversion.letter = at < format.size() ? format[at] : '\0';
    visit(conversion);
  }
}

}  // namespace vantor
