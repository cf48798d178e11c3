// What a card counts as under the effects that apply to it, and where it stands among links and columns.
#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

// One row of a table: the effects are run on a fresh card, then the question is evaluated and its
// text compared.
struct PropertyCase {
  const char* effects;  // Lua that sees the card as c
  const char* question;
  // Several results are joined by single spaces, in the order the question lists them.
  const char* answer;
};

// Runs tables of rows against one card, so that each rule can be stated as a line of Lua and the
// values expected from it.
class Properties : public DuelTest {
 protected:
  // Mine puts an effect on the card; Area applies one to it from the field.
  void Check(const TestCard& card, std::initializer_list<PropertyCase> cases, uint32_t location = ZONE_MONSTER) {
    // The card is defined once and the Lua helpers are global, so every row can use them. The
    // second word of the property list holds the late flags, 0 when none is given.
    Define(card);
    RunLua(R"(function Mine(code, value) return Add(c, {code = code, value = value}) end
              function Area(code, value, late)
                return Add(0, {code = code, value = value, target_range = {0xff, 0}, property = {0, late or 0}})
              end)");
    for (const auto& [effects, question, answer] : cases) {
      // The field is reloaded for each row, so the effects of one row do not add to the next. The
      // new card is kept in the global c, which the helpers and the question both read.
      RunLua("Debug.ReloadFieldBegin(0)  c = Debug.AddCard(" + std::to_string(card) + ", 0, 0, " +
             std::to_string(location) + ", 0, FACE_UP_ATTACK)\n" + effects);
      // The row's Lua is printed on a failure, as all rows share this one line.
      EXPECT_EQ(Eval(question), answer) << effects;
    }
  }
};

// The stage decides before the order of registration does. A set value of 2000 takes a later
// stage's 500 and gives 2500, or 1500 when updates are reversed. A value set from the field drops
// the card's own +500 but keeps the field's +300: 3300. A final value of 50 drops the field's
// +300, yet the card's own newer +1 still counts: 51. The late +400 comes after 1000 - 5000 has
// been raised to 0, hence 400.
TEST_F(Properties, AttackAndDefenceApplyTheirEffectsInStages) {
  const char* both = "c:GetAttack(), c:GetDefense()";
  // A final attack of 50 is set before the swap and ends up as defence, 600 and 50, unless marked
  // to come after it: 50 and 1000. A value that asks for the attack while it is being worked out
  // gets the interim one: 1000 + 1 = 1001, and adding 1001 gives 2002. Two updates of 0x7fffffff
  // stop at the largest 32-bit signed number and do not wrap to a negative one.
  Check(
      Monster(101, 1000, 600),
      {
          {"Area(EFC_UPDATE_ATTACK, 500) Mine(EFC_SET_ATTACK, 2000)", both, "2500 600"},
          {"Mine(EFC_SET_ATTACK, 2000) Area(EFC_UPDATE_ATTACK, 500) Mine(EFC_REVERSE_UPDATES, 1)", both, "1500 600"},
          {"Mine(EFC_UPDATE_ATTACK, 500) Area(EFC_UPDATE_ATTACK, 300) Area(EFC_SET_ATTACK, 3000)", both, "3300 600"},
          {"Area(EFC_UPDATE_ATTACK, 300) Mine(EFC_SET_FINAL_ATTACK, 50) Mine(EFC_UPDATE_ATTACK, 1)", both, "51 600"},
          {"Area(EFC_SET_FINAL_DEFENSE, 50) Mine(EFC_UPDATE_DEFENSE, 300)", both, "1000 50"},
          {"Area(EFC_UPDATE_ATTACK, 400, EFP2_LATE_UPDATE) Mine(EFC_UPDATE_ATTACK, -5000)", both, "400 600"},
          {"Mine(EFC_SWAP_ATTACK_DEFENSE, 1) Area(EFC_SET_FINAL_ATTACK, 50)", both, "600 50"},
          {"Mine(EFC_SWAP_ATTACK_DEFENSE, 1) Area(EFC_SET_FINAL_ATTACK, 50, EFP2_AFTER_SWAP)", both, "50 1000"},
          {"Area(EFC_SET_FINAL_ATTACK, 1, EFP2_LAST_OF_ALL) Area(EFC_SET_FINAL_ATTACK, 2, EFP2_AFTER_SWAP)", both,
           "1 600"},
          {"Area(EFC_SWAP_BASE_ATTACK_DEFENSE, 1) Mine(EFC_SET_BASE_ATTACK, 70) Mine(EFC_UPDATE_ATTACK, 1)",
           "c:GetBaseAttack(), c:GetBaseDefense(), c:GetAttack()", "600 70 601"},
          {"Mine(EFC_UPDATE_ATTACK, 1) Mine(EFC_UPDATE_ATTACK, function() return c:GetAttack() end)", both, "2002 600"},
          {"Mine(EFC_UPDATE_ATTACK, 0x7fffffff) Mine(EFC_UPDATE_ATTACK, 0x7fffffff)", both, "2147483647 600"},
          {"for i = 1, 65 do Area(EFC_UPDATE_ATTACK, 1) end", both, "1065 600"},
      });
  // In the hand the card's own update does not apply, so the attack stays 1000.
  Check(Monster(102, 1000, 600), {{"Mine(EFC_UPDATE_ATTACK, 500)", both, "1000 600"}}, ZONE_HAND);
  // With link markers the card has no defence: it reads 0 in spite of the 600 given, and the swap
  // changes nothing.
  Check(Monster(103, 1000, 600).Markers(MARKER_TOP), {{"Mine(EFC_SWAP_ATTACK_DEFENSE, 1)", both, "1000 0"}});
}

