// The system's clipboard as Unicode text, and what the engine may ask about the machine.
#pragma once

#include <irrlicht.h>

#include <optional>
#include <string>
#include <string_view>

namespace vantor {

// An empty text leaves the clipboard as it was.
void CopyWideTextToPasteboard(std::wstring_view text);

// None when the clipboard holds no text.
std::optional<std::wstring> ReadWideTextFromPasteboard();

// The engine's interface passes 8-bit clipboard text, which here is UTF-8.
class COSOperator : public irr::IOSOperator {
 public:
  explicit COSOperator(const irr::core::stringc& os_version) : os_version_(os_version) {}

  const irr::core::stringc& getOperatingSystemVersion() const override { return os_version_; }
  void copyToClipboard(const char* text) const override;
  // Valid until the next call.
  const char* getTextFromClipboard() const override;
  // Processors change their speed as they run, so there is no one figure to give.
  bool getProcessorSpeedMHz(irr::u32*) const override { return false; }
  bool getSystemMemory(irr::u32*, irr::u32*) const override { return false; }

 private:
  irr::core::stringc os_version_;
  mutable std::string pasted_;
};

}  // namespace vantor
