// Cards that move or turn on the field: control, equips, positions and trap monsters.
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Placement = DuelTest;

TEST_F(Placement, TheTakerChoosesWhichMonsterFindsNoZone) {
  for (const uint32_t code : {101, 102, 103}) Field(0, Monster(code));
  for (const uint32_t code : {201, 202, 203}) Field(1, Monster(code));
  Start();
  TakeEvents();
  // Player 0 has two of five zones free for three monsters. The one chosen here is the one that
  // goes to the graveyard, and it moves after the other two have taken zones 3 and 4; the call
  // counts just those two.
  Resolve("Note(Duel.GetControl(All(201, 202, 203), tp))");
  EXPECT_EQ(Asked().player, 0);
  Choose({202});
  EXPECT_THAT(TakeEvents(),
              ElementsAre(HasSubstr("CHAIN_ADDING"), "CHAIN_ADDED 1", "CHAIN_RESOLVING 1",
                          "MOVE 201 1:monster:0:1 0:monster:3:1 0x0", "MOVE 203 1:monster:2:1 0:monster:4:1 0x0",
                          "MOVE 202 1:monster:1:1 1:grave:0:5 0x401", "CHAIN_RESOLVED 1", "CHAIN_FINISHED"));
  EXPECT_THAT(debug_texts, ElementsAre("2"));
}

TEST_F(Placement, BorrowedControlEndsWithTheTurn) {
  Field(1, Monster(201));
  // The last two arguments set how long control lasts: until the first end step.
  Resolve("Duel.GetControl(Find(201), tp, STEP_END, 1)");
  EXPECT_THAT(Monsters(0), ElementsAre(201));
  EndTurn();
  PassAll();
  EXPECT_THAT(Monsters(1), ElementsAre(201));
}

TEST_F(Placement, ASwapLetsTheActingPlayerPlaceBothMonsters) {
  // Without this the zone prompts would be answered before the test could look at them.
  place_automatically = false;
  Field(0, Monster(101));
  Field(0, Monster(102));
  Field(1, Monster(201), FACE_UP_DEFENSE, 3);
  Resolve("Note(Duel.SwapControl(Find(101), Find(102))) Note(Duel.SwapControl(Find(101), Find(201)))");
  // Bit 1 is clear because 102 stands there. Bit 0 is set although 101 is still in that zone,
  // since the swap will empty it; in the same way zone 3 of player 1 may be chosen while 201 is
  // leaving it.
  EXPECT_EQ(Asked().mask, 0b11101u);
  Reply(ZoneReply({{0, ZONE_MONSTER, 4}}));
  Reply(ZoneReply({{1, ZONE_MONSTER, 3}}));
  EXPECT_THAT(debug_texts, ElementsAre("false", "true"));
  EXPECT_EQ(
      Eval("Find(201):GetControler(), Find(201):GetSequence(), Find(101):GetControler(), Find(101):GetSequence()"),
      "0 4 1 3");
}

TEST_F(Placement, AnEquippedMonsterBecomesASpellAndAFaceDownTargetLosesItsEquip) {
  Field(0, Monster(101));
  Field(0, Monster(102), FACE_DOWN_DEFENSE);
  for (const uint32_t code : {103, 104}) Hand(0, Monster(code).With("Add(c, {code = EFC_EQUIP_LIMIT, value = 1})"));
  Resolve("Note(Duel.Equip(tp, Find(103), Find(101)), Duel.Equip(tp, Find(104), Find(102)))");
  EXPECT_THAT(debug_texts, ElementsAre("true false"));
  // In Lua | binds tighter than ==, so the type is compared with both flags together, which a C++
  // reader would not expect.
  EXPECT_EQ(Eval("Find(103):GetType() == CTYPE_SPELL | CTYPE_EQUIP, Find(103):GetEquipTarget():GetCode()"), "true 101");
  Resolve("Duel.ChangePosition(Find(101), FACE_DOWN_DEFENSE)");
  // 104 comes first because it went there when its equip to the face-down 102 failed; 103 follows
  // once 101 turns face-down.
  EXPECT_THAT(Graveyard(0), ElementsAre(104, 103));
}

