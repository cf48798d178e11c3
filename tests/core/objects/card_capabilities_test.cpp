// The questions that are asked of a card before it is summoned, used as a cost or used as material.
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using CardCapabilities = DuelTest;

// Each row asks, in order, for the graveyard, the hand, the extra deck, removal and face-down
// removal. 101 is redirected to the removed zone, so only face-up removal holds; 102 has a scale
// and may go to the extra deck but not to the graveyard; the token 104 can only be removed face
// up.
TEST_F(CardCapabilities, ACostMustReallyArriveWhereItSays) {
  Field(0, Monster(101).With("Add(c, {code = EFC_LEAVE_FIELD_REDIRECT, value = ZONE_REMOVED})"));
  Field(0, Monster(102).Scale(1));
  Field(0, Monster(103).Type(CTYPE_XYZ));
  Field(0, Monster(104).Type(CTYPE_TOKEN));
  Resolve(R"(
    for code = 101, 104 do
      local c = Find(code)
      Note(c:IsAbleToGraveAsCost(), c:IsAbleToHandAsCost(), c:IsAbleToExtraAsCost(), c:IsAbleToRemoveAsCost(),
           c:IsAbleToRemoveAsCost(FACE_DOWN))
    end)");
  EXPECT_THAT(debug_texts, ElementsAre("false false false true false", "false true false true true",
                                       "true false true true true", "false false false true false"));
}

// The three answers are for no flag, the first flag and the second. In the graveyard only the
// second flag frees 101, in the hand either one frees 102, and 103 in the extra deck needs
// neither.
TEST_F(CardCapabilities, AMonsterThatNeedsAProperSummonIsHeldBackByWhereItIs) {
  const std::string limited = "c:EnableReviveLimit()";
  Put(0, Monster(101).With(limited), ZONE_GRAVE);
  Hand(0, Monster(102).With(limited));
  Extra(0, Monster(103).Type(CTYPE_FUSION).With(limited));
  Resolve(R"(
    for code = 101, 103 do
      local function Can(...) return Find(code):IsCanBeSpecialSummoned(e, 0, tp, ...) end
      Note(Can(false, false), Can(true, false), Can(false, true))
    end)");
  EXPECT_THAT(debug_texts, ElementsAre("false false true", "false true true", "true true true"));
}

// The recipe notes the size of the pool it is handed. The two limits reject 101 and 102, so it
// sees 1 card; the extra argument true skips the limits and it sees all 3. 101 has no recipe, so
// its check answers false and notes no size.
TEST_F(CardCapabilities, AFusionRecipeSeesOnlyTheMaterialsThatEveryLimitAccepts) {
  for (const uint32_t code : {101, 102, 103}) Field(0, Monster(code));
  Extra(0, Monster(104).Type(CTYPE_FUSION).With(R"(
    Add(c, {code = EFC_FUSION_MATERIAL, condition = function(e, pool) if pool then Note(#pool) end return true end})
    for code = 101, 102 do
      Add(c, {code = EFC_FUSION_MATERIAL_LIMIT, value = function(e, material) return not material:IsCode(code) end})
    end)"));
  Resolve(R"(local pool = All(101, 102, 103)
             Find(104):CheckFusionMaterial(pool, nil, PLAYER_NONE)
             Find(104):CheckFusionMaterial(pool, nil, PLAYER_NONE, true)
             Note(Find(101):CheckFusionMaterial(pool)))");
  EXPECT_THAT(debug_texts, ElementsAre("1", "3", "false"));
}

}  // namespace
}  // namespace vantor
