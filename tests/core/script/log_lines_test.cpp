// How many lines of the log the cards' scripts may write.

#include "core/script/log_lines.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

using Take = ScriptLogLines::Take;

// Cards of more distinct scripts than a duel holds, as copies of the effects of any code bring in, spend the store of
// first lines past the duel's total: what an honest card says first after that is left out, but the log says once that
// it takes no more, in place of leaving it out unsaid.
TEST(ScriptLogLines, SaysTheLogIsFullWhenEvenTheFirstLinesAreSpent) {
  ScriptLogLines lines;
  uint32_t code = 100'000;
  const auto first_message = [&lines](uint32_t of) {
    return lines.TakeLine({.code = of}, {.code = of}, false, "hostile", "", false).take;
  };
  while (lines.lines_of_duel() < kMostLogLinesInDuel) {
    for (int line = 0; line < kMostLogLinesOfOwnerInAction; ++line) ASSERT_EQ(first_message(code), Take::kLog);
    ++code;
  }
  for (int first = 0; first < kMostFirstLogLinesPastDuelTotal; ++first) ASSERT_EQ(first_message(++code), Take::kLog);
  const ScriptOwner honest{.code = 101};
  const auto honest_error = [&] { return lines.TakeLine(honest, honest, true, "real", "c101.lua:3", false).take; };
  EXPECT_EQ(honest_error(), Take::kSayLogIsFull);
  EXPECT_EQ(honest_error(), Take::kLeaveOut);
  EXPECT_EQ(lines.TakeSilencingLine({.code = 102}, false), Take::kLeaveOut);
  EXPECT_LE(lines.lines_of_duel(), kMostLogLinesOfADuel);
}

}  // namespace
}  // namespace vantor
