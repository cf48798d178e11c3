/*
 * Passes text between SDL's UTF-8 clipboard and the program's wide strings; the engine's 8-bit
 * methods go through the same two functions, so both routes treat empty text and bad characters
 * alike.
 */
#include "engine_ext/device/os_operator.h"

#include "common/text.h"
#include "engine_ext/device/sdl_handles.h"

namespace vantor {

void CopyWideTextToPasteboard(std::wstring_view text) {
  if (!text.empty()) SDL_SetClipboardText(WideToUtf8(text).c_str());
}

std::optional<std::wstring> ReadWideTextFromPasteboard() {
  const SdlHandle<char> text(SDL_GetClipboardText());
  if (!text || *text == '\0') return std::nullopt;
  std::wstring wide = Utf8ToWide(text.get());
  // Another program's malformed UTF-8 can decode to a zero, which would end the text early.
  for (wchar_t& character : wide) {
    if (character == 0) character = kReplacementCharacter;
  }
  return wide;
}

void COSOperator::copyToClipboard(const char* text) const {
  if (text) CopyWideTextToPasteboard(Utf8ToWide(text));
}

const char* COSOperator::getTextFromClipboard() const {
  const auto text = ReadWideTextFromPasteboard();
  if (!text) return nullptr;
  // The member keeps the bytes alive after the return, since the caller gets a bare pointer into
  // them.
  pasted_ = WideToUtf8(*text);
  return pasted_.c_str();
}

}  // namespace vantor
