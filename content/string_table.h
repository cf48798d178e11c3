// The numbered texts of the interface ("strings.conf" and the expansions' tables), and the formatters that name a
// card's properties with them. Filled at start-up; afterwards any thread may read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantor {

class EngineFile;
enum class TextFileEnd;

// What a lookup answers when it finds nothing.
inline constexpr wchar_t MISSING_TEXT[] = L"???";

// System strings have ids below this; a description id from here on names a card's hint.
inline constexpr uint32_t kSystemStringLimit = 2048;

class StringTable {
 public:
  // A text that is loaded later replaces an earlier one with the same id. The file is read a line at a time, up to
  // kMaxTextFileSize. The stream's is false when it cannot be read.
  TextFileEnd LoadStringFile(const std::string& path);
  bool LoadStringStream(EngineFile file);
  void ParseStringLine(std::string_view line);

  // The texts stay valid until the next load. Never null: `MISSING_TEXT` stands in for an unknown id.
  const wchar_t* SystemString(uint32_t id) const;
  const wchar_t* VictoryString(uint32_t id) const;
  const wchar_t* CounterName(uint32_t id) const;
  const wchar_t* LocationText(uint32_t location, uint32_t sequence) const;

  // Null for an unknown set code.
  const wchar_t* SetNameText(uint32_t set_code) const;
  // The set that goes by this name, or 0.
  uint32_t SetCodeByName(std::wstring_view name) const;

  // "12" or "(12)", valid for the whole run; null outside 0 to 300.
  static const wchar_t* NumberString(int n, bool parenthesised = false);

  // The names of the set bits or set codes joined with '|'; `MISSING_TEXT` when there is none.
  std::wstring AttributeText(uint32_t mask) const;
  std::wstring RaceText(uint32_t mask) const;
  std::wstring TypeText(uint32_t mask) const;
  std::wstring SetNamesText(std::span<const uint16_t> set_codes) const;

  // One bracketed arrow for each marker.
  static std::wstring LinkMarkerText(uint32_t markers);

 private:
  // A text is kept in a block of its own length: most are a few words, beside which a string's own bookkeeping, and
  // the room that decoding makes for a character a byte, would take as much again.
  using TextMap = std::unordered_map<uint32_t, std::unique_ptr<wchar_t[]>>;

  std::wstring BitNamesText(uint32_t mask, uint32_t first_id, uint32_t bit_count) const;

  TextMap counter_names;
  TextMap victory_strings;
  TextMap setname_strings;
  TextMap system_strings;
};

}  // namespace vantor
