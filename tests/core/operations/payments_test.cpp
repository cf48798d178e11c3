// Life points, counters and overlay materials: losing them, paying with them, and effects that step in.
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

// The value is pasted into the Lua text as it stands, so it may be a number or a whole function.
// The target range {1, 0} takes in player 0 alone, and the closing newline lets several of these
// be joined into one script.
std::string PlayerEffect(const std::string& code, const std::string& value) {
  return "Add(0, {code = " + code + ", property = EFP_TARGETS_PLAYERS, target_range = {1, 0}, value = " + value +
         "})\n";
}

struct LifeCase {
  const char* name;
  std::string effects;
  const char* call;
  // An empty list means that no life message at all may appear, as for a damage of -300, which
  // counts as none.
  Texts messages;
  const char* result;
};

class LifePointChange : public DuelTest, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(LifePointChange, GivesItsMessagesAndResult) {
  RunLua(GetParam().effects);
  Resolve(std::string("Note(") + GetParam().call + ")");
  EXPECT_EQ(TakeEvents({DMSG_DAMAGE, DMSG_RECOVER}), GetParam().messages);
  EXPECT_THAT(debug_texts, ElementsAre(GetParam().result));
}

constexpr char kDamage[] = "Duel.Damage(0, 500, WHY_EFFECT)";

// ChangedInOrder registers the LAST change first, yet 500 is doubled to 1000 before 1 is added;
// the other order would give 1002. Damage that was reversed or reflected returns 0, even where a
// second reversal makes it damage again. The recovery message tells what was really gained,
// 2147483647 - 8000 = 2147475647, while the call returns the amount asked for.
INSTANTIATE_TEST_SUITE_P(
    , LifePointChange,
    ::testing::Values(LifeCase{"Plain", "", kDamage, {"DAMAGE 0 500"}, "500"},
                      LifeCase{"Reversed", PlayerEffect("EFC_REVERSE_DAMAGE", "1"), kDamage, {"RECOVER 0 500"}, "0"},
                      LifeCase{"ReversedTwiceAtMost",
                               PlayerEffect("EFC_REVERSE_DAMAGE", "1") + PlayerEffect("EFC_REVERSE_RECOVER", "1"),
                               kDamage,
                               {"DAMAGE 0 500"},
                               "0"},
                      LifeCase{"Reflected", PlayerEffect("EFC_REFLECT_DAMAGE", "1"), kDamage, {"DAMAGE 1 500"}, "0"},
                      LifeCase{"ChangedInOrder",
                               PlayerEffect("EFC_CHANGE_DAMAGE_LAST", "function(e, re, amount) return amount + 1 end") +
                                   PlayerEffect("EFC_CHANGE_DAMAGE", "function(e, re, amount) return amount * 2 end"),
                               kDamage,
                               {"DAMAGE 0 1001"},
                               "1001"},
                      LifeCase{"ChangedBelowNothing", PlayerEffect("EFC_CHANGE_DAMAGE", "-300"), kDamage, {}, "0"},
                      LifeCase{"RecoveryStopsAtTheLimit",
                               "",
                               "Duel.Recover(0, 2147483647, WHY_EFFECT)",
                               {"RECOVER 0 2147475647"},
                               "2147483647"}),
    [](const auto& info) { return info.param.name; });

using Payment = DuelTest;

TEST_F(Payment, DamageInStepsWaitsForItsCompletion) {
  // The fourth argument holds both changes back, so the first note still reads 8000 for each
  // player; RDComplete then applies them together.
  Resolve(R"(Duel.Damage(0, 500, WHY_EFFECT, true) Duel.Recover(1, 300, WHY_EFFECT, true)
             Note(Duel.GetLP(0), Duel.GetLP(1)) Duel.RDComplete() Note(Duel.GetLP(0), Duel.GetLP(1)))");
  EXPECT_THAT(debug_texts, ElementsAre("8000 8000", "7500 8300"));
}

TEST_F(Payment, AnEffectThatPaysIsAChoiceOnlyWhileThePlayerCanPayToo) {
  Field(0, Monster(101).With(R"(Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EFC_PAY_LP_COST_INSTEAD,
    range = ZONE_MONSTER, operation = function(e, tp, eg, ep, ev) Note('instead of', ev) end}))"));
  // The first payment is affordable, so it asks, and No() pays it from life: 8000 - 7000 = 1000.
  // The second exceeds the 1000 left, so the effect steps in unasked. The third, with its extra
  // true, leaves neither a note nor a change of life.
  Resolve("Duel.PayLPCost(tp, 7000) Duel.PayLPCost(tp, 2000) Duel.PayLPCost(tp, 2000, true)");
  No();
  EXPECT_THAT(debug_texts, ElementsAre("instead of 2000"));
  EXPECT_EQ(LifePoints(0), 1000);
}

TEST_F(Payment, CountersComeOffAsThePlayerSpreadsThemAndNeverMoreThanThereAre) {
  for (const uint32_t code : {101, 102}) Field(0, Monster(code).With("c:EnableCounterPermit(COUNTER_EMBER)"));
  // The four counters present cannot cover 5, so that call returns false and takes none. Removing
  // 0 raises no prompt for the test to answer. The last call takes 1 from 101 and 2 from 102,
  // which leaves 1 and 0.
  Resolve(R"(Find(101):AddCounter(COUNTER_EMBER, 2) Find(102):AddCounter(COUNTER_EMBER, 2)
             Note(Duel.RemoveCounter(tp, 1, 0, COUNTER_EMBER, 5, WHY_COST))
             Duel.RemoveCounter(tp, 1, 0, COUNTER_EMBER, 0, WHY_COST)
             Note(Duel.RemoveCounter(tp, 1, 0, COUNTER_EMBER, 3, WHY_COST)))");
  Answer(DMSG_PROMPT_COUNTERS, CounterReply({1, 2}));
  EXPECT_THAT(debug_texts, ElementsAre("false", "true"));
  EXPECT_EQ(Eval("Find(101):GetCounter(COUNTER_EMBER), Find(102):GetCounter(COUNTER_EMBER)"), "1 0");
}

TEST_F(Payment, AnEffectThatStandsInForMoreMaterialsThanTheMinimumLeavesAnOptionalChoice) {
  Field(0, Monster(101).With(R"(Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EFC_DETACH_INSTEAD,
    range = ZONE_MONSTER, operation = function() return 2 end}))"));
  Hand(0, Monster(102));
  Hand(0, Monster(103));
  Resolve("Duel.Overlay(Find(101), All(102, 103)) Note(Find(101):RemoveOverlayCard(tp, 1, 3, WHY_COST))");
  Yes();
  // The effect answers for 2 of the 1 to 3 materials, so the minimum falls to 0 and the maximum to
  // 3 - 2 = 1. The result counts both parts, 2 + 1 = 3, though 103 is the one card that moves.
  EXPECT_THAT(std::tuple(Asked().min, Asked().max, Asked().may_decline), ::testing::FieldsAre(0, 1, true));
  Choose({103});
  EXPECT_THAT(debug_texts, ElementsAre("3"));
  EXPECT_THAT(Graveyard(0), ElementsAre(103));
}

}  // namespace
}  // namespace vantor
