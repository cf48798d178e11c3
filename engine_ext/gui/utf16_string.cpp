/*
 * Turns UTF-8 and UTF-32 text into UTF-16 units and back. Both append functions decode to code
 * points, pass each through AppendCodePoint and then let Validate clean the units they added. That
 * order matters, because the iterator reads the second half of a pair unchecked. Reading and the
 * conversions outwards go through that iterator.
 */
#include "engine_ext/gui/utf16_string.h"

#include <algorithm>
#include <bit>

#include "common/text.h"

namespace vantor {
namespace {

// Code points pass between the two types value by value, and ToUtf32 treats native order as
// little-endian.
static_assert(sizeof(wchar_t) == sizeof(char32_t) && std::endian::native == std::endian::little);

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

constexpr char32_t SwapBytes(char32_t value) { return __builtin_bswap32(value); }
bool IsNonCharacter(char16_t unit) { return unit >= 0xFDD0 && unit <= 0xFDEF; }

// The text with its zero byte, as far as both lie within the limit.
std::string_view BytesWithin(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  // The zero is kept when it fits: "ab" gives 3 bytes under a limit of 10, but 2 under a limit of
  // 2. Validate cuts it off later.
  return {text, std::min(length + 1, limit)};
}

}  // namespace

Utf16String& Utf16String::AppendUtf8(const char* text, size_t limit) {
  if (!text) return *this;
  std::string_view bytes = BytesWithin(text, limit);
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  // The program's one decoder, which replaces an overlong form, a surrogate and a code point past the last.
  const std::wstring decoded = Utf8ToWide(bytes);
  const size_t start = units.size();
  units.reserve(start + 2 * decoded.size());
  for (const wchar_t code_point : decoded) AppendCodePoint(code_point);
  Validate(start);
  return *this;
}

Utf16String& Utf16String::AppendUtf32(std::wstring_view text) {
  const char32_t first = text.empty() ? 0 : text.front();
  // A mark that reads as 0xFFFE0000 shows the opposite byte order, so every later value is
  // swapped.
  const bool swapped = first == SwapBytes(kByteOrderMark);
  if (swapped || first == kByteOrderMark) text.remove_prefix(1);
  const size_t start = units.size();
  units.reserve(start + 2 * text.size());
  for (const char32_t value : text) {
    const char32_t code_point = swapped ? SwapBytes(value) : value;
    // Replaced one by one, so that two surrogates in the input cannot join into a pair.
    AppendCodePoint(IsHighSurrogate(code_point) || IsLowSurrogate(code_point) ? kReplacementCharacter : code_point);
  }
  Validate(start);
  return *this;
}

void Utf16String::AppendCodePoint(char32_t code_point) {
  if (code_point > kLastCodePoint) code_point = kReplacementCharacter;
  if (code_point < kFirstPaired) return units.push_back(code_point);
  // U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D. The lower ten bits, 0x200,
  // give 0xDE00.
  units.push_back(kHighSurrogates | (code_point - kFirstPaired) >> kHalfBits);
  units.push_back(kLowSurrogates | (code_point & kHalfMask));
}

void Utf16String::Validate(size_t start) {
  for (size_t i = start; i < units.size(); ++i) {
    char16_t& unit = units[i];
    if (unit == 0) return units.resize(i);
    // At the last unit, `i + 1` reads the string's terminating zero, which is no low surrogate.
    if (IsHighSurrogate(unit) && IsLowSurrogate(units[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || IsNonCharacter(unit)) {
      unit = kReplacementCharacter;
    }
  }
}

bool Utf16String::Contains(char32_t code_point) const {
  for (const char32_t held : *this) {
    if (held == code_point) return true;
  }
  return false;
}

std::u32string Utf16String::ToUtf32(Utf32Order order, bool add_mark) const {
  std::u32string values;
  values.reserve(units.size() + 1);
  if (add_mark) values.push_back(kByteOrderMark);
  for (const char32_t code_point : *this) values.push_back(code_point);
  // The mark is swapped along with the text, so that a reader can tell the order from it.
  if (order == UORDER_BIG) std::ranges::transform(values, values.begin(), SwapBytes);
  return values;
}

std::wstring Utf16String::ToWide(Utf32Order order, bool add_mark) const {
  const std::u32string values = ToUtf32(order, add_mark);
  return {values.begin(), values.end()};
}

std::string Utf16String::ToUtf8(bool add_mark) const { return WideToUtf8(ToWide(UORDER_NATIVE, add_mark)); }

}  // namespace vantor
