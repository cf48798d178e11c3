#include "common/text.h"

#include <gtest/gtest.h>

#include "common/wide_format.h"

namespace vantor {
namespace {

TEST(Text, Utf8RoundTripsAtEveryLengthBoundary) {
  const std::wstring wide = L"A\x7f\x80\x7ff\x800\xffff\x10000\x1f600";
  const std::string utf8 = "A\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf0\x9f\x98\x80";
  EXPECT_EQ(WideToUtf8(wide), utf8);
  EXPECT_EQ(Utf8ToWide(utf8), wide);
}

TEST(Text, DecodesACharacterAtAnyPlaceInALongText) {
  for (size_t place = 0; place <= 40; ++place) {
    const std::wstring text = std::wstring(L"Draw two cards, then discard one of them").insert(place, L"↑");
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
  }
}

TEST(Text, MalformedUtf8IsReplacedWithinItsBounds) {
  EXPECT_EQ(Utf8ToWide("x\x80y\xffz"), L"x\uFFFDy\uFFFDz");
  EXPECT_EQ(Utf8ToWide(std::string_view("x\xe2\x86\x91", 3)), L"x\uFFFD");
}

TEST(Text, ABrokenSequenceEndsAtTheByteThatContinuesNothing) {
  const std::pair<std::string_view, std::wstring_view> cases[] = {
      {"A\xc3\xa9\xe2\x86\x91\xf0\x9f\x98\x80", L"A\u00e9\u2191\U0001F600"},  // valid, one to four bytes
      {"caf\xe9 noir", L"caf\uFFFD noir"},                                    // a Latin-1 letter in UTF-8
      {"d\xe9j\xe0", L"d\uFFFDj\uFFFD"},                                      // and another cut off by the end
      {"Ra\xefssa, caf\xe9\xe9s, r\xf4le", L"Ra\uFFFDssa, caf\uFFFD\uFFFDs, r\uFFFDle"},  // past the ASCII block
      {"\xf0\x9f\x98x", L"\uFFFDx"},                                                      // three of four bytes
      {"\xe2\x86", L"\uFFFD"},                                                            // cut short by the end
  };
  for (const auto& [utf8, wide] : cases) EXPECT_EQ(Utf8ToWide(utf8), wide) << testing::PrintToString(utf8);
}

TEST(Text, WhatNoCharacterIsEncodedAsIsReplacedWhole) {
  const std::pair<std::string_view, std::wstring_view> cases[] = {
      {"a\xc0\xaf"
       "b",
       L"a\uFFFDb"},                                          // an overlong "/", which would lead out of a folder
      {"\xc1\x81", L"\uFFFD"},                                // an overlong A
      {"\xe0\x80\xaf", L"\uFFFD"},                            // "/" again, in three bytes
      {"\xf0\x8f\xbf\xbf", L"\uFFFD"},                        // the last of three bytes, in four
      {"\xed\xa0\x80\xed\xbf\xbf", L"\uFFFD\uFFFD"},          // the first and last surrogate
      {"\xf4\x90\x80\x80\xf7\xbf\xbf\xbf", L"\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf", L"\ud7ff\ue000\U0010FFFF"},  // their neighbours stay
  };
  for (const auto& [utf8, wide] : cases) EXPECT_EQ(Utf8ToWide(utf8), wide) << testing::PrintToString(utf8);
}

TEST(Text, ANameFieldAlwaysEndsInsideItself) {
  ByteBuffer bytes;
  ByteWriter writer(bytes);
  WriteTextField(writer, L"↑bcdef", 3);
  EXPECT_EQ(bytes, (ByteBuffer{0x91, 0x21, 'b', 0, 0, 0}));

  const ByteBuffer unterminated = {'a', 0, 'b', 0, 'c', 0, 9};
  ByteReader reader(unterminated);
  EXPECT_EQ(ReadTextField(reader, 3), L"ab");
  EXPECT_EQ(reader.ReadU8(), 9);
}

TEST(WideFormat, FillsConversionsInOrder) {
  EXPECT_EQ(FormatWide(L"%ls has %d of %u%%", L"Ann", -3, 7u), L"Ann has -3 of 7%");
  EXPECT_EQ(FormatWide(L"%X.0%x|%04d|%-3d|%3s", 0xab, 0xcd, -5, 1, L"x"), L"AB.0cd|-005|1  |  x");
  EXPECT_EQ(FormatWideCut(4, L"%d", 123456), L"1234");
}

TEST(WideFormat, AFormatThatDoesNotFitItsArgumentsIsHarmless) {
  EXPECT_EQ(FormatWide(L"%ls %d %n %d %", 5, L"text"), L"%ls %d %n %d %");
  EXPECT_LE(FormatWide(L"%999999999999999999999d", 1).size(), 256u);
}

}  // namespace
}  // namespace vantor
