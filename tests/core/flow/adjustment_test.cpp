// The rules that hold at all times, as the adjustment enforces them.
#include <malloc.h>

#include <cstdint>
#include <vector>

#include "core/objects/core_api.h"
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

// A control whose value errs gives the monster to nobody, at the adjustment and in the end phase's window, where a
// control that ends would be offered: its error is named once, however often it is read.
TEST_F(Adjusting, AControlWhoseValueErrsMovesNothingAndIsNamedOnce) {
  Field(0, Monster(101));
  Start();
  Resolve(
      "local e = Effect.CreateEffect(Find(101)) e:SetType(EFT_OWN_CARD) e:SetCode(EFC_SET_CONTROL) "
      "e:SetValue(function() error('no answer') end) e:SetReset(RSTF_AT_PHASE | RSTF_EVERY_TURN | STEP_END, 1) "
      "Find(101):RegisterEffect(e)");
  EndTurn();
  EXPECT_THAT(Monsters(0), ElementsAre(101));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("no answer")));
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

// The bytes in use as each note "heap" of the scripts is written.
std::vector<int64_t> heap_at_notes;

void NoteTheHeap(DuelInstance* duel, LogKind kind) {
  if (kind == LogKind::kDebugMessage && CoreGetLogText(duel) == "heap") {
    heap_at_notes.push_back(static_cast<int64_t>(mallinfo2().uordblks));
  }
  TestTable::Log(duel, kind);
}

// Each effect that answers an adjustment waits for its turn with a record: the first to run finds all the others
// waiting, and the last none. Clones may wait by the hundred thousand, and each holds far less than its effect.
TEST_F(Adjusting, TheEffectsThatWaitForTheirTurnHoldLittleEach) {
  constexpr int kClones = 20000;
  Field(0, Monster(101).With(R"(
    local e = Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_ADJUST, range = ZONE_MONSTER, operation = function()
                        runs = (runs or 0) + 1
                        if runs == 1 or runs == 20000 then Debug.Message('heap') end
                      end})
    for i = 2, 20000 do c:RegisterEffect(e:Clone()) end)"));
  heap_at_notes.clear();
  CoreSetLogHandler(NoteTheHeap);
  Start();
  CoreSetLogHandler(TestTable::Log);
  ASSERT_EQ(heap_at_notes.size(), 2u);
  if (heap_at_notes[0] == 0) GTEST_SKIP() << "this allocator keeps no count";
  EXPECT_LT((heap_at_notes[0] - heap_at_notes[1]) / kClones, 200);
}

}  // namespace
}  // namespace vantor
