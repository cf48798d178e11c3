// Attacks, from their declaration to the end of the damage step.
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Battle = DuelTest;

// The full list of events shows that the damage is dealt once, and the empty offer afterwards that
// the attack is used up.
TEST_F(Battle, ADirectAttackDealsTheWholeAttackOnce) {
  Field(0, Monster(101, 1900));
  ToBattlePhase();
  // Drops what happened on the way here, since ElementsAre has to match the whole list.
  TakeEvents();
  Attack(101);
  EXPECT_THAT(TakeEvents(), ElementsAre("ATTACK 0:monster:0:1 none", "DAMAGE_STEP_BEGIN", HasSubstr("BATTLE 0:monster"),
                                        "DAMAGE 1 1900", "DAMAGE_STEP_END"));
  EXPECT_THAT(Offered(BATTLE_COMMAND_ATTACK), IsEmpty());
}

// The defender turns from position 8 to 4 after the damage step begins and before the battle is
// reckoned. It loses 1900 to 1500, so 400 goes through, and it leaves for the graveyard before the
// step ends.
TEST_F(Battle, PiercingFlipsTheDefenderAndDealsTheDifference) {
  Field(0, Monster(101, 1900).With("Add(c, {code = EFC_PIERCE})"));
  Field(1, Monster(102, 0, 1500), FACE_DOWN_DEFENSE);
  ToBattlePhase();
  TakeEvents();
  Attack(101, 102);
  EXPECT_THAT(TakeEvents(),
              ElementsAre("ATTACK 0:monster:0:1 1:monster:0:8", "DAMAGE_STEP_BEGIN",
                          "POSITION_CHANGE 102 1:monster:0 8 4", HasSubstr("BATTLE 0:monster"), "DAMAGE 1 400",
                          HasSubstr("MOVE 102 1:monster:0:4 1:grave"), "DAMAGE_STEP_END"));
}

// 1000 against a defense of 1500 costs the attacker's player 500 and destroys neither monster.
// 1200 against 1200 destroys both and deals nothing, so a single damage event remains.
TEST_F(Battle, AWallHurtsItsAttackerAndEqualAttackersDestroyEachOther) {
  Field(0, Monster(101, 1000));
  Field(0, Monster(102, 1200));
  Field(1, Monster(103, 0, 1500), FACE_UP_DEFENSE);
  Field(1, Monster(104, 1200));
  Attack(101, 103);
  Attack(102, 104);
  EXPECT_THAT(TakeEvents({DMSG_DAMAGE}), ElementsAre("DAMAGE 0 500"));
  EXPECT_THAT(Monsters(0), ElementsAre(101));
  EXPECT_THAT(Monsters(1), ElementsAre(103));
}

// Each pair fights 1400 against 1000, so the plain damage would be 400 to player 1. Doubled it is
// 800, and doubled and halved it is 400 again.
TEST_F(Battle, EffectsRedirectAndChangeTheDamage) {
  const auto change = [](const std::string& value) {
    return "Add(c, {code = EFC_CHANGE_BATTLE_DAMAGE, value = " + value + "}) ";
  };
  const std::pair<std::string, Texts> cases[] = {
      {"Add(c, {code = EFC_NO_BATTLE_DAMAGE})", {}},
      {"Add(c, {code = EFC_BOTH_BATTLE_DAMAGE})", {"DAMAGE 0 400", "DAMAGE 1 400"}},
      {change("DAMAGE_DOUBLE"), {"DAMAGE 1 800"}},
      {change("DAMAGE_DOUBLE") + change("DAMAGE_HALF"), {"DAMAGE 1 400"}},
      {change("100") + change("300"), {"DAMAGE 1 100"}},
  };
  uint32_t code = 100;
  for (const auto& [effects, damage] : cases) {
    Field(0, Monster(++code, 1400).With(effects));
    Field(1, Monster(code + 100, 1000));
  }
  // The first loop has set up all the pairs before any attack, so the codes are counted from 100
  // again: 101 attacks 201, 102 attacks 202, and so on.
  code = 100;
  for (const auto& [effects, damage] : cases) {
    ++code;
    Attack(code, code + 100);
    // Taking the events after each attack keeps one case's damage out of the next. The order is
    // left open because one case hurts both players.
    EXPECT_THAT(TakeEvents({DMSG_DAMAGE}), ::testing::UnorderedElementsAreArray(damage)) << effects;
  }
}

