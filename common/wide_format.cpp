/*
 * Expands the conversions of a wide format string in one pass from left to right. Each "%" is
 * parsed into a Conversion, whose source text is then dropped from the front of the format, so
 * inserted text is never scanned for conversions itself. An argument is turned into text first and
 * padded afterwards.
 */
#include "common/wide_format.h"

#include <algorithm>
#include <charconv>
#include <cwctype>
#include <optional>

namespace vantor {
namespace {

constexpr size_t kMaxWidth = 256;

struct Conversion {
  std::wstring_view source;
  bool align_left = false;
  bool pad_with_zeros = false;
  size_t width = 0;
  wchar_t kind = 0;  // 0 when the format ends inside the conversion
};

// `format` begins with the conversion's "%".
Conversion ParseConversion(std::wstring_view format) {
  Conversion conversion;
  size_t next = 1;
  const auto peek = [&] { return next < format.size() ? format[next] : L'\0'; };
  for (; peek() == L'-' || peek() == L'0'; ++next) {
    (peek() == L'-' ? conversion.align_left : conversion.pad_with_zeros) = true;
  }
  for (; peek() >= L'0' && peek() <= L'9'; ++next) {
    // Capping at every digit keeps a long run from overflowing and bounds the padding: "%999d"
    // goes 9, 99, 256.
    conversion.width = std::min(kMaxWidth, conversion.width * 10 + (peek() - L'0'));
  }
  while (peek() == L'l' || peek() == L'h') ++next;
  conversion.kind = peek();
  // When the format ends early, substr stops at its end, so the caller never removes more than is
  // left.
  conversion.source = format.substr(0, next + 1);
  return conversion;
}

bool TakesNumber(wchar_t kind) { return std::wstring_view(L"diuxX").find(kind) != std::wstring_view::npos; }

std::wstring NumberText(int64_t number, wchar_t kind) {
  if (kind == L'd' || kind == L'i') return std::to_wstring(number);
  // Keeps the low 32 bits, so -1 gives 4294967295 for "u" and ffffffff for "x".
  const auto word = static_cast<uint32_t>(number);
  if (kind == L'u') return std::to_wstring(word);
  char digits[2 * sizeof(word)];
  std::wstring text(digits, std::to_chars(digits, std::end(digits), word, 16).ptr);
  if (kind == L'X') std::ranges::transform(text, text.begin(), std::towupper);
  return text;
}

std::wstring Pad(std::wstring text, const Conversion& conversion) {
  const size_t missing = conversion.width - std::min(conversion.width, text.size());
  if (conversion.align_left) return text.append(missing, L' ');
  // Zeros go behind a minus sign: -5 with "%04d" becomes -005. Longer text is never cut.
  if (conversion.pad_with_zeros) return text.insert(text.starts_with(L'-') ? 1 : 0, missing, L'0');
  return text.insert(0, missing, L' ');
}

std::optional<std::wstring> Convert(const Conversion& conversion, const FormatArgument& argument) {
  if (const auto* number = std::get_if<int64_t>(&argument.value)) {
    if (!TakesNumber(conversion.kind)) return std::nullopt;
    return Pad(NumberText(*number, conversion.kind), conversion);
  }
  if (conversion.kind != L's') return std::nullopt;
  return Pad(std::wstring(std::get<std::wstring_view>(argument.value)), conversion);
}

}  // namespace

std::wstring FormatWideList(std::wstring_view format, std::span<const FormatArgument> arguments) {
  std::wstring out;
  for (size_t percent; (percent = format.find(L'%')) != std::wstring_view::npos;) {
    out += format.substr(0, percent);
    const Conversion conversion = ParseConversion(format.substr(percent));
    format.remove_prefix(percent + conversion.source.size());
    if (conversion.kind == L'%') {
      out += L'%';
    } else if (arguments.empty() || !(TakesNumber(conversion.kind) || conversion.kind == L's')) {
      // No argument is used up here: "%q %d" with 7 gives "%q 7".
      out += conversion.source;
    } else {
      // A mismatched argument is still used up, which keeps later ones in step: "%d %s" with texts
      // a and b gives "%d b".
      out += Convert(conversion, arguments.front()).value_or(std::wstring(conversion.source));
      arguments = arguments.subspan(1);
    }
  }
  return out.append(format);
}

}  // namespace vantor
