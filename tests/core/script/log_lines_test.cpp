// How many lines of the log the cards' scripts may write.

#include "core/script/log_lines.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

using Take = ScriptLogLines::Take;

// Past the duel's total, a flood of the first lines of thousands of distinct scripts spends the store of first lines
// only where they are the scripts of the duel's cards: then what an honest card says first is left out, but the log
// says once that it takes no more, in place of leaving it out unsaid. Copies of the effects of any code bring in
// scripts without cards, and those spend nothing of what the duel's cards say first.
TEST(ScriptLogLines, OnlyTheDuelsCardsSpendTheStoreOfFirstLines) {
  struct Case {
    const char* flood;
    bool of_cards;
    int scripts;  // Each writes its first line past the duel's total.
    Take honest_first;
    Take silencing;
  };
  for (const Case& test :
       {Case{"more cards than a duel holds", true, kMostFirstLogLinesPastDuelTotal, Take::kSayLogIsFull,
             Take::kLeaveOut},
        Case{"copies of any code", false, kMostFirstLogLinesPastDuelTotal + 1, Take::kLog, Take::kLog}}) {
    ScriptLogLines lines;
    uint32_t code = 100'000;
    const auto first_message = [&](uint32_t of) {
      if (test.of_cards) lines.NoteScriptOfCard(of);
      return lines.TakeLine({.code = of}, {.code = of}, false, "hostile", "", false).take;
    };
    while (lines.lines_of_duel() < kMostLogLinesInDuel) {
      for (int line = 0; line < kMostLogLinesOfOwnerInAction; ++line) ASSERT_EQ(first_message(code), Take::kLog);
      ++code;
    }
    for (int first = 0; first < test.scripts; ++first) first_message(++code);
    const ScriptOwner honest{.code = 101};
    lines.NoteScriptOfCard(honest.code);
    lines.NoteScriptOfCard(102);
    const auto honest_error = [&] { return lines.TakeLine(honest, honest, true, "real", "c101.lua:3", false).take; };
    EXPECT_EQ(honest_error(), test.honest_first) << test.flood;
    EXPECT_EQ(honest_error(), Take::kLeaveOut) << test.flood;
    EXPECT_EQ(lines.TakeSilencingLine({.code = 102}, false), test.silencing) << test.flood;
    EXPECT_LE(lines.lines_of_duel(), kMostLogLinesOfADuel) << test.flood;
  }
}

}  // namespace
}  // namespace vantor