// A changed level discards the updates before it: +3, then 2, then +1 gives 3. The floor of 1 is
// for the final answer only. In the third row 4 - 5 = -1 is seen by the next value, which adds -1
// + 8 = 7 and reaches 6; an interim floor would give 10.
TEST_F(Properties, LevelsRanksAndScalesHaveFloors) {
  const char* both = "c:GetLevel(), c:GetRank()";
  Check(Monster(101),
        {
            {"Mine(EFC_UPDATE_LEVEL, 3) Mine(EFC_CHANGE_LEVEL, 2) Mine(EFC_UPDATE_LEVEL, 1)", both, "3 0"},
            {"Mine(EFC_UPDATE_LEVEL, -5)", both, "1 0"},
            // An interim level of -1 is a level like any other.
            {"Mine(EFC_UPDATE_LEVEL, -5) Area(EFC_UPDATE_LEVEL, function() return c:GetLevel() + 8 end)", both, "6 0"},
        });
  // Ranks follow the same path, 4 - 5 = -1 and then +7, while the level of such a monster reads 0.
  Check(Monster(102).Type(CTYPE_XYZ),
        {{"Mine(EFC_UPDATE_RANK, -5) Area(EFC_UPDATE_RANK, function() return c:GetRank() + 8 end)", both, "0 6"}});
  const char* scales = "c:GetLeftScale(), c:GetRightScale()";
  const char* lowered =
      "Mine(EFC_UPDATE_LEFT_SCALE, -10) Mine(EFC_UPDATE_RIGHT_SCALE, 1) Mine(EFC_CHANGE_RIGHT_SCALE, 7)";
  // The left scale, 4 - 10, stops at 0. On the right the change to 7 overrides the +1 registered
  // before it. In this zone the monster counts as a pendulum spell and nothing else.
  Check(Monster(103).Scale(4), {{lowered, scales, "0 7"}, {"", "c:GetType() == CTYPE_SPELL | CTYPE_PENDULUM", "true"}},
        ZONE_PENDULUM);
  // The same effects leave both scales at 4 when the card stands in a monster zone.
  Check(Monster(103).Scale(4), {{lowered, scales, "4 4"}});
}

