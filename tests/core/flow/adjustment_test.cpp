// The rules that hold at all times, as the adjustment enforces them.
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Adjusting = DuelTest;

TEST_F(Adjusting, AFixedPositionHoldsAndATokenThatCannotLieFaceDownDoesNotStallTheDuel) {
  Field(0, Monster(101).With("Add(c, {code = EFC_SET_POSITION, value = FACE_UP_DEFENSE})"));
  Field(0, Monster(102).With("Add(c, {code = EFC_SET_POSITION, value = FACE_DOWN_DEFENSE})").Type(CTYPE_TOKEN));
  Resolve("Duel.ChangePosition(Find(101), FACE_UP_ATTACK)");
  EXPECT_EQ(Eval("Find(101):GetPosition() == FACE_UP_DEFENSE, Find(102):IsFaceup()"), "true true");
  EXPECT_EQ(Asked().type, DMSG_PROMPT_MAIN);
}

TEST_F(Adjusting, ABorrowedMonsterGoesHomeWhenTheTurnEnds) {
  Field(1, Monster(101));
  Resolve("Duel.GetControl(Find(101), 0, STEP_END, 1)");
  EXPECT_THAT(Monsters(0), ElementsAre(101));
  EndTurn();
  EXPECT_THAT(Monsters(1), ElementsAre(101));
}

}  // namespace
}  // namespace vantor