TEST_F(Placement, TokensStayFaceUpAndLinkMonstersDoNotTurn) {
  Field(0, Monster(101).Type(CTYPE_TOKEN));
  Field(0, Monster(102).Markers(1));
  Field(0, Monster(103));
  Resolve("Note(Duel.ChangePosition(All(101, 102, 103), FACE_DOWN_DEFENSE))");
  EXPECT_THAT(debug_texts, ElementsAre("2"));
  // All three are told to go to FACE_DOWN_DEFENSE. The token ends in position 4 where the ordinary
  // monster ends in 8, and the link monster sends no message and is left out of the count of 2.
  EXPECT_THAT(TakeEvents({DMSG_POSITION_CHANGE}),
              ElementsAre("POSITION_CHANGE 101 0:monster:0 1 4", "POSITION_CHANGE 103 0:monster:2 1 8"));
}

TEST_F(Placement, AMonsterFlippedByAnEffectComesIntoForceOnceTheLinkHasResolved) {
  Field(0, Monster(101));
  Field(0,
        Monster(102).With("Add(c, {type = EFT_AREA, code = EFC_SET_ATTACK, range = ZONE_MONSTER, "
                          "target_range = {ZONE_MONSTER, 0}, value = 3000})"),
        FACE_DOWN_DEFENSE);
  // The note is taken inside the same resolution as the flip, so it still reads the attack of
  // 1000; the 3000 shows once that resolution is over.
  Resolve("Duel.ChangePosition(Find(102), FACE_UP_ATTACK) Note(Find(101):GetAttack())");
  EXPECT_THAT(debug_texts, ElementsAre("1000"));
  EXPECT_EQ(Eval("Find(101):GetAttack()"), "3000");
}

TEST_F(Placement, TrapMonstersTurnedFaceDownShareTheFreeSpellZones) {
  for (const uint32_t code : {101, 102}) Hand(0, Trap(code));
  // Four of the five spell zones are filled, so just one of the two trap monsters can go back.
  for (const uint32_t code : {111, 112, 113, 114}) Backrow(0, Trap(code));
  Resolve(R"(for _, code in ipairs({101, 102}) do
    Find(code):AddMonsterAttribute(CTYPE_NORMAL | CTYPE_TRAP)
    Duel.SpecialSummon(Find(code), 0, tp, tp, true, false, FACE_UP_ATTACK)
  end)");
  ASSERT_THAT(Monsters(0), ElementsAre(101, 102));
  // The player picks the card that finds no zone: 101 goes to the graveyard, while 102 takes the
  // last spell zone face-down and is a plain trap again, without its monster types.
  Resolve("Duel.ChangePosition(All(101, 102), FACE_DOWN_DEFENSE)");
  Choose({101});
  EXPECT_THAT(Graveyard(0), ElementsAre(101));
  EXPECT_EQ(Eval("Find(102):GetLocation() == ZONE_SPELL, Find(102):IsFacedown(), Find(102):GetType() == CTYPE_TRAP"),
            "true true true");
}

TEST_F(Placement, ANewFieldSpellSendsTheOldOneAway) {
  Backrow(0, Spell(101).Type(CTYPE_FIELD), FACE_UP, SEQ_FIELD_SPELL);
  Hand(0, Spell(102).Type(CTYPE_FIELD));
  Resolve("Duel.MoveToField(Find(102), tp, tp, ZONE_FIELD_SPELL, FACE_UP, true)");
  // The old card must leave first, as both use spell sequence 5.
  EXPECT_THAT(TakeEvents({DMSG_MOVE}),
              ElementsAre("MOVE 101 0:spell:5:5 0:grave:0:5 0x400", HasSubstr("MOVE 102 0:hand:0:10 0:spell:5:5")));
}

}  // namespace
}  // namespace vantor
