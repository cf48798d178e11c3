// The rule by which a card belongs to a named set, shared by the duel core and the client's filters.
#pragma once

#include <cstdint>

namespace vantor {

inline constexpr uint32_t kSetBaseMask = 0x0fff;
inline constexpr uint32_t kSetSubtypeMask = 0xf000;

// Whether one set code has the query's base set and every one of its subtype bits.
constexpr bool SetCodeMatches(uint32_t set_code, uint32_t query) {
  const uint32_t subtype = query & kSetSubtypeMask;
  return (set_code & kSetBaseMask) == (query & kSetBaseMask) && (set_code & subtype) == subtype;
}

// Whether any set code of a `CardRecord` or `CardProfile` matches. The empty slot that ends the list is tested too,
// so query 0 matches every card with a free slot.
template <typename Record>
constexpr bool MatchSetCode(const Record& record, uint32_t query) {
  for (const uint16_t set_code : record.set_codes) {
    if (SetCodeMatches(set_code, query)) return true;
    if (set_code == 0) break;
  }
  return false;
}

}  // namespace vantor
