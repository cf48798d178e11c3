// The files that the menus read: the bot list and the descriptions of puzzles.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "shell/menus/bots.h"
#include "shell/menus/puzzle_description.h"

namespace vantor {
namespace {

// An entry is four lines: name, command, description and flags. A flag counts only as a whole
// word, so xSUPPORT_MASTER_RULE_3 lists nothing. An empty name, a blank line in place of the
// command or description, or a text that ends before the flags drops that entry alone.
TEST(BotList, ListsWholeEntriesForTheChosenRule) {
  const std::string good = "!Good\ncommand\ndescription\nSUPPORT_NEW_MASTER_RULE";
  const std::tuple<std::string, int, std::wstring> cases[] = {
      {good, 3, L""},
      {good, 4, L"Good;"},
      {good, 5, L""},
      {good + " SUPPORT_MASTER_RULE_3\n# note\n\n!Új\r\n!c\r\nd\r\nxSUPPORT_MASTER_RULE_3\r\n", 3, L"Good;Új;"},
      {"!New\nc\nd\nSUPPORT_MASTER_RULE_2020\n", 5, L"New;"},
      {"!\n" + good, 4, L"Good;"},
      {"!No command\n\n" + good, 4, L"Good;"},
      {"!No description\nc\n\n" + good, 4, L"Good;"},
      {good + "\n!Cut short\nc\nSUPPORT_NEW_MASTER_RULE\n", 4, L"Good;"},
  };
  for (const auto& [text, rule, expected] : cases) {
    std::wstring names;
    for (const BotEntry& bot : ParseBotList(text, rule)) names += bot.name + L";";
    EXPECT_EQ(names, expected) << text;
  }
}

TEST(BotList, AnOverlongCommandRunsIntoTheDescription) {
  // The rest of the overlong line takes the description's place, so the line after it is still
  // read as flags.
  const auto bots = ParseBotList("!Bot\n" + std::string(300, 'c') + "\nSUPPORT_MASTER_RULE_3 SELECT_DECKFILE\n", 3);
  ASSERT_EQ(bots.size(), 1);
  EXPECT_EQ(bots[0].command.size(), 240);
  EXPECT_EQ(bots[0].description.size(), 45);
  EXPECT_TRUE(bots[0].select_deckfile);
}

TEST(PuzzleDescription, ComesFromABlockOrFromOneLine) {
  // A block is closed only by a line that begins with ]], so the indented one stays in the text. A
  // one-line message needs its ]] on the same line, and another block comment before it ends the
  // search.
  const std::pair<const char*, const wchar_t*> cases[] = {
      {"-- a puzzle\n--[[message\nWin now.\n  ]] Élan\n]]\nDebug.Go()\n", L"Win now.\n  ]] Élan\n"},
      {"--[[message\r\nNever closed", L"Never closed"},
      {"--[[message Win [now].]]\n--[[message Other]]\n", L"Win [now]."},
      {"--[[message without an end\n--[[message Second]]", L"Second"},
      {"--[[message] and no text\n", L""},
      {"--[[ licence\n]]\n--[[message Too late]]\n", L""},
      {"", L""},
  };
  for (const auto& [script, expected] : cases) EXPECT_EQ(PuzzleDescription(script), expected) << script;
}

}  // namespace
}  // namespace vantor
