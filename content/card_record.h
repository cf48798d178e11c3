// What the card database stores about one card: its printed data and its texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor {

// The bits of `CardRecord::ot`.
inline constexpr uint32_t kPoolBitA = 0x1;
inline constexpr uint32_t kPoolBitB = 0x2;
inline constexpr uint32_t kPoolBitCustom = 0x4;
inline constexpr uint32_t kPoolBitC = 0x8;

// The used set codes come first; the rest are 0.
using SetCodeList = std::array<uint16_t, 16>;

struct CardRecord {
  uint32_t code = 0;
  uint32_t alias_code = 0;  // the card this one counts as, or 0
  SetCodeList set_codes{};
  uint32_t type = 0;
  uint32_t level = 0;  // level, rank or link rating
  uint32_t attribute = 0;
  uint32_t race = 0;
  int32_t attack = 0;  // negative when the card prints "?"
  int32_t defense = 0;
  uint32_t left_scale = 0;
  uint32_t right_scale = 0;
  uint32_t link_marker = 0;
  uint32_t ot = 0;        // the card pools that hold the card
  uint32_t category = 0;  // the deck builder's search categories

  bool operator==(const CardRecord&) const = default;

  bool IsToken() const;
  bool IsExtraDeckCard() const;

  // The code under which copies are counted and limited: alternate artworks share their original's.
  uint32_t CountedCode() const { return alias_code != 0 ? alias_code : code; }
};

struct CardTextRecord {
  static constexpr size_t kHintCount = 16;

  std::wstring name;
  std::wstring description;
  std::array<std::wstring, kHintCount> hint_strings;

  bool operator==(const CardTextRecord&) const = default;

  void Assign(const CardTextRecord& other) { *this = other; }
};

}  // namespace vantor