TEST_F(Properties, CodesTypesAndSetsFollowTheNewestEffect) {
  // 102 must be known beforehand, since a card that takes its code also takes its set, 0x55, from
  // its definition.
  Define(Monster(102).InSet(0x55));
  // Added sets match by their low 12 bits, with the top digit as a mask: 0x3234 covers 0x1234,
  // since 3 contains 1, but not 0x4234. The changed race 8 stands although the added 2 is newer,
  // and of two synchro levels the first one answers. The value 0x51003 holds two levels, 3 in its
  // low half and 5 in its high half, and they replace the card's own 4.
  Check(Monster(101).InSet(0x1044),
        {
            {"Mine(EFC_CHANGE_CODE, 7) Mine(EFC_CHANGE_CODE, 102)", "c:GetCode(), c:IsSetCard(0x55), c:IsSetCard(0x44)",
             "102 true false"},
            {"Mine(EFC_ADD_CODE, 102)", "c:IsSetCard(0x55), c:IsSetCard(0x44), c:GetCode()", "true true 101 102"},
            {"Mine(EFC_ADD_SET_CODE, 0x3234)", "c:IsSetCard(0x1234), c:IsSetCard(0x4234)", "true false"},
            {"Mine(EFC_EXTRA_FUSION_CODE, 102)", "c:IsFusionSetCard(0x55), c:IsLinkSetCard(0x55)", "true false"},
            {"Mine(EFC_ADD_TYPE, 0x1000) Mine(EFC_CHANGE_TYPE, 0x21) Mine(EFC_REMOVE_TYPE, 0x20)", "c:GetType()", "1"},
            {"Mine(EFC_CHANGE_RACE, 8) Mine(EFC_ADD_RACE, 2) Mine(EFC_ADD_ATTRIBUTE, 4)",
             "c:GetRace(), c:GetAttribute()", "8 5"},
            {"Mine(EFC_SYNCHRO_LEVEL, 2) Mine(EFC_SYNCHRO_LEVEL, 3)", "c:GetSynchroLevel(c)", "2"},
            {"Mine(EFC_XYZ_LEVEL, 0x51003)", "c:IsXyzLevel(c, 3), c:IsXyzLevel(c, 5), c:IsXyzLevel(c, 4)",
             "true true false"},
        });
  // This code answers with a second one even though no effect is on the card.
  Check(Monster(78734254), {{"", "c:GetCode()", "78734254 17955766"}});
}

// A value whose call raises an error is read as though its effect did not apply, never as one that names a type, an
// attribute, a race, a level, a code or an attack of 0.
TEST_F(Properties, AValueThatErrsIsReadAsThoughItsEffectDidNotApply) {
  RunLua("function Errs() error('no answer') end");
  const char* unchanged =
      "c:GetType() == c:GetOriginalType(), c:GetAttribute() == c:GetOriginalAttribute(), "
      "c:GetRace() == c:GetOriginalRace()";
  // Where a working effect stands beside one that errs, the working one decides: level 7, code
  // 102, synchro level 3. The fusion codes number two, the card's own and 102, so the failed value
  // leaves no code of 0 behind.
  Check(
      Monster(101, 1000, 600),
      {
          {"Mine(EFC_CHANGE_TYPE, Errs) Mine(EFC_CHANGE_ATTRIBUTE, Errs) Mine(EFC_CHANGE_RACE, Errs)", unchanged,
           "true true true"},
          {"Mine(EFC_CHANGE_FUSION_ATTRIBUTE, Errs)", "c:GetFusionAttribute(0) == c:GetOriginalAttribute()", "true"},
          {"Mine(EFC_CHANGE_LEVEL, 7) Area(EFC_CHANGE_LEVEL, Errs)", "c:GetLevel()", "7"},
          {"Mine(EFC_CHANGE_CODE, 102) Mine(EFC_CHANGE_CODE, Errs)", "c:GetCode()", "102"},
          {"Mine(EFC_SET_ATTACK, Errs) Area(EFC_SET_FINAL_DEFENSE, Errs)", "c:GetAttack(), c:GetDefense()", "1000 600"},
          {"Mine(EFC_SYNCHRO_LEVEL, Errs) Mine(EFC_SYNCHRO_LEVEL, 3)", "c:GetSynchroLevel(c)", "3"},
          {"Mine(EFC_XYZ_LEVEL, Errs)", "c:IsXyzLevel(c, 4)", "true"},
          {"Mine(EFC_EXTRA_FUSION_CODE, Errs) Mine(EFC_EXTRA_FUSION_CODE, 102)",
           "select('#', c:GetFusionCode()), c:IsFusionCode(0), c:IsFusionCode(102)", "2 false true"},
          {"Add(0, {code = EFC_CHANGE_GRAVE_ATTRIBUTE, property = EFP_TARGETS_PLAYERS, target_range = {1, 0}, "
           "value = Errs})",
           "c:GetAttributeInGrave(0) == c:GetOriginalAttribute()", "true"},
      });
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(HasSubstr("no answer"))));
}

