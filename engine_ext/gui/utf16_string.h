// The UTF-16 text that the TrueType font measures and draws, and its conversions. None of them fails: what cannot be
// decoded becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

enum Utf32Order { UORDER_NATIVE = 0, UORDER_LITTLE = 1, UORDER_BIG = 2 };

// Never holds a zero, a stray surrogate or one of the non-characters U+FDD0 to U+FDEF.
class Utf16String {
 public:
  // Walks the code points.
  class Iterator {
   public:
    explicit Iterator(const char16_t* unit) : unit(unit) {}
    char32_t operator*() const {
      return IsHighSurrogate(unit[0]) ? kFirstPaired + ((unit[0] & kHalfMask) << kHalfBits | (unit[1] & kHalfMask))
                                      : unit[0];
    }
    Iterator& operator++() {
      unit += IsHighSurrogate(*unit) ? 2 : 1;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const char16_t* unit;
  };

  static constexpr size_t kNoLimit = SIZE_MAX;

  Utf16String() = default;
  explicit Utf16String(std::wstring_view text) { AppendUtf32(text); }

  // Appends text up to its zero byte, reading at most `limit` bytes and skipping a byte-order mark. Null is no text.
  Utf16String& AppendUtf8(const char* text, size_t limit = kNoLimit);
  // Appends text up to its first zero. A byte-order mark is skipped, and obeyed.
  Utf16String& AppendUtf32(std::wstring_view text);
  void Assign(const Utf16String& other) { units = other.units; }
  // Keeps the buffer, so that a string that is filled again every frame allocates nothing.
  void Clear() { units.clear(); }

  std::u32string ToUtf32(Utf32Order order = UORDER_NATIVE, bool add_mark = false) const;
  std::wstring ToWide(Utf32Order order = UORDER_NATIVE, bool add_mark = false) const;
  std::string ToUtf8(bool add_mark = false) const;

  std::u16string_view Units() const { return units; }
  bool Contains(char32_t code_point) const;
  Iterator begin() const { return Iterator(units.data()); }
  Iterator end() const { return Iterator(units.data() + units.size()); }

 private:
  static constexpr char32_t kFirstPaired = 0x10000;
  static constexpr char32_t kHighSurrogates = 0xD800;
  static constexpr char32_t kLowSurrogates = 0xDC00;
  static constexpr int kHalfBits = 10;
  static constexpr char32_t kHalfMask = 0x3FF;

  static bool IsHighSurrogate(char32_t value) { return (value & ~kHalfMask) == kHighSurrogates; }
  static bool IsLowSurrogate(char32_t value) { return (value & ~kHalfMask) == kLowSurrogates; }

  void AppendCodePoint(char32_t code_point);
  // Restores the class's promise for the units from `start` on.
  void Validate(size_t start);

  std::u16string units;
};

}  // namespace vantor
