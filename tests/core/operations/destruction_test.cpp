// Destroying and releasing cards, and all that can save them.
#include "core/field/field.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Destruction = DuelTest;

// A replacement that says when it is offered and when it runs.
std::string Replacement(const std::string& name, const std::string& code, const std::string& accepts) {
  // A call with check 0 only asks whether the replacement could apply, so it returns true without
  // a note. The note and the answer come with the later call, where accepts, a piece of Lua, is
  // put in as the return value. The operation merely notes that it ran and moves nothing.
  return "Add(c, {type = EFT_OWN_CARD | EFT_CONTINUOUS, code = " + code +
         ", target = function(e, tp, eg, ep, ev, re, " + "r, rp, check) if check == 0 then return true end Note('" +
         name + " offered') return " + accepts + " end, operation = function() Note('" + name + " runs') end})";
}

TEST_F(Destruction, CountsOnlyTheCardsThatNothingProtects) {
  Field(1, Monster(101));
  Field(1, Monster(102).With("Add(c, {code = EFC_INDESTRUCTIBLE, value = 1})"));
  Field(1, Monster(103).With("Add(c, {code = EFC_IMMUNE, value = function() return true end})"));
  Put(1, Monster(104), ZONE_GRAVE);
  Resolve("Note(Duel.Destroy(All(101, 102, 103, 104), WHY_EFFECT))");
  EXPECT_THAT(debug_texts, ElementsAre("1"));
  // The card lands at place 1 of the graveyard because 104 already lies at 0. 104 itself makes no
  // move and adds nothing to the count.
  EXPECT_THAT(TakeEvents({DMSG_MOVE}), ElementsAre("MOVE 101 1:monster:0:1 1:grave:1:5 0x41"));
  // A card that was spared must not keep the reason of the failed destruction.
  EXPECT_EQ(Eval("Find(102):GetReason()"), "0");

  // The rules are not an effect, so immunity does not help against them.
  Resolve("Duel.Destroy(All(102, 103), WHY_RULE)");
  // 103 is gone, while 102 stays because its protection holds against the rules as well.
  EXPECT_THAT(Monsters(1), ElementsAre(102));
}

TEST_F(Destruction, LimitedProtectionsAreUsedUpTogetherAndReturnNextTurn) {
  const std::string once = "Add(c, {code = EFC_INDESTRUCTIBLE_COUNT, value = 1})";
  // Both protections are spent by the first destruction that either could stop. Were they used one
  // at a time, the third attempt below would still give 0 instead of 1.
  Field(0, Monster(101).With(once).With(once));
  const std::string destroy = "Note(Duel.Destroy(Find(101), WHY_EFFECT))";
  Resolve(destroy);
  // The turn change refills the protections, so the second attempt fails like the first; the third
  // comes in the same turn and finds them spent.
  EndTurn();
  Resolve(destroy);
  Resolve(destroy);
  EXPECT_THAT(debug_texts, ElementsAre("0", "0", "1"));
}

TEST_F(Destruction, ASubstituteGoesInItsPlaceAndIsNotCounted) {
  Field(0, Monster(101));
  Backrow(0,
          Spell(102)
              .Type(CTYPE_CONTINUOUS)
              .With("Add(c, {type = EFT_AREA, code = EFC_DESTROY_SUBSTITUTE, range = "
                    "ZONE_SPELL, target_range = {ZONE_MONSTER, 0}, value = 1})"),
          FACE_UP);
  Resolve("Note(Duel.Destroy(Find(101), WHY_EFFECT))");
  EXPECT_THAT(debug_texts, ElementsAre("0"));
  // The substitute keeps the reason 0x41 of the destruction it takes over and carries one more bit
  // on top of it.
  EXPECT_THAT(TakeEvents({DMSG_MOVE}), ElementsAre("MOVE 102 0:spell:0:5 0:grave:0:5 0x1000041"));
}

TEST_F(Destruction, OnlyTheFirstReplacementThatIsAcceptedRuns) {
  Field(0, Monster(101)
               .With(Replacement("first", "EFC_DESTROY_REPLACE", "false"))
               .With(Replacement("second", "EFC_DESTROY_REPLACE", "true"))
               .With(Replacement("third", "EFC_DESTROY_REPLACE", "true")));
  Resolve("Note(Duel.Destroy(Find(101), WHY_EFFECT))");
  // The offers go in the order the effects were added and stop at the first acceptance, so the
  // third is never asked. The count is 0 because 101 stayed.
  EXPECT_THAT(debug_texts, ElementsAre("first offered", "second offered", "second runs", "0"));
  EXPECT_THAT(Monsters(0), ElementsAre(101));
}