// The trap destroys the target after the attack is declared. The attack is then announced a second
// time, now without a target, and only after that does the damage step begin, with the whole 1900
// dealt.
TEST_F(Battle, AnAttackIsReplayedWhenItsTargetLeaves) {
  Field(0, Monster(101, 1900));
  Field(1, Monster(102));
  Backrow(1, Trap(103).With(R"(Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_ATTACK_DECLARED,
                                       operation = function() Duel.Destroy(Find(102), WHY_EFFECT) end}))"));
  ToBattlePhase();
  TakeEvents();
  Attack(101, 102);
  Chain(103);
  Yes();
  EXPECT_THAT(TakeEvents(),
              ElementsAre("ATTACK 0:monster:0:1 1:monster:0:1", HasSubstr("POSITION_CHANGE 103"),
                          HasSubstr("CHAIN_ADDING 103"), "CHAIN_ADDED 1", "CHAIN_RESOLVING 1", HasSubstr("MOVE 102"),
                          "CHAIN_RESOLVED 1", HasSubstr("MOVE 103"), "CHAIN_FINISHED", "ATTACK 0:monster:0:1 none",
                          "DAMAGE_STEP_BEGIN", HasSubstr("BATTLE 0:monster"), "DAMAGE 1 1900", "DAMAGE_STEP_END"));
}

TEST_F(Battle, ANegatedAttackIsUsedUp) {
  Field(0, Monster(101, 1900));
  Backrow(1, Trap(102).With(R"(Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_ATTACK_DECLARED,
                                       operation = function() Duel.NegateAttack() end}))"));
  Attack(101);
  Chain(102);
  // The start of the damage step is in the filter so that its absence is checked too.
  EXPECT_THAT(TakeEvents({DMSG_ATTACK_NEGATED, DMSG_DAMAGE_STEP_BEGIN}), ElementsAre("ATTACK_NEGATED"));
  EXPECT_THAT(Offered(BATTLE_COMMAND_ATTACK), IsEmpty());
}

// 1000 against a defense of 1000 deals no damage and destroys nobody, yet the forced trigger on
// the end of the damage step still resolves.
TEST_F(Battle, ABattleThatDestroysNothingStillOpensTheWindowAfterIt) {
  Field(0, Monster(101, 1000).With(R"(Add(c, {type = EFT_OWN_CARD | EFT_TRIGGER_FORCED, code = EVC_DAMAGE_STEP_END,
                                              operation = function() Note('after the battle') end}))"));
  Field(1, Monster(102, 0, 1000), FACE_UP_DEFENSE);
  Attack(101, 102);
  EXPECT_THAT(debug_texts, ElementsAre("after the battle"));
}

// Twice 2000000000 is 4000000000, beyond the 2147483647 that 32 signed bits hold. It is capped
// there, where wrapping would give -294967296 and player 1 would not lose.
TEST_F(Battle, DoublingHugeDamageDoesNotWrap) {
  Field(0, Monster(101, 2000000000).With("Add(c, {code = EFC_CHANGE_BATTLE_DAMAGE, value = DAMAGE_DOUBLE})"));
  Attack(101);
  EXPECT_THAT(TakeEvents({DMSG_DAMAGE}), ElementsAre("DAMAGE 1 2147483647"));
  EXPECT_EQ(winner(), 0);
}

}  // namespace
}  // namespace vantor
