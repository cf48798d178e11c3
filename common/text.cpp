#include "common/text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vantor {
namespace {

constexpr uint32_t kLastAscii = 0x7F;
constexpr uint32_t kLastOfTwoBytes = 0x7FF;
constexpr uint32_t kLastOfThreeBytes = 0xFFFF;
constexpr int kLongestSequence = 4;
constexpr int kBitsPerContinuation = 6;
constexpr uint32_t kContinuationMark = 0x80;
constexpr uint32_t kContinuationBits = 0x3F;
constexpr uint32_t kContinuationTag = 0xC0;  // the two top bits, which read 10 in a continuation byte
constexpr uint32_t kFirstSurrogate = 0xD800;
constexpr uint32_t kLastSurrogate = 0xDFFF;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

bool IsContinuation(uint8_t byte) { return (byte & kContinuationTag) == kContinuationMark; }

// The smallest code point that needs a sequence of each length. A longer form of a smaller one would let "/" or a line
// end pass through every check made on the decoded text.
constexpr uint32_t kFirstOfLength[kLongestSequence + 1] = {0, 0, kLastAscii + 1, kLastOfTwoBytes + 1,
                                                           kLastOfThreeBytes + 1};

bool IsCharacter(uint32_t code, int length) {
  return code >= kFirstOfLength[length] && code <= kLastCodePoint && (code < kFirstSurrogate || code > kLastSurrogate);
}

void AppendSequence(std::string& out, uint32_t code) {
  const int length = code <= kLastOfTwoBytes ? 2 : code <= kLastOfThreeBytes ? 3 : kLongestSequence;
  // The first byte begins with as many one bits as the sequence has bytes.
  const uint32_t length_mark = 0xFF00u >> length;
  int shift = (length - 1) * kBitsPerContinuation;
  out += static_cast<char>(length_mark | code >> shift);
  while (shift > 0) {
    shift -= kBitsPerContinuation;
    out += static_cast<char>(kContinuationMark | (code >> shift & kContinuationBits));
  }
}

// Decodes the sequence that starts at `next`, which is no ASCII byte, and moves `next` past it. A sequence broken off
// by a byte that continues nothing ends before that byte, so that a stray Latin-1 letter costs only itself.
wchar_t TakeSequence(const char*& next, const char* end) {
  const auto first = static_cast<uint8_t>(*next++);
  const int length = std::countl_one(first);
  if (length == 1 || length > kLongestSequence) return kReplacementCharacter;
  uint32_t code = first & (kLastAscii >> length);
  for (int i = 1; i < length; ++i) {
    if (next == end || !IsContinuation(static_cast<uint8_t>(*next))) return kReplacementCharacter;
    code = code << kBitsPerContinuation | (static_cast<uint8_t>(*next++) & kContinuationBits);
  }
  return IsCharacter(code, length) ? static_cast<wchar_t>(code) : kReplacementCharacter;
}

// Most text is ASCII, which the compiler widens a whole block at a time.
constexpr ptrdiff_t kAsciiBlock = 16;

bool WidenAsciiBlock(const char* next, wchar_t* write) {
  uint8_t block[kAsciiBlock];
  std::memcpy(block, next, sizeof(block));
  uint8_t all_bits = 0;
  for (const uint8_t byte : block) all_bits |= byte;
  if (all_bits > kLastAscii) return false;
  for (const uint8_t byte : block) *write++ = byte;
  return true;
}

wchar_t FoldCase(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

}  // namespace

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    const auto code = static_cast<uint32_t>(c);
    if (code <= kLastAscii) {
      out += static_cast<char>(code);
    } else {
      AppendSequence(out, code);
    }
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out(text.size(), L'\0');
  wchar_t* write = out.data();
  const char* const end = text.data() + text.size();
  for (const char* next = text.data(); next != end;) {
    const char* const block_end = next + std::min(kAsciiBlock, end - next);
    if (block_end - next == kAsciiBlock && WidenAsciiBlock(next, write)) {
      next += kAsciiBlock;
      write += kAsciiBlock;
    }
    while (next < block_end) *write++ = static_cast<uint8_t>(*next) <= kLastAscii ? *next++ : TakeSequence(next, end);
  }
  out.resize(write - out.data());
  return out;
}

std::wstring ReadTextField(ByteReader& reader, size_t units) {
  ByteReader field(reader.ReadBytes(units * sizeof(uint16_t)));
  std::wstring text;
  while (text.size() + 1 < units) {
    const uint16_t unit = field.ReadU16();
    if (unit == 0) break;
    text += static_cast<wchar_t>(unit);
  }
  return text;
}

void WriteTextField(ByteWriter& writer, std::wstring_view text, size_t units) {
  for (size_t i = 0; i < units; ++i) writer.U16(i < text.size() && i + 1 < units ? text[i] : 0);
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return std::ranges::equal(a, b, {}, FoldCase, FoldCase);
}

bool EndsWithIgnoringCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace vantor
