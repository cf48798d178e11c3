// A host runs conditions and values as often as it likes: a room describes the field to its players after each move,
// and its replay does not. Whatever they could change there would make the replay part from its duel.
#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using ExtraCalls = DuelTest;

TEST_F(ExtraCalls, AValueCannotDrawFromTheDuelsRandomNumbers) {
  Field(0, Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() Extra()  return 100 end})"));
  Field(0, Monster(102));
  const char* const kCases[] = {
      "Duel.GetFieldGroup(0, ZONE_MONSTER, 0):RandomSelect(0, 1)",
      "Duel.ShuffleHand(0)",
      "Duel.ShuffleDeck(0)",
      "Duel.ShuffleExtra(0)",
      "Duel.ShuffleSetCard(Duel.GetFieldGroup(0, ZONE_MONSTER, 0))",
  };
  for (const char* lua : kCases) {
    RunLua(std::string("function Extra() ") + lua + " end");
    const std::mt19937 random = duel()->random;
    CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    EXPECT_TRUE(duel()->random == random) << lua;
    EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr("Action is not allowed here."))) << lua;
  }
}

// pairs visits groups in the order they were made. Groups are made anew from those that calls gave up, and a host's
// extra calls change which those are.
TEST_F(ExtraCalls, GroupsComeInTheOrderTheyWereMadeWhateverAHostDescribed) {
  Field(0, Monster(101).With(
               "Add(c, {code = EFC_UPDATE_ATTACK, value = function() for i = 1, 4 do Group.CreateGroup() end  return 1 "
               "end})"));
  constexpr char kMakeTwo[] = R"(local first, second = Group.CreateGroup(), Group.CreateGroup()
                                 local seen = {}
                                 for _, name in pairs({[second] = 'second', [first] = 'first'}) do seen[#seen + 1] = name end
                                 Note(table.concat(seen, ' ')))";
  // The replay of the room never describes.
  for (const bool described : {false, true, false, false, true, true, false}) {
    if (described) CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    Resolve(kMakeTwo);
  }
  EXPECT_THAT(debug_texts, testing::Each("first second"));
}

}  // namespace
}  // namespace vantor
