// Coins, dice and the hand game.
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Chance = DuelTest;

TEST_F(Chance, TossingUntilTailsEndsOnTheFirstTails) {
  // Twenty runs, since a single one could end on its first coin; each run's coins are joined into
  // one text such as "110".
  Resolve("for _ = 1, 20 do Note(table.concat({Duel.TossCoin(tp, -1)})) end");
  // The regex has to match the whole text, so a coin after the first 0 fails it; the next check
  // demands a run that went past its first coin.
  EXPECT_THAT(debug_texts, ::testing::Each(::testing::MatchesRegex("1*0")));
  EXPECT_THAT(debug_texts, Contains(HasSubstr("1")));
}

TEST_F(Chance, AnEffectMayChangeTheDiceBeforeTheyCount) {
  RunLua(R"(Add(0, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_DICE_RESULTS_MADE,
                    operation = function() Duel.SetDiceResult(6, 5, 4) end}))");
  Resolve("Note(Duel.TossDice(tp, 2, 1))");
  // Two dice for tp and one for the opponent share one list: 6 and 5, then 4.
  EXPECT_THAT(debug_texts, ElementsAre("6 5 4"));
  EXPECT_THAT(TakeEvents({DMSG_DICE_RESULT}), ElementsAre(HasSubstr("DICE_RESULT 0"), HasSubstr("DICE_RESULT 1")));
}

TEST_F(Chance, ADecidingEffectTakesTheTossOver) {
  RunLua(R"(Add(0, {type = EFT_AREA | EFT_CONTINUOUS, code = EFC_COIN_DECIDER,
                    operation = function(e, tp, eg, ep, count) Note('decides', count) end}))");
  Resolve("Duel.TossCoin(tp, 3)");
  EXPECT_THAT(debug_texts, ElementsAre("decides 3"));
  EXPECT_THAT(TakeEvents({DMSG_COIN_RESULT}), IsEmpty());
}

TEST_F(Chance, TheHandGameRepeatsATieAndAsksAgainForWhatIsNoHand) {
  Resolve("Note(Duel.RockPaperScissors())");
  // 2 against 2 ties, so both are asked anew. 0 and 4 are refused and the same player is asked
  // again, leaving 3 against 1, which player 1 wins.
  for (const auto& [player, hand] : {std::pair{0, 2}, {1, 2}, {0, 0}, {0, 3}, {1, 4}, {1, 1}}) {
    ASSERT_EQ(Asked().player, player);
    Answer(DMSG_HAND_GAME_PROMPT, IntReply(hand));
  }
  EXPECT_THAT(debug_texts, ElementsAre("1"));
}

}  // namespace
}  // namespace vantor
