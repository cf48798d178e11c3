// What the field answers about permissions, attack targets and materials.
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/duel.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

class RuleQueries : public DuelTest {
 protected:
  // Rule makes an effect that binds the given player, by the target range {1, 0}, and writes into
  // the table it is handed. Is returns a function that accepts one code, for use as a target or a
  // value. Listed turns a group into text and passes on the results that follow it, such as the
  // direct attack flag.
  RuleQueries() {
    RunLua(R"(function Rule(player, code, settings)
                settings.code, settings.property, settings.target_range = code, EFP_TARGETS_PLAYERS, {1, 0}
                return Add(player, settings)
              end
              function Is(code) return function(_, card) return card:IsCode(code) end end
              function Listed(group, ...)
                local codes = {}
                group:ForEach(function(card) codes[#codes + 1] = card:GetCode() end)
                return "[" .. table.concat(codes, " ") .. "]", ...
              end)");
  }

  // Each case adds one effect, asks, and takes the effect away again.
  void CheckEach(const std::string& question, std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [effect, answer] : cases) {
      // The effect is kept in a Lua global so that the last line of the loop can reset it;
      // otherwise each case would be asked with the effects of the earlier ones still there. The
      // case nil adds none and asks about the plain field.
      RunLua(std::string("added = ") + effect);
      EXPECT_EQ(Eval(question), answer) << effect;
      RunLua("if added then added:Reset() end");
    }
  }
};

TEST_F(RuleQueries, AProhibitionForbidsWhatItsTargetAcceptsOrElseEverything) {
  Field(0, Monster(101));
  Field(0, Monster(102).Type(CTYPE_FUSION));
  // Rule(1, ...) binds the other player and changes nothing for player 0. With a target, the
  // question that names no card stays true. 102 is a fusion monster, whose way to the hand ends in
  // the extra deck, so the ban on going to the deck stops it but not 101.
  CheckEach(
      "Duel.IsPlayerCanSendtoHand(0), Duel.IsPlayerCanSendtoHand(0, Find(101)), Duel.IsPlayerCanSendtoHand(0, "
      "Find(102))",
      {
          {"Rule(1, EFC_CANNOT_GO_TO_HAND, {})", "true true true"},
          {"Rule(0, EFC_CANNOT_GO_TO_HAND, {})", "false false false"},
          {"Rule(0, EFC_CANNOT_GO_TO_HAND, {target = Is(101)})", "true false true"},
          {"Rule(0, EFC_CANNOT_GO_TO_DECK, {})", "true true false"},
      });
}

TEST_F(RuleQueries, ADiscardCostMustReachTheGraveyard) {
  const char* banish = "Add(1, {code = EFC_TO_GRAVE_REDIRECT, value = ZONE_REMOVED, target_range = {0, ZONE_DECK}})";
  CheckEach("Duel.IsPlayerCanDiscardDeckAsCost(0, 0)", {{"nil", "true"}, {banish, "false"}});  // With no deck at all.
  Deck(0, Monster(101));
  // Added outside CheckEach, the redirect stays through both cases. When player 1, whose effect it
  // is, cannot banish, it has no force and one card can be paid; two cannot, as the deck holds
  // one.
  RunLua(banish);
  CheckEach("Duel.IsPlayerCanDiscardDeckAsCost(0, 1), Duel.IsPlayerCanDiscardDeckAsCost(0, 2)",
            {{"Rule(0, EFC_CANNOT_REMOVE, {})", "false false"}, {"Rule(1, EFC_CANNOT_REMOVE, {})", "true false"}});
}

// A redirect whose value raises an error names no place, and keeps nothing from the graveyard.
TEST_F(RuleQueries, ARedirectWhoseValueErrsLeavesTheDiscardCostAlone) {
  Deck(0, Monster(101));
  CheckEach("Duel.IsPlayerCanDiscardDeckAsCost(0, 1), Duel.IsPlayerCanDiscardDeckAsCost(0, 2)",
            {{"Add(1, {code = EFC_TO_GRAVE_REDIRECT, value = function() error('no answer') end, "
              "target_range = {0, ZONE_DECK}})",
              "true false"}});
  // Each is also satisfied by an empty list, hence the separate demand that there was an error at
  // all.
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(HasSubstr("no answer"))));
}

