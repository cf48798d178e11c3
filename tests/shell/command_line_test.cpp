/*
 * Runs argument lists through ParseCommandLine and compares the whole result with an expected
 * CommandLine, so an option that sets a field its case does not name fails too. The first table
 * fixes what each list gives, and the second checks that the order of the options does not change
 * it.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <utility>

namespace vantor {
namespace {

using enum LaunchAction;

TEST(CommandLine, ReadsEveryOption) {
  // An option that needs a value takes the next word even when it looks like an option: after
  // "-w", "-k" is the password and keep_running stays false. "-r" leaves a following "-k" alone,
  // while "-d" takes "-x" as a name. With "-c" the name after "-d" goes to deck instead of
  // open_name. A bare file is opened when it stands alone, but not in "x.vtr -k".
  const std::pair<std::vector<std::string>, CommandLine> cases[] = {
      {{}, {}},
      {{"-k", "-c"}, {.action = kHost, .keep_running = true}},
      {{"-c", "-k"}, {.action = kHost, .keep_running = true}},
      {{"-c", "-j", "-r", "a.vtr"}, {.action = kHost}},
      {{"-n", "Zoë", "-h", "far", "-p", "80", "-w", "-k", "-j"},
       {.nickname = L"Zoë", .host = L"far", .port = L"80", .password = L"-k", .action = kJoin}},
      {{"-ea.cdb", "-e", "b.cdb", "-e"}, {.card_databases = {L"a.cdb", L"b.cdb"}}},
      {{"-K", "--what", "-n"}, {}},
      {{"-n", std::string(300, 'x')}, {.nickname = std::wstring(255, L'x')}},
      {{"-r"}, {.action = kReplay}},
      {{"-s", "a.lua", "-k"}, {.action = kPuzzle, .open_name = L"a.lua", .keep_running = true}},
      {{"-r", "-k"}, {.action = kReplay, .keep_running = true}},
      {{"-d"}, {.deck_category = L"", .action = kEditDeck}},
      {{"-d", "B"}, {.deck_category = L"", .action = kEditDeck, .open_name = L"B"}},
      {{"--deck-category", "A", "-d", "B"}, {.deck_category = L"A", .action = kEditDeck, .open_name = L"A/B"}},
      {{"-d", "B", "-k"}, {.deck_category = L"", .action = kEditDeck, .open_name = L"B", .keep_running = true}},
      {{"-d", "B", "-c"}, {.deck_category = L"", .deck = L"B", .action = kHost}},
      {{"-d", "-x"}, {.deck_category = L"", .action = kEditDeck, .open_name = L"-x"}},
      {{"x.vtd"}, {.action = kEditDeck, .open_name = L"x.vtd"}},
      {{"x.VTR"}, {.action = kReplay, .open_name = L"x.VTR"}},
      {{"x.vtr", "-k"}, {.keep_running = true}},
      {{"x.txt"}, {}},
  };
  for (const auto& [arguments, expected] : cases) {
    // EXPECT_TRUE would report only a false value, so the arguments are added to show which row
    // failed.
    EXPECT_TRUE(ParseCommandLine(arguments) == expected) << testing::PrintToString(arguments);
  }
}

// A join whose room came after "-j" went to the last room joined, however far from the one that was named.
TEST(CommandLine, MeansTheSameInAnyOrder) {
  const std::vector<std::vector<std::string>> orders[] = {
      {{"-h", "far", "-p", "80", "-j"}, {"-j", "-h", "far", "-p", "80"}, {"-p", "80", "-j", "-h", "far"}},
      {{"-k", "-c"}, {"-c", "-k"}},
      {{"-d", "B", "-c"}, {"-c", "-d", "B"}},
      {{"--deck-category", "A", "-d", "B"}, {"-d", "B", "--deck-category", "A"}},
      {{"-k", "-r", "a.vtr", "-n", "Zoë"}, {"-r", "a.vtr", "-n", "Zoë", "-k"}, {"-n", "Zoë", "-r", "a.vtr", "-k"}},
  };
  for (const auto& same : orders) {
    for (const auto& arguments : same) {
      // The first order of a row is the reference. This proves agreement, not the right values,
      // which the table above checks.
      EXPECT_TRUE(ParseCommandLine(arguments) == ParseCommandLine(same.front())) << testing::PrintToString(arguments);
    }
  }
}

}  // namespace
}  // namespace vantor
