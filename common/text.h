// Conversions between the program's wide text (one code point a character), the UTF-8 of files and paths, and the
// 16-bit name fields of packets and replays.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace vantor {

inline constexpr wchar_t kReplacementCharacter = 0xFFFD;

std::string WideToUtf8(std::wstring_view text);

// A byte that begins no sequence, and a sequence cut short by the end of the text or by a byte that is no continuation,
// become one kReplacementCharacter each; decoding goes on at the byte that cut it short. So does a whole sequence that
// is overlong, a surrogate or past the last code point.
std::wstring Utf8ToWide(std::string_view text);

// Reads a zero-terminated field of `units` 16-bit characters. The last unit is never part of the text.
std::wstring ReadTextField(ByteReader& reader, size_t units);

// Writes at most `units` - 1 characters, each cut to its low 16 bits, and fills the field with zeros.
void WriteTextField(ByteWriter& writer, std::wstring_view text, size_t units);

// Compare with the letters A to Z folded.
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);
bool EndsWithIgnoringCase(std::wstring_view text, std::wstring_view suffix);

}  // namespace vantor
