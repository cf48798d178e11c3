// The state that follows the field: disabled cards, granted effects, unique cards, and effects that end.
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Refresh = DuelTest;

// The victim's code is written into the Lua text. The effect reaches the monster zones of both
// sides, and works while its own card is in a monster zone and not disabled itself.
TestCard Disabler(uint32_t code, uint32_t victim) {
  return Monster(code).With(R"(Add(c, {type = EFT_AREA, code = EFC_DISABLE, range = ZONE_MONSTER,
                                       target_range = {ZONE_MONSTER, ZONE_MONSTER},
                                       target = function(_, other) return other:IsCode()" +
                            std::to_string(victim) + ") end})");
}

TEST_F(Refresh, DisablingADisablerFreesItsVictim) {
  Field(0, Monster(101).With(""));
  Field(1, Disabler(102, 101));
  Hand(0, Disabler(103, 102));
  const char* disabled = "Find(101):IsDisabled(), Find(102):IsDisabled()";
  EXPECT_EQ(Eval(disabled), "true false");
  // 103 turns 102 off, and 102's hold on 101 has to go with it. Destroying 103 later brings the
  // first state back.
  Summon(103);
  EXPECT_EQ(Eval(disabled), "false true");
  Resolve("Duel.Destroy(Find(103), WHY_EFFECT)");
  EXPECT_EQ(Eval(disabled), "true false");
}

TEST_F(Refresh, ARingOfDisablersSettles) {
  // No state satisfies all three: if 101 works, 102 is off, so 103 works and turns 101 off. The
  // refresh has to come to an end all the same and let the turn pass to player 1.
  Field(0, Disabler(101, 102));
  Field(0, Disabler(102, 103));
  Field(0, Disabler(103, 101));
  EndTurn();
  EXPECT_EQ(Asked().player, 1);
}

// The gift is not registered here on a card of its own; the granting effect holds it as its label
// object and lends it to the monsters that the target accepts, which by default include the
// granter. As a Lua global, it can be reached from a test.
TestCard Granter(uint32_t code, const std::string& target = "function() return true end") {
  return Monster(code).With(R"(gift = Effect.CreateEffect(c)
                               gift:SetType(EFT_OWN_CARD)
                               gift:SetCode(EFC_UPDATE_ATTACK)
                               gift:SetValue(1)
                               Add(c, {type = EFT_AREA | EFT_GRANTING, range = ZONE_MONSTER, label_object = gift,
                                       target_range = {ZONE_MONSTER, 0}, target = )" +
                            target + "})");
}

TEST_F(Refresh, AGrantedEffectFollowsTheRangeAndEndsWithItsSource) {
  Field(0, Granter(101));
  Field(0, Monster(102));
  Field(0, Monster(103));
  const char* attacks = "Find(102):GetAttack(), Find(103):GetAttack()";
  Start();
  EXPECT_EQ(Eval(attacks), "1001 1001");
  Resolve("Duel.GetControl(Find(103), 1)");
  EXPECT_EQ(Eval(attacks), "1001 1000");
  Resolve("Duel.Destroy(Find(101), WHY_EFFECT)");
  EXPECT_EQ(Eval(attacks), "1000 1000");
}

TEST_F(Refresh, ADeletedEffectIsNotGranted) {
  Hand(0, Granter(101));
  // The gift is gone while the grant still names it. If it were handed out after the summon, 101
  // would accept itself and stand at 1001.
  Resolve("Find(101):RegisterEffect(gift)  gift:Reset()");
  EndTurn();
  EndTurn();
  Summon(101);
  EXPECT_EQ(Eval("Find(101):GetAttack()"), "1000");
}

TEST_F(Refresh, AGrantMayEndItselfWhileItsCardsAreSought) {
  Field(0, Monster(102));
  // Once quit is set, the grant ends inside its own target function and still answers true; that
  // answer must no longer give 102 the bonus.
  Field(0, Granter(101, "function(e) if quit then e:Reset() end  return true end"));
  Start();
  EXPECT_EQ(Eval("Find(102):GetAttack()"), "1001");
  Resolve("quit = true");
  EXPECT_EQ(Eval("Find(102):GetAttack()"), "1000");
}

TEST_F(Refresh, AUniqueCardKeepsItsTwinOffItsSide) {
  const TestCard unique = Monster(101).With("c:SetUniqueOnField(1, 0, 101)");
  Field(0, unique);
  Field(1, unique);
  Hand(0, unique);
  EXPECT_THAT(Offered(MAIN_COMMAND_SUMMON), IsEmpty());
  EXPECT_THAT(Offered(MAIN_COMMAND_SET_MONSTER), ElementsAre(101));
  // The newcomer goes, not the card already there, and it goes to the graveyard of player 1, its
  // owner.
  Resolve("Duel.GetControl(Duel.GetFieldCard(1, ZONE_MONSTER, 0), tp)");
  EXPECT_THAT(Monsters(0), ElementsAre(101));
  EXPECT_THAT(Graveyard(1), ElementsAre(101));
}

TEST_F(Refresh, SelfDestructionWaitsWhileTheCheckIsOff) {
  Field(0, Monster(101));
  // The check is switched off first, as the new effect could otherwise destroy 101 straight away.
  Resolve("Duel.DisableSelfDestroyCheck()  Add(Find(101), {code = EFC_SELF_DESTROY})");
  EXPECT_THAT(Monsters(0), ElementsAre(101));
  Resolve("Duel.DisableSelfDestroyCheck(false)");
  EXPECT_THAT(Graveyard(0), ElementsAre(101));
}

TEST_F(Refresh, APlayerHintIsShownToBothSidesUntilItsEffectEnds) {
  Resolve(R"(Add(1, {code = 1000, description = 77, property = EFP_TARGETS_PLAYERS | EFP_SHOW_HINT,
                     target_range = {1, 1}, reset = RSTF_CHAIN_END}))");
  EXPECT_THAT(TakeEvents({DMSG_PLAYER_HINT}),
              ElementsAre("PLAYER_HINT 0 6 77", "PLAYER_HINT 1 6 77", "PLAYER_HINT 0 7 77", "PLAYER_HINT 1 7 77"));
}

TEST_F(Refresh, ACustomCounterNotesRefusedActivitiesForOneTurn) {
  Hand(0, Monster(101));
  RunLua(R"(Duel.AddCustomActivityCounter(7, ACTV_SUMMON, function() return false end)
            Duel.AddCustomActivityCounter(8, ACTV_SUMMON, function() return true end)
            Duel.AddCustomActivityCounter(7, ACTV_CHAIN, function() return false end)
            Count = Duel.GetCustomActivityCount)");
  Summon(101);
  Resolve("");
  Resolve("");
  const char* counts =
      "Count(7, 0, ACTV_SUMMON), Count(7, 1, ACTV_SUMMON), Count(8, 0, ACTV_SUMMON), Count(7, 0, ACTV_CHAIN)";
  // An activity is noted when the filter returns false, so counter 8 stays at 0. Each empty
  // Resolve counts as a chain of player 0, which makes 2, and number 7 keeps summons and chains
  // apart.
  EXPECT_EQ(Eval(counts), "1 0 0 2");
  EndTurn();
  EXPECT_EQ(Eval(counts), "0 0 0 0");
}

}  // namespace
}  // namespace vantor
