/*
 * Checks a text object that holds UTF-16 units, filled from UTF-8 bytes or wide characters and
 * read back as units, wide text, UTF-8 or UTF-32. The first three tests run a table of inputs
 * through a fresh object per row, so no row depends on another; the last fills one object in two
 * steps and converts it three ways. What cannot be decoded must show as U+FFFD, and the text after
 * it must survive.
 */
#include "engine_ext/gui/utf16_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vantor {
namespace {

TEST(Utf16String, DecodesUtf8AndReplacesWhatItCannot) {
  const std::pair<const char*, std::u16string> cases[] = {
      {nullptr, u""},
      {"\xEF\xBB\xBFZ", u"Z"},
      {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", u"\u00E9\u4E2D\U0001F600"},
      {"\xEF\xBBZ", u"\uFFFDZ"},
      {"\xE3Z", u"\uFFFDZ"},
      {"\xE3\x81", u"\uFFFD"},
      {"\xC3", u"\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD"},                                      // a high surrogate alone
      {"\xED\xB0\x80Z", u"\uFFFDZ"},                                    // a low one
      {"\xF7\xBF\xBF\xBFZ", u"\uFFFDZ"},                                // beyond U+10FFFF
      {"Y\xE0\x80\x80Z", u"Y\uFFFDZ"},                                  // an overlong zero, which would end the text
      {"\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},  // each an overlong slash
  };
  for (const auto& [bytes, units] : cases) {
    EXPECT_EQ(std::u16string(Utf16String().AppendUtf8(bytes).Units()), units) << testing::PrintToString(bytes);
  }
}

TEST(Utf16String, ReadsNoByteBeyondItsLimit) {
  // The limit counts bytes. The mark takes three, so 2 cuts it and leaves one U+FFFD, while 3
  // drops it whole. At 6 the last character has two of its three bytes, and at 99 the terminating
  // zero ends the text.
  const std::pair<size_t, std::wstring> cases[] = {{0, L""},        {2, L"\uFFFD"},  {3, L""},        {4, L"Z"},
                                                   {6, L"Z\uFFFD"}, {7, L"Z\u4E2D"}, {99, L"Z\u4E2D"}};
  for (const auto& [limit, text] : cases) {
    EXPECT_EQ(Utf16String().AppendUtf8("\xEF\xBB\xBFZ\xE4\xB8\xAD", limit).ToWide(), text) << limit;
  }
}

TEST(Utf16String, TakesWideTextInEitherByteOrder) {
  // A swapped mark turns the units after it: 0x41000000 reads as 0x41. Surrogates are replaced one
  // by one even as a pair, and a zero ends the text.
  const std::pair<std::wstring, std::u16string> cases[] = {
      {{0xFEFF}, u""},
      {{static_cast<wchar_t>(0xFFFE0000), 0x41000000}, u"A"},
      {{0x1F600}, u"\U0001F600"},
      {{0xD800, 0xDC00, 0xFDD0}, u"\uFFFD\uFFFD\uFFFD"},
      {{0x110000, L'A'}, u"\uFFFDA"},
      {{L'A', 0, L'B'}, u"A"},
  };
  for (const auto& [wide, units] : cases) EXPECT_EQ(std::u16string(Utf16String(wide).Units()), units);
}

TEST(Utf16String, ConvertsBackWithOrWithoutAMark) {
  Utf16String text(L"A");
  text.AppendUtf8("\xF0\x9F\x98\x80");
  EXPECT_EQ(text.ToWide(), L"A\U0001F600");
  EXPECT_EQ(text.ToUtf8(true), "\xEF\xBB\xBF\x41\xF0\x9F\x98\x80");
  EXPECT_EQ(text.ToUtf32(UORDER_BIG, true), (std::u32string{0xFFFE0000, 0x41000000, 0x00F60100}));
}

}  // namespace
}  // namespace vantor
