/*
 * Checks MatchSetCode against a table of code lists and queries.
 */
#include "common/set_code.h"

#include <gtest/gtest.h>

#include "content/card_record.h"

namespace vantor {
namespace {

TEST(SetCode, ACardNeedsTheBaseSetAndEverySubtypeBit) {
  // 0x3088 answers 0x1088, as 3 & 1 is 1, but 0x1088 fails 0x3088. A 0 ends the list, so the 0x88
  // after it is not found.
  const struct {
    SetCodeList set_codes;
    uint32_t query;
    bool matches;
  } cases[] = {
      {{0x1088}, 0x1088, true},
      {{0x3088}, 0x1088, true},
      {{0x0088}, 0x1088, false},
      {{0x1089}, 0x1088, false},
      {{0x1088}, 0x3088, false},
      {{0x54, 0x3088}, 0x88, true},
      {{0, 0x88}, 0x88, false},
      {{0x88}, 0, true},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, false},
  };
  for (const auto& card : cases) EXPECT_EQ(MatchSetCode(card, card.query), card.matches) << std::hex << card.query;
}

}  // namespace
}  // namespace vantor
