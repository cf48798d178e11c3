// The dispatcher's contract with the host, its short units, and the questions about the chain.
#include "core/field/field.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Dispatcher = DuelTest;

TEST_F(Dispatcher, ReportsThatNothingIsLeftToRun) { EXPECT_EQ(CoreAdvance(duel()), RUN_DUEL_OVER); }

TEST_F(Dispatcher, ARefusedReplyKeepsThePromptWaiting) {
  Resolve("Note(Duel.SelectYesNo(tp, 1))");
  for (int attempt = 0; attempt < 2; ++attempt) {
    CoreSetReplyInt(duel(), 2);
    EXPECT_EQ(CoreAdvance(duel()), RUN_NEEDS_REPLY | 1);
    EXPECT_THAT(CoreTakeMessages(duel()), ElementsAre(DMSG_REPLY_REJECTED));
  }
  Yes();
  EXPECT_THAT(debug_texts, ElementsAre("true"));
}

TEST_F(Dispatcher, SortsTheDeckTopWithoutShowingIt) {
  for (const uint32_t code : {103, 102, 101}) Deck(1, Monster(code));
  Resolve("Duel.SortDecktop(tp, 1, 3)");
  EXPECT_THAT(Offered(), ElementsAre(101, 102, 103));
  Reply({2, 0, 1});
  EXPECT_THAT(TakeEvents({DMSG_MOVE}), ::testing::AllOf(::testing::SizeIs(3), ::testing::Each(HasSubstr("MOVE 0 "))));
  Resolve("Duel.DiscardDeck(1, 3, WHY_EFFECT)");
  EXPECT_THAT(Graveyard(1), ElementsAre(102, 103, 101));
}

TEST_F(Dispatcher, DiscardsTheChosenCardsAndCountsThem) {
  for (const uint32_t code : {101, 102, 103}) Hand(0, Monster(code));
  Resolve("Note(Duel.DiscardHand(tp, nil, 1, 3, WHY_EFFECT | WHY_DISCARD))");
  Choose({101, 103});
  EXPECT_THAT(Graveyard(0), UnorderedElementsAre(101, 103));
  EXPECT_THAT(debug_texts, ElementsAre("2"));
}

TEST_F(Dispatcher, AnAttackIsNegatedOnlyOnce) {
  Field(0, Monster(101));
  Backrow(1, Trap(102).With(R"(Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_ATTACK_DECLARED,
                                       operation = function() Note(Duel.NegateAttack(), Duel.NegateAttack()) end}))"));
  Attack(101);
  Chain(102);
  EXPECT_THAT(debug_texts, ElementsAre("true false"));
  EXPECT_EQ(LifePoints(1), 8000);
}

using ChainQueries = DuelTest;

TEST_F(ChainQueries, ALinkIsProtectedByItsOwnPropertyOrByTheField) {
  Resolve(R"(Note(Duel.IsChainDisablable(0), Duel.IsChainDisablable(2))
             local shield = Add(0, {code = EFC_CANNOT_NEGATE_EFFECT, value = function(_, link) return link == 1 end})
             Note(Duel.IsChainDisablable(1))
             shield:Reset()
             e:SetProperty(EFP_UNDISABLEABLE)
             Note(Duel.IsChainDisablable(1))
             Add(0, {code = EFC_CANNOT_NEGATE_ACTIVATION, value = 1})
             Note(Duel.NegateActivation(1)))");
  EXPECT_THAT(debug_texts, ElementsAre("true false", "false", "false", "false"));
}

TEST_F(ChainQueries, AContinuousTrapMayUseItsQuickEffectAsItIsActivated) {
  Backrow(0, Trap(101).Type(CTYPE_CONTINUOUS).With(R"(
      Add(c, {type = EFT_CARD_ACTIVATION, code = EVC_FREE_CHAIN})
      Add(c, {type = EFT_QUICK_OPTIONAL, code = EVC_FREE_CHAIN, range = ZONE_SPELL, count_limit = 1,
              operation = function() Note('used') end}))"));
  Activate(101);
  Yes();
  PassAll();
  EXPECT_THAT(debug_texts, ElementsAre("used"));
}

// The comparison is not transitive, so the outcome rests on the sorting method, and recorded duels on the outcome.
TEST_F(ChainQueries, CandidatesThatCompareInARingSortInOneFixedWay) {
  DuelCard* const handlers[] = {duel()->CreateCard(0), duel()->CreateCard(0)};
  ChainLinkVector candidates;
  for (const uint32_t field_id : {2, 3, 1}) {
    DuelEffect* effect = duel()->CreateEffect();
    effect->handler = handlers[field_id % 2];
    effect->field_id = field_id;
    effect->description = 10 - field_id;
    candidates.push_back({.effect = effect});
  }
  const auto sorted_ids = [](ChainLinkVector links) {
    SortChainCandidates(links);
    return std::vector{links[0].effect->field_id, links[1].effect->field_id, links[2].effect->field_id};
  };
  EXPECT_THAT(sorted_ids(candidates), ElementsAre(2, 3, 1));
  std::ranges::reverse(candidates);
  EXPECT_THAT(sorted_ids(candidates), ElementsAre(3, 1, 2));
}

}  // namespace
}  // namespace vantor