// The same value, asked by the host's questions and read in the duel three times each, is named once in the duel and
// once in each question: what the questions log leaves the duel's log as it is in a replay, which never asks them.
TEST_F(Properties, AValueThatErrsIsNamedOnceInTheDuelAndOnceInTheQuestions) {
  Field(0, Monster(101, 1000, 600).With("Add(c, {code = EFC_SET_ATTACK, value = function() error('no answer') end})"));
  Start();
  for (int read = 0; read < 3; ++read) {
    // This is the host's question and the line after it is the read in the duel. Three rounds
    // therefore log 3 errors for the questions and 1 for the duel, four in all.
    CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    EXPECT_EQ(Eval("Find(101):GetAttack()"), "1000");
  }
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("no answer"), HasSubstr("no answer"), HasSubstr("no answer"),
                                              HasSubstr("no answer")));
}

// A value made anew for each read, by `load`, is another function each time: the log names its error, folding the
// repeats, and remembers no more than a bound of the functions that erred, however many the duel makes.
TEST_F(Properties, ValuesThatErrAndAreMadeAnewAtEachReadAreRememberedUpToABound) {
  // The effect is kept in the global E, so that the loop can give it a new value each round.
  Field(0, Monster(101, 1000, 600).With("E = Add(c, {code = EFC_SET_ATTACK, value = 1000})"));
  Start();
  // Reading the attack after every change makes each of the 2000 functions run and fail, well past
  // the bound of 1024 checked below.
  Resolve("for i = 1, 2000 do E:SetValue(load(\"error('no answer')\"))  Find(101):GetAttack() end");
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(HasSubstr("no answer"))));
  EXPECT_LE(duel()->script_host.functions_named_for_errors(), 1024U);
}

// While awake is unset the level 7 does not apply and the level is 2. Once the condition holds, 7
// wins although it was registered first, so the moment an effect starts to apply counts, not the
// moment it was added.
TEST_F(Properties, AnEffectWhoseConditionTurnsTrueIsTheNewest) {
  Check(Monster(101), {{R"(Mine(EFC_CHANGE_LEVEL, 7):SetCondition(function() return awake end)
                           Mine(EFC_CHANGE_LEVEL, 2)
                           before = c:GetLevel()
                           awake = true)",
                        "before, c:GetLevel()", "2 7"}});
}

// Each condition ends the effect registered right after its own, in the middle of the gathering,
// once among the card's own effects and once among the field's. The ended ones must not count:
// 1000 + 1 + 300 = 1301, without the 20 and the 4000. Both names are globals, read only when the
// condition runs, so they may be assigned after it is set.
TEST_F(Properties, AScriptMayEndEffectsWhileTheyAreGathered) {
  Check(Monster(101), {{R"(Mine(EFC_UPDATE_ATTACK, 1):SetCondition(function() own:Reset()  return true end)
                           own = Mine(EFC_UPDATE_ATTACK, 20)
                           Area(EFC_UPDATE_ATTACK, 300):SetCondition(function() area:Reset()  return true end)
                           area = Area(EFC_UPDATE_ATTACK, 4000))",
                        "c:GetAttack()", "1301"}});
}

// The assumed 9 is visible inside the script that made it; the next call reads the real level, 4,
// again.
TEST_F(Properties, AnAssumptionLastsUntilTheCallEnds) {
  Field(0, Monster(101));
  Resolve("Find(101):AssumeProperty(APROP_LEVEL, 9)  Note(Find(101):GetLevel())");
  EXPECT_THAT(debug_texts, ElementsAre("9"));
  EXPECT_EQ(Eval("Find(101):GetLevel()"), "4");
}