// The value function picks 101 alone out of the two, so 102 is still destroyed and the count is 1.
// The replacement runs before the remaining cards move, which is why 103 leaves first.
TEST_F(Destruction, AFieldReplacementSavesTheCardsItNamesAtTheCostOfItsOwn) {
  Field(1, Monster(101));
  Field(1, Monster(102));
  Field(1, Monster(103).With(R"(Add(c, {
    type = EFT_AREA | EFT_CONTINUOUS, code = EFC_DESTROY_REPLACE, range = ZONE_MONSTER,
    target = function(e, tp, eg, ep, ev, re, r, rp, check) return check == 0 or Duel.SelectEffectYesNo(tp, c) end,
    value = function(e, card) return card:IsCode(101) end,
    operation = function() Duel.Remove(c, FACE_UP, WHY_EFFECT) end}))"));
  Start();
  // Drops the events of the setup, as the check below compares the complete list.
  TakeEvents();
  Resolve("Note(Duel.Destroy(All(101, 102), WHY_EFFECT))");
  EXPECT_EQ(Asked().player, 1);
  Yes();
  EXPECT_THAT(TakeEvents(),
              ElementsAre(HasSubstr("CHAIN_ADDING"), "CHAIN_ADDED 1", "CHAIN_RESOLVING 1",
                          "MOVE 103 1:monster:2:1 1:removed:0:5 0x40", "MOVE 102 1:monster:1:1 1:grave:0:5 0x41",
                          "CHAIN_RESOLVED 1", "CHAIN_FINISHED"));
  EXPECT_THAT(debug_texts, ElementsAre("1"));
}

TEST_F(Destruction, ANestedReplacementKeepsItsOwnTarget) {
  // The text in next runs before the note, so a nested destruction is over by the time the outer
  // replacement reads its target parameter. The parameter is set only when check is not 0, that
  // is, when the replacement is really offered.
  const auto passes_on_to = [](const std::string& next) {
    return R"(Add(c, {type = EFT_OWN_CARD | EFT_CONTINUOUS, code = EFC_DESTROY_REPLACE,
      target = function(e, tp, eg, ep, ev, re, r, rp, check)
        if check ~= 0 then Duel.SetTargetParam(c:GetCode()) end
        return true
      end,
      operation = function() )" +
           next + " Note(Duel.GetChainInfo(0, CHINFO_TARGET_PARAM)) end})";
  };
  Field(0, Monster(101).With(passes_on_to("Duel.Destroy(Find(102), WHY_EFFECT)")));
  Field(0, Monster(102).With(passes_on_to("")));
  Resolve("Duel.Destroy(Find(101), WHY_EFFECT)");
  // The inner replacement sets 102 and notes it first. The outer one then has to read its own 101
  // again; a parameter shared by both would give 102 twice.
  EXPECT_THAT(debug_texts, ElementsAre("102", "101"));
}

TEST_F(Destruction, ACardThatDestroysItselfCannotBeSaved) {
  Field(0, Monster(101).With(Replacement("rescue", "EFC_DESTROY_REPLACE", "true")));
  Resolve("Add(Find(101), {code = EFC_SELF_DESTROY})");
  // The replacement is offered and runs as usual, yet accepting it does not keep the card on the
  // field.
  EXPECT_THAT(debug_texts, ElementsAre("rescue offered", "rescue runs"));
  EXPECT_THAT(Graveyard(0), ElementsAre(101));
}

TEST_F(Destruction, OfTwoUniqueCopiesTheOneThatWasThereStays) {
  const TestCard unique = Monster(101).With("c:SetUniqueOnField(1, 0, 101)");
  Field(0, unique);
  // A face-down copy does not count towards the limit, so both can lie there until the position
  // change turns this one up. It then goes from place 1, while the copy at place 0 stays.
  Field(0, unique, FACE_DOWN_DEFENSE);
  Resolve("Duel.ChangePosition(All(101), FACE_UP_ATTACK)");
  EXPECT_THAT(TakeEvents({DMSG_MOVE}), ElementsAre("MOVE 101 0:monster:1:1 0:grave:0:5 0x401"));
}

// Between the forms of the replacement unit lie steps of none of them: a unit that comes to one ends there.
class ReplacementUnitStep : public DuelTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(ReplacementUnitStep, OutsideEveryFormFinishesTheUnit) {
  Start();
  DuelField& field = *duel()->field;
  // Puts the unit straight at the step under test, without the steps that would normally lead
  // there.
  field.AddUnit(PROC_REPLACE_OPERATION).StartAt(GetParam());
  EXPECT_EQ(field.ProcessUnits() & RUN_NEEDS_REPLY, 0u);
  // The idle command is in front again, so the added unit has left the queue; ending the turn then
  // shows that the duel still runs on.
  EXPECT_EQ(field.flow.units.front().type, PROC_SELECT_IDLE_COMMAND);
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
}

// The last value is the largest a uint16_t can hold.
INSTANTIATE_TEST_SUITE_P(, ReplacementUnitStep, ::testing::Values(4, 9, 14, 17, 0xffff));

TEST_F(Destruction, ReleasingOffersItsReplacementUnlessTheRulesRelease) {
  Field(0, Monster(101).With(Replacement("rescue", "EFC_RELEASE_REPLACE", "true")));
  Resolve("Note(Duel.Release(Find(101), WHY_COST)) Note(Duel.Release(Find(101), WHY_RULE))");
  // One pair of notes for two releases: the cost is replaced and gives 0, which leaves 101 on the
  // field for the second call, where the rules release it unasked and give 1.
  EXPECT_THAT(debug_texts, ElementsAre("rescue offered", "rescue runs", "0", "1"));
  EXPECT_THAT(TakeEvents({DMSG_MOVE}), ElementsAre("MOVE 101 0:monster:0:1 0:grave:0:5 0x402"));
}

}  // namespace
}  // namespace vantor
