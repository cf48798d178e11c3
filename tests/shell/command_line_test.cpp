#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <utility>

namespace vantor {
namespace {

using enum LaunchAction;

TEST(CommandLine, ReadsOptionsUpToTheFirstAction) {
  const std::pair<std::vector<std::string>, CommandLine> cases[] = {
      {{}, {}},
      {{"-k", "-c"}, {.action = kHost, .keep_running = true}},
      {{"-c", "-k"}, {.action = kHost}},
      {{"-n", "Zoë", "-h", "far", "-p", "80", "-w", "-k", "-j"},
       {.nickname = L"Zoë", .host = L"far", .port = L"80", .password = L"-k", .action = kJoin}},
      {{"-ea.cdb", "-e", "b.cdb", "-e"}, {.card_databases = {L"a.cdb", L"b.cdb"}}},
      {{"-K", "--what", "-n"}, {}},
      {{"-n", std::string(300, 'x')}, {.nickname = std::wstring(255, L'x')}},
      {{"-r"}, {.action = kReplay}},
      {{"-s", "a.lua", "-k"}, {.action = kPuzzle, .open_name = L"a.lua"}},
      {{"-d"}, {.deck_category = L"", .action = kEditDeck}},
      {{"-d", "B"}, {.deck_category = L"", .action = kEditDeck, .open_name = L"B"}},
      {{"--deck-category", "A", "-d", "B"}, {.deck_category = L"A", .action = kEditDeck, .open_name = L"A/B"}},
      {{"-d", "B", "-k"}, {.deck_category = L"", .deck = L"B", .keep_running = true}},
      {{"x.vtd"}, {.action = kEditDeck, .open_name = L"x.vtd"}},
      {{"x.VTR"}, {.action = kReplay, .open_name = L"x.VTR"}},
      {{"x.vtr", "-k"}, {.keep_running = true}},
      {{"x.txt"}, {}},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_TRUE(ParseCommandLine(arguments) == expected) << testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace vantor