using Geometry = DuelTest;

TEST_F(Geometry, MarkersPointAtNeighbouringZones) {
  // Eight directions: the bit in the middle, 0x10, is left out, since it would point at the card
  // itself.
  constexpr uint32_t kAllMarkers = 0x1ef;
  // One word for each slot, the player's own zones in the low 16 bits and the opponent's in the
  // high ones. Slot 0 gives 0x400022: its own slots 1 and 5, and bit 22, the opponent's slot 6,
  // which is the same extra zone as slot 5 seen from the other side. The list must have as many
  // entries as there are monster slots.
  constexpr uint32_t kZonesBySlot[] = {0x400022, 0x400025, 0x60006a, 0x200054, 0x200048, 0x1c0007, 0x7001c};
  for (int slot = 0; slot < MONSTER_SLOT_COUNT; ++slot) {
    Field(0, Monster(100 + slot).Markers(kAllMarkers), FACE_UP_ATTACK, slot);
    EXPECT_EQ(Eval("Find(" + std::to_string(100 + slot) + "):GetLinkedZone()"), std::to_string(kZonesBySlot[slot]));
  }
}

// From slot 5, bottom right is slot 2 and top is the opponent's slot 3. 102 points back from slot
// 2, so the mutual zone is bit 2, written 4. 103 is only pointed at, which is enough for a link
// state, and 104 is not pointed at.
TEST_F(Geometry, MutualLinksJoinTheExtraZones) {
  Field(0, Monster(101).Markers(MARKER_BOTTOM_RIGHT | MARKER_TOP), FACE_UP_ATTACK, 5);
  Field(0, Monster(102).Markers(MARKER_TOP_LEFT | MARKER_TOP_RIGHT), FACE_UP_ATTACK, 2);
  Field(1, Monster(103), FACE_UP_ATTACK, 3);
  Field(1, Monster(104), FACE_UP_ATTACK, 2);
  EXPECT_EQ(Eval("Find(101):GetLinkedGroupCount(), Find(101):GetMutualLinkedZone()"), "2 4");
  EXPECT_EQ(Eval("Find(103):IsLinkState(), Find(104):IsLinkState(), Find(101):IsExtraLinkState()"), "true false false");
  // The opponent's slot 5 is the other extra zone, and from there top right is slot 2 of player 0.
  // 102 already points at it, so 101, 102 and 105 now form one chain between both extra zones.
  Field(1, Monster(105).Markers(MARKER_TOP_RIGHT), FACE_UP_ATTACK, 5);
  EXPECT_EQ(Eval("Find(101):IsExtraLinkState(), Find(105):IsExtraLinkState()"), "true true");
}

// Slots are mirrored, so slot 1 faces the opponent's slot 3.
TEST_F(Geometry, AColumnRunsThroughBothSides) {
  Backrow(0, Spell(101), FACE_DOWN, 1);
  Field(0, Monster(102), FACE_UP_ATTACK, 1);
  Field(1, Monster(103), FACE_UP_ATTACK, 3);
  Backrow(1, Spell(104), FACE_DOWN, 3);
  // The bits are 1 and 5 for the player and 19, 22 and 27 for the opponent. Bits 5 and 22 are one
  // extra zone seen from two sides, and the spell's own zone, bit 9, is not included.
  EXPECT_EQ(Eval("Find(101):GetColumnZone(ZONE_ONFIELD)"), std::to_string(0x8480022));
  EXPECT_EQ(Eval("Find(101):GetColumnGroupCount(), Find(101):IsAllColumn()"), "3 false");
  // The column lacked only its extra zone. The opponent's slot 6 is that zone, and filling it
  // completes the column for every card in it.
  Field(1, Monster(105), FACE_UP_ATTACK, 6);
  EXPECT_EQ(Eval("Find(101):IsAllColumn(), Find(105):IsAllColumn()"), "true true");
}

}  // namespace
}  // namespace vantor
