// The conditions on a card's printed data by which the deck builder searches.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "content/ban_list.h"
#include "content/card_record.h"

namespace vantor {

struct NumberTest {
  enum Kind { kNoCondition, kEqual, kAtLeast, kMoreThan, kAtMost, kLessThan, kUnknown };

  bool Passes(int64_t number) const;
  bool IsSet() const { return kind != kNoCondition; }

  Kind kind = kNoCondition;
  int32_t value = 0;
};

// "4", "=4", "<4", "<=4", ">4", ">=4" or "?". Any other beginning sets no condition; a spoilt number counts as 0.
NumberTest ParseFilterValue(std::wstring_view text);

// Nothing unless the text is all digits. A number too large for the result becomes the largest one.
std::optional<uint32_t> ParseDigits(std::wstring_view text);

// These two are in the order of their combo boxes.
enum class KindFilter { kAny, kMonster, kSpell, kTrap };
enum class LimitFilter { kNone, kForbidden, kOneCopy, kTwoCopies, kPoolA, kPoolB, kPoolC, kPoolCustom, kPoolShared };

// The bits of `CardRecord::ot` that a pool filter asks for; 0 for the other filters.
uint32_t PoolBitsOf(LimitFilter filter);

// A zero mask sets no condition.
struct SearchFilter {
  bool Passes(const CardRecord& card, const BanList::Limits& limits) const;

  KindFilter kind_filter = KindFilter::kAny;
  uint32_t subtype_filter = 0;  // a monster has at least these type bits, a spell or trap exactly these

  // These count only when monsters are searched for.
  uint32_t attribute_filter = 0;
  uint32_t race_filter = 0;
  NumberTest attack_test;
  NumberTest defense_test;
  NumberTest level_test;
  NumberTest scale_test;

  uint32_t effect_filter = 0;  // any of these categories
  uint32_t marker_filter = 0;  // all of these link markers
  LimitFilter limit_filter = LimitFilter::kNone;
};

}  // namespace vantor
