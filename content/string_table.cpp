/*
 * Keeps numbered texts in four maps, one for each keyword, and builds display strings from them.
 * Both loaders cut their input into lines and hand these to one parser, which files each text
 * under its keyword and id. Lookups return pointers into the maps' own blocks, so loading a text
 * over an existing id frees the block that an earlier lookup returned. The formatters walk a mask
 * or a list of codes, look up the names and join them. The number strings stand apart: they depend
 * on no load.
 */
#include "content/string_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <utility>

#include "common/text.h"
#include "content/file_system.h"
#include "content/text_lines.h"
#include "core/constants/cards.h"

namespace vantor {
namespace {

// The system strings that name the bits of a word start at these ids, with bit 0.
constexpr uint32_t kFirstLocationText = 1000;
constexpr uint32_t kFirstAttributeText = 1010;
// Bit 3 of a race mask is named by system string 1023. The ids up to 1049 leave room for thirty
// race bits before the type names begin.
constexpr uint32_t kFirstRaceText = 1020;
constexpr uint32_t kFirstTypeText = 1050;
constexpr uint32_t kFieldZoneText = 1008;
constexpr uint32_t kPendulumZoneText = 1009;

// A pile's counter may show every card of a duel, which holds at most 5,000.
constexpr int kLargestNumberString = 5'000;
constexpr size_t kMaxBitNameLength = 15;
constexpr size_t kMaxSetNameLength = 31;
constexpr size_t kMaxSetNamesShown = 10;
constexpr wchar_t kNameSeparator = L'|';

// In reading order.
constexpr std::pair<uint32_t, wchar_t> kMarkerArrows[] = {
    {MARKER_TOP_LEFT, L'↖'}, {MARKER_TOP, L'↑'},         {MARKER_TOP_RIGHT, L'↗'}, {MARKER_LEFT, L'←'},
    {MARKER_RIGHT, L'→'},    {MARKER_BOTTOM_LEFT, L'↙'}, {MARKER_BOTTOM, L'↓'},    {MARKER_BOTTOM_RIGHT, L'↘'},
};

template <typename TextMap>
const wchar_t* Find(const TextMap& table, uint32_t id, const wchar_t* fallback) {
  const auto entry = table.find(id);
  return entry != table.end() ? entry->second.get() : fallback;
}

// The separator goes in front of a name once `names` holds something, so callers need no special
// case for the first one.
void AppendName(std::wstring& names, std::wstring_view name, size_t max_length) {
  if (!names.empty()) names += kNameSeparator;
  names += name.substr(0, max_length);
}

// A set may have a second name after the separator.
bool GoesByName(std::wstring_view set_text, std::wstring_view name) {
  // Without a separator the position is npos, and the first comparison takes the whole text. "A|B"
  // goes by "A" and by "B", but not by "A|B".
  const size_t separator = set_text.find(kNameSeparator);
  return set_text.substr(0, separator) == name ||
         (separator != std::wstring_view::npos && set_text.substr(separator + 1) == name);
}

struct NumberTexts {
  std::wstring plain;
  std::wstring parenthesised;
};

// The index is the number itself, hence the one extra entry for 0: entry 12 holds "12" and "(12)".
auto MakeNumberStrings() {
  std::array<NumberTexts, kLargestNumberString + 1> numbers;
  for (size_t n = 0; n < numbers.size(); ++n) numbers[n] = {std::to_wstring(n), L"(" + std::to_wstring(n) + L")"};
  return numbers;
}

}  // namespace

TextFileEnd StringTable::LoadStringFile(const std::string& path) {
  return ForEachLineOfFile(path, [this](std::string_view line) { ParseStringLine(line); });
}

bool StringTable::LoadStringStream(EngineFile file) {
  if (!file) return false;
  // A zero byte ends the whole stream here; in a file loaded by path it ends just its own line.
  ForEachLine([&file](char* buffer, size_t size) { return file.Read(buffer, size); },
              [this](std::string_view line) { ParseStringLine(line); }, /*zero_ends_text=*/true);
  return true;
}

void StringTable::ParseStringLine(std::string_view line) {
  if (!line.starts_with('!')) return;
  LineScanner scanner(line);
  const std::string_view keyword = scanner.Word();
  TextMap* table = keyword == "!system"    ? &system_strings
                   : keyword == "!victory" ? &victory_strings
                   : keyword == "!counter" ? &counter_names
                   : keyword == "!setname" ? &setname_strings
                                           : nullptr;
  // System ids are decimal and the others hexadecimal: "10" is 10 after "!system" but 16 after
  // "!counter". The id has to be read first, for the text is whatever the scanner has left after
  // it.
  const auto id = table == &system_strings ? scanner.Decimal() : scanner.Hexadecimal();
  std::string_view text = scanner.Text();
  if (table == &setname_strings) text = UpToFirst(text, '\t');  // a remark follows
  // A system string past the limit is never asked for, so a file of a million of them would only fill memory.
  const bool reachable = table != &system_strings || (id && *id >= 0 && *id < kSystemStringLimit);
  if (!table || !id || !reachable || text.empty()) return;
  const std::wstring wide = Utf8ToWide(text);
  // The block can start uninitialised because the copy fills all of it, the extra place with the
  // terminator from `c_str()`.
  auto kept = std::make_unique_for_overwrite<wchar_t[]>(wide.size() + 1);
  std::copy_n(wide.c_str(), wide.size() + 1, kept.get());
  (*table)[static_cast<uint32_t>(*id)] = std::move(kept);
}

const wchar_t* StringTable::SystemString(uint32_t id) const {
  return id < kSystemStringLimit ? Find(system_strings, id, MISSING_TEXT) : MISSING_TEXT;
}

const wchar_t* StringTable::VictoryString(uint32_t id) const { return Find(victory_strings, id, MISSING_TEXT); }

const wchar_t* StringTable::CounterName(uint32_t id) const { return Find(counter_names, id, MISSING_TEXT); }

const wchar_t* StringTable::SetNameText(uint32_t set_code) const { return Find(setname_strings, set_code, nullptr); }

const wchar_t* StringTable::LocationText(uint32_t location, uint32_t sequence) const {
  // Lower sequences of the spell zone fall through and are named by their location bit like any
  // other place.
  if (location == ZONE_SPELL && sequence >= SEQ_FIELD_SPELL) {
    return SystemString(sequence == SEQ_FIELD_SPELL ? kFieldZoneText : kPendulumZoneText);
  }
  // A location must be exactly one bit: 0 and combinations have no name. For 0x4 the bit index is
  // 2, which gives string 1002.
  if (!std::has_single_bit(location) || location > ZONE_FIELD_SPELL) return MISSING_TEXT;
  return SystemString(kFirstLocationText + std::countr_zero(location));
}

uint32_t StringTable::SetCodeByName(std::wstring_view name) const {
  // The map has no order, so if two sets share a name, either code may be returned.
  for (const auto& [set_code, text] : setname_strings) {
    if (GoesByName(text.get(), name)) return set_code;
  }
  return 0;
}

const wchar_t* StringTable::NumberString(int n, bool parenthesised) {
  // Built on the first call, once even if several threads arrive together, and never changed, so
  // the returned pointers stay good.
  static const auto number_strings = MakeNumberStrings();
  if (n < 0 || n > kLargestNumberString) return nullptr;
  return (parenthesised ? number_strings[n].parenthesised : number_strings[n].plain).c_str();
}

std::wstring StringTable::AttributeText(uint32_t mask) const {
  return BitNamesText(mask, kFirstAttributeText, ATTRIBUTE_BIT_COUNT);
}

std::wstring StringTable::RaceText(uint32_t mask) const { return BitNamesText(mask, kFirstRaceText, RACE_BIT_COUNT); }

std::wstring StringTable::TypeText(uint32_t mask) const { return BitNamesText(mask, kFirstTypeText, CTYPE_BIT_COUNT); }

std::wstring StringTable::BitNamesText(uint32_t mask, uint32_t first_id, uint32_t bit_count) const {
  std::wstring names;
  for (uint32_t bit = 0; bit < bit_count; ++bit) {
    if (mask >> bit & 1) AppendName(names, SystemString(first_id + bit), kMaxBitNameLength);
  }
  return names.empty() ? MISSING_TEXT : names;
}

std::wstring StringTable::SetNamesText(std::span<const uint16_t> set_codes) const {
  std::wstring names;
  for (const uint16_t set_code : set_codes.first(std::min(set_codes.size(), kMaxSetNamesShown))) {
    // A zero code ends the list, even if others follow it.
    if (set_code == 0) break;
    // An unknown code adds nothing but still uses up one of the ten places.
    if (const wchar_t* name = SetNameText(set_code)) AppendName(names, name, kMaxSetNameLength);
  }
  return names.empty() ? MISSING_TEXT : names;
}

// Arrows come out in the order of the table, not of the bits. No markers give an empty string, not
// `MISSING_TEXT`.
std::wstring StringTable::LinkMarkerText(uint32_t markers) {
  std::wstring text;
  for (const auto& [marker, arrow] : kMarkerArrows) {
    if (markers & marker) text += {L'[', arrow, L']'};
  }
  return text;
}

}  // namespace vantor
