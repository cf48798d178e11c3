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

// The monster is always fixed in the position it is not in, so each turn calls for the next.
TEST_F(Adjusting, AnAdjustmentThatNeverSettlesEndsWithAScriptError) {
  Field(0, Monster(101).With("Add(c, {code = EFC_SET_POSITION, "
                             "value = function() return c:IsAttackPos() and FACE_UP_DEFENSE or FACE_UP_ATTACK end})"));
  Resolve("Note('resolved')");
  // Once in every stretch between two prompts.
  EXPECT_THAT(TakeScriptErrors(), ::testing::AllOf(Not(IsEmpty()), ::testing::Each(HasSubstr("never settle"))));
  EXPECT_THAT(debug_texts, ElementsAre("resolved"));
  EndTurn();  // the duel goes on, and the next turn is bounded afresh
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr("never settle")));
  EXPECT_EQ(Asked().type, DMSG_PROMPT_MAIN);
}

}  // namespace
}  // namespace vantor