TEST_F(RuleQueries, ALifePointCostMayBeChangedOrPaidByAnEffect) {
  // With true as the last argument the player has to pay something: 8001 - 1 = 8000 passes, but a
  // cost of 0, or one that an effect pays instead, does not.
  CheckEach(
      "Duel.CheckLPCost(0, 8000), Duel.CheckLPCost(0, 8001), Duel.CheckLPCost(0, 8001, true)",
      {
          {"nil", "true false false"},
          {"Rule(0, EFC_CHANGE_LP_COST, {value = function(_, _, _, cost) return cost - 1 end})", "true true true"},
          {"Rule(0, EFC_CHANGE_LP_COST, {value = 0})", "true true false"},
          {"Add(0, {type = EFT_AREA | EFT_CONTINUOUS, code = EFC_PAY_LP_COST_INSTEAD})", "true true false"},
      });
}

TEST_F(RuleQueries, ASummonLimitCountsTheSpecialSummonsOfTheTurn) {
  Field(1, Monster(101).With(R"(Duel.EnableGlobalFlag(GFLAG_SPSUMMON_COUNT)
                                Add(c, {type = EFT_AREA, code = EFC_SPSUMMON_COUNT_LIMIT, range = ZONE_MONSTER,
                                        property = EFP_TARGETS_PLAYERS, target_range = {1, 1}, value = 1}))"));
  Hand(0, Monster(102));
  const char* allowed = "Duel.IsPlayerCanSpecialSummon(0), Duel.IsPlayerCanSpecialSummon(1)";
  Resolve("Duel.SpecialSummon(Find(102), 0, tp, tp, false, false, FACE_UP_ATTACK)");
  EXPECT_EQ(Eval(allowed), "false true");
  EndTurn();
  EXPECT_EQ(Eval(allowed), "true true");
}

// A card that handles two limits of the most special summons a tally holds, one summon short of them: the summon
// counts twice, and the tally stops at its top rather than going round to zero, so that the player is refused.
TEST_F(RuleQueries, ASummonLimitTallyStopsAtItsTop) {
  const std::string limit =
      "Add(c, {type = EFT_AREA, code = EFC_SPSUMMON_COUNT_LIMIT, range = ZONE_MONSTER, property = EFP_TARGETS_PLAYERS, "
      "target_range = {1, 1}, value = 0xffff})\n";
  Field(1, Monster(101).With("Duel.EnableGlobalFlag(GFLAG_SPSUMMON_COUNT)\n" + limit + limit));
  Hand(0, Monster(102));
  Start();
  // Index 0 is player 0's tally. 0xfffe is still below the limit, so the summon is allowed; the
  // first effect brings the tally to 0xffff, and the second has to leave it there.
  duel()->field->GetFieldCard(1, ZONE_MONSTER, 0)->summon_limit_tally[0] = 0xfffe;
  const char* allowed = "Duel.IsPlayerCanSpecialSummon(0), Duel.IsPlayerCanSpecialSummon(1)";
  EXPECT_EQ(Eval(allowed), "true true");
  Resolve("Duel.SpecialSummon(Find(102), 0, tp, tp, false, false, FACE_UP_ATTACK)");
  EXPECT_EQ(Eval(allowed), "false true");
}

TEST_F(RuleQueries, RestrictionsNarrowTheAttackTargets) {
  Field(0, Monster(101));
  Field(1, Monster(102));
  Field(1, Monster(103));
  // The flag after the list says whether a direct attack is allowed. One monster that must be
  // attacked shuts out the other, while two such monsters leave no target, as one attack cannot
  // satisfy both. A monster that cannot be a target still stands in the way of a direct attack; an
  // ignored one does not.
  CheckEach(
      "Listed(Find(101):GetAttackableTarget())",
      {
          {"nil", "[102 103] false"},
          {"Add(Find(101), {code = EFC_DIRECT_ATTACK})", "[102 103] true"},
          {"Add(Find(103), {code = EFC_MUST_BE_ATTACKED})", "[103] false"},
          {"Add(1, {code = EFC_MUST_BE_ATTACKED, target_range = {ZONE_MONSTER, 0}})", "[] false"},
          {"Add(Find(101), {code = EFC_ONLY_ATTACK_MONSTER, value = Is(102)})", "[102] false"},
          {"Add(Find(101), {code = EFC_ONLY_ATTACK_MONSTER, value = 1})", "[] false"},
          {"Add(Find(101), {code = EFC_MUST_ATTACK_MONSTER, value = 1})", "[102 103] false"},
          {"Add(1, {code = EFC_CANNOT_BE_BATTLE_TARGET, value = 1, target_range = {ZONE_MONSTER, 0}})", "[] false"},
          {"Add(1, {code = EFC_IGNORED_AS_BATTLE_TARGET, value = 1, target_range = {ZONE_MONSTER, 0}})", "[] true"},
      });
}

TEST_F(RuleQueries, FurtherAttacksNeedAnEffectThatGrantsThem) {
  Field(0, Monster(101).With("Add(c, {code = EFC_DIRECT_ATTACK})"));
  Field(1, Monster(102), FACE_UP_DEFENSE);
  Field(1, Monster(103), FACE_UP_DEFENSE);
  Attack(101, 102);
  // 101 may attack directly by its own effect, so the flag shows whether the granted attack is
  // bound to monsters. EFC_ATTACK_ALL leaves out 102, which was attacked already.
  CheckEach("Listed(Find(101):GetAttackableTarget())",
            {
                {"nil", "[] false"},
                {"Add(Find(101), {code = EFC_EXTRA_ATTACK, value = 1})", "[102 103] true"},
                {"Add(Find(101), {code = EFC_EXTRA_ATTACK_ON_MONSTERS, value = 1})", "[102 103] false"},
                {"Add(Find(101), {code = EFC_ATTACK_ALL, value = 1})", "[103] false"},
            });
}

TEST_F(RuleQueries, TributesCountTheirWorthAndOneLoanAtMost) {
  Hand(0, Monster(101).Level(8));
  Field(0, Monster(102));
  Field(1, Monster(103));
  Field(1, Monster(104));
  // Worth two tributes, 102 is still one card to release, hence 2 and 1. Of the two opposing
  // monsters, each of the once-only effects lends one: the first adds it to the tributes, 1 + 1 =
  // 2, and the second to the cards that can be released.
  CheckEach("Duel.GetTributeCount(Find(101)), Duel.CheckTribute(Find(101), 2), Duel.GetReleaseGroupCount(0)",
            {
                {"nil", "1 false 1"},
                {"Add(Find(102), {code = EFC_COUNTS_AS_TWO_TRIBUTES, value = 1})", "2 true 1"},
                {"Add(0, {code = EFC_RELEASABLE_BY_OPPONENT, target_range = {0, ZONE_MONSTER}})", "3 true 3"},
                {"Add(0, {code = EFC_ONCE_TRIBUTABLE_BY_OPPONENT, target_range = {0, ZONE_MONSTER}})", "2 true 1"},
                {"Add(0, {code = EFC_ONCE_RELEASABLE_BY_OPPONENT, value = 1, target_range = {0, ZONE_MONSTER}})",
                 "1 false 2"},
            });
}

TEST_F(RuleQueries, ASynchroSummonNeedsATunerAndTheExactLevel) {
  Extra(0, Monster(101).Type(CTYPE_SYNCHRO).Level(7));
  Field(0, Monster(102).Type(CTYPE_TUNER).Level(2));
  Field(0, Monster(103).Level(1));
  Field(0, Monster(104).Level(4));
  Field(0, Monster(105).Level(3));
  Field(0, Monster(106).Level(5), FACE_DOWN_DEFENSE);
  // The tuner has level 2, so the others must add up to 5. One alone would have to be 106, which
  // is face down; two are 103 and 104, 1 + 4. Counted as level 5, 105 is enough by itself. Forced
  // in at level 3, it gives 3 alone, 4 with 103 or 7 with 104. The zone cases allow slot 2, which
  // 104 leaves, and slot 3, where 105 would stay.
  CheckEach(
      "Duel.CheckSynchroMaterial(Find(101), nil, nil, 1, 1), Duel.CheckSynchroMaterial(Find(101), nil, nil, 2, 2)",
      {
          {"nil", "false true"},
          {"Add(Find(105), {code = EFC_SYNCHRO_LEVEL, value = 0x50003})", "true true"},
          {"Add(Find(102), {code = EFC_NONTUNER_MATERIAL_RULE, target = Is(104)})", "false false"},
          {"Add(Find(102), {code = EFC_TUNER_CUSTOM_PROCEDURE, value = 1})", "false false"},
          {R"(Add(Find(105), {type = EFT_AREA, code = EFC_MUST_BE_SYNCHRO_MATERIAL, range = ZONE_MONSTER,
                                    property = EFP_TARGETS_PLAYERS, target_range = {1, 0}}))",
           "false false"},
          // With one zone allowed, the monster in it has to be among the materials.
          {"Rule(0, EFC_ZONE_RESTRICTION, {value = 1 << 2})", "false true"},
          {"Rule(0, EFC_ZONE_RESTRICTION, {value = 1 << 3})", "false false"},
      });
}

TEST_F(RuleQueries, AnXyzSummonNeedsEnoughMonstersThatAcceptEachOther) {
  Extra(0, Monster(101).Type(CTYPE_XYZ));
  Field(0, Monster(102));
  Field(0, Monster(103));
  Field(0, Monster(104).Level(3));
  Field(1, Monster(105));
  RunLua("Duel.EnableGlobalFlag(GFLAG_XYZ_MIN_MATERIALS | GFLAG_XYZ_MATERIAL_CLASSES)");
  // 102 and 103 have level 4, 104 does not, and 105 is the opponent's until an effect lets it in
  // as the third. The value 0x3004 makes 102 ask for three materials when there are two. The zone
  // cases allow slot 1, which 103 leaves, and slot 2, where 104 would stay.
  CheckEach("Duel.CheckXyzMaterial(Find(101), nil, 4, 2, 2, nil), Duel.CheckXyzMaterial(Find(101), nil, 4, 3, 3, nil)",
            {
                {"nil", "true false"},
                {"Add(Find(105), {code = EFC_EXTRA_XYZ_MATERIAL})", "true true"},
                {"Add(Find(102), {code = EFC_XYZ_LEVEL, value = 0x3004})", "false false"},
                {"Add(Find(102), {code = EFC_XYZ_EXCLUDES_PARTNERS, value = Is(103)})", "false false"},
                {"Rule(0, EFC_ZONE_RESTRICTION, {value = 1 << 1})", "true false"},
                {"Rule(0, EFC_ZONE_RESTRICTION, {value = 1 << 2})", "false false"},
            });
}

TEST_F(RuleQueries, RitualMaterialsLeaveEachInItsOwnWay) {
  Hand(0, Monster(101));
  Hand(0, Spell(102));
  Field(0, Monster(103));
  Field(0, Monster(104).Type(CTYPE_XYZ));
  Put(0, Monster(105).With("Add(c, {code = EFC_EXTRA_RITUAL_MATERIAL, value = 1})"), ZONE_GRAVE);
  Put(0, Monster(106), ZONE_GRAVE);
  // The spell and the Xyz monster are not collected. 101 and 103 go to the graveyard from hand and
  // field, while 105, which is used from the graveyard, is banished. 106 lacks the effect that 105
  // has, so it is no material and stays where it was.
  Resolve("Duel.ReleaseRitualMaterial(Duel.GetRitualMaterial(tp))");
  EXPECT_THAT(Graveyard(0), UnorderedElementsAre(101, 103, 106));
  EXPECT_THAT(CardsIn(0, ZONE_REMOVED), ElementsAre(105));
}

}  // namespace
}  // namespace vantor
