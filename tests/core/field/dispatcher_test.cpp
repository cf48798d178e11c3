// The dispatcher's contract with the host, its short units, and the questions about the chain.
#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/field/field.h"
#include "core/operations/prompt_protocol.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Dispatcher = DuelTest;

// No effect has been resolved and no turn started, so the very first advance has nothing to do.
TEST_F(Dispatcher, ReportsThatNothingIsLeftToRun) { EXPECT_EQ(CoreAdvance(duel()), RUN_DUEL_OVER); }

// A yes-or-no prompt takes 0 or 1, so 2 is refused. The second round shows that a refusal does not
// use up the prompt, and Yes then answers that same prompt, letting the script go on to its Note.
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

// The card added last lies on top, so 101 is offered first. The reply gives a place to each
// offered card in turn: 101 goes to place 2, 102 to 0 and 103 to 1, which makes the new order 102,
// 103, 101. Discarding the three reveals it, since the moves themselves carry code 0 instead of
// the card's code.
TEST_F(Dispatcher, SortsTheDeckTopWithoutShowingIt) {
  for (const uint32_t code : {103, 102, 101}) Deck(1, Monster(code));
  Resolve("Duel.SortDecktop(tp, 1, 3)");
  EXPECT_THAT(Offered(), ElementsAre(101, 102, 103));
  Reply({2, 0, 1});
  EXPECT_THAT(TakeEvents({DMSG_MOVE}), ::testing::AllOf(::testing::SizeIs(3), ::testing::Each(HasSubstr("MOVE 0 "))));
  Resolve("Duel.DiscardDeck(1, 3, WHY_EFFECT)");
  EXPECT_THAT(Graveyard(1), ElementsAre(102, 103, 101));
}

// Two cards lie within the allowed one to three, so the choice is accepted, and the call returns
// how many were discarded, not the upper limit.
TEST_F(Dispatcher, DiscardsTheChosenCardsAndCountsThem) {
  for (const uint32_t code : {101, 102, 103}) Hand(0, Monster(code));
  Resolve("Note(Duel.DiscardHand(tp, nil, 1, 3, WHY_EFFECT | WHY_DISCARD))");
  Choose({101, 103});
  EXPECT_THAT(Graveyard(0), UnorderedElementsAre(101, 103));
  EXPECT_THAT(debug_texts, ElementsAre("2"));
}

// Both calls are arguments of one Note and run from left to right, so the first negates the attack
// and the second finds nothing left to negate. The untouched life points show that no damage
// followed.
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

// The order of the steps keeps the causes apart. The shield is reset before the effect gets its
// own property, so the third result comes from the property alone. Only one link is set up here,
// so asking about link 2 gives false.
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

// Activating the card leads to a question about its second effect, which Yes accepts. The limit of
// one use keeps that effect from being offered again while the players pass.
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
  // Ids 3 and 1 share a card and 2 has the other, with descriptions 8, 7 and 9 for ids 2, 3 and 1.
  // The results fit a comparison by description within a card and by field id between cards: 3
  // before 1, 1 before 2, 2 before 3. Inserting 1 behind 2, 3 stops at once, as it does not go
  // before 3, and is never held against 2.
  DuelCard* const handlers[] = {duel()->CreateCard(0), duel()->CreateCard(0)};
  ChainLinkVector candidates;
  for (const uint32_t field_id : {2, 3, 1}) {
    DuelEffect* effect = duel()->CreateEffect();
    effect->handler = handlers[field_id % 2];
    effect->field_id = field_id;
    effect->description = 10 - field_id;
    candidates.push_back({.effect = effect});
  }
  // Takes the links by value, so sorting leaves the candidates in their first order for the
  // reversal below.
  const auto sorted_ids = [](ChainLinkVector links) {
    SortChainCandidates(links);
    return std::vector{links[0].effect->field_id, links[1].effect->field_id, links[2].effect->field_id};
  };
  EXPECT_THAT(sorted_ids(candidates), ElementsAre(2, 3, 1));
  std::ranges::reverse(candidates);
  EXPECT_THAT(sorted_ids(candidates), ElementsAre(3, 1, 2));
}

// A thousand clones of a quick effect, in twenty descriptions, answer an event that the card's standby operation raises
// twice: the prompt lists the first of the two thousand candidates, by description, each clone by its age and then
// the events in their order.
TEST_F(ChainQueries, ClonesAnsweringAnEventTwiceAreListedByDescriptionAndAge) {
  // 37 and 20 have no common factor, so twenty clones in a row get all twenty descriptions. That
  // makes 50 clones for each description and, with two events, 100 candidates.
  Field(0, Monster(101).With(R"(
    for i = 0, 999 do
      Add(c, {type = EFT_QUICK_OPTIONAL, code = EVC_CUSTOM_BASE, range = ZONE_MONSTER, description = i * 37 % 20})
    end
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_MONSTER,
            operation = function()
              for raise = 1, 2 do Duel.RaiseEvent(c, EVC_CUSTOM_BASE, nil, 0, 0, 0, raise) end
            end}))"));
  Start();
  const Prompt& prompt = Await(DMSG_PROMPT_CHAIN);
  ASSERT_EQ(prompt.cards.size(), kMaxListedEntries);
  std::vector<uint32_t> descriptions;
  for (const OfferedCard& card : prompt.cards) descriptions.push_back(card.value);
  // Filled from the back: 2 everywhere, then 1 over the first 200, then 0 over the first 100.
  // Another order of these fills would overwrite the smaller values.
  std::vector<uint32_t> expected(kMaxListedEntries, 2);
  std::fill_n(expected.begin(), 200, 1);
  std::fill_n(expected.begin(), 100, 0);
  EXPECT_EQ(descriptions, expected);
  // The core's own list must be cut to the same length as the prompt, as the events and effects
  // behind the listed entries are looked up in it.
  const auto& shown = duel()->field->flow.select_chains;
  ASSERT_EQ(shown.size(), kMaxListedEntries);
  // The first hundred entries share description 0, so age decides among them. Equal ids are
  // allowed because each clone stands there twice, once for each event.
  for (size_t i = 0; i + 1 < 100; ++i) EXPECT_LE(shown[i].effect->field_id, shown[i + 1].effect->field_id);
  EXPECT_EQ(shown[0].effect, shown[1].effect);
  EXPECT_THAT((std::vector{shown[0].event.value, shown[1].event.value}), ElementsAre(1, 2));
}

// The sort as it was first written, moving whole links, which recorded duels have followed.
void SortByRotation(ChainLinkVector& links) {
  // A link moves left past its neighbours until one does not have to come after it, and the first
  // such neighbour ends the search. Equal links therefore keep their order. A binary search for
  // the place would make other comparisons and, where they form a ring, could end elsewhere.
  for (auto next = links.begin(); next != links.end(); ++next) {
    auto place = next;
    while (place != links.begin() && CompareChainCandidates(*next, *(place - 1))) --place;
    std::rotate(place, next, next + 1);
  }
}

// Apart from count and rounds, the numbers are how many different values a draw can give, so small
// ones make ties frequent. They must be at least 1, as a draw takes a remainder by them.
struct CandidateMix {
  const char* name;
  int count;
  int handlers;
  int descriptions;  // 1: all alike, so the field ids decide
  int field_ids;
  int chain_ids;
  bool some_without_effect;
  int rounds = 20;
};

// Lets a failing case show the name of its mix instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const CandidateMix& mix) { return out << mix.name; }

class CandidateOrder : public DuelTest, public ::testing::WithParamInterface<CandidateMix> {};

// Few values, so that ties and rings of the comparison are common; each mix is drawn a few times by a fixed seed.
TEST_P(CandidateOrder, IsTheOrderOfTheFirstSort) {
  const CandidateMix& mix = GetParam();
  std::vector<DuelCard*> handlers;
  for (int i = 0; i < mix.handlers; ++i) handlers.push_back(duel()->CreateCard(0));
  std::mt19937 draw(7);
  // The standard fixes the sequence of mt19937 for a given seed but not the results of its
  // distributions, so a plain remainder gives the same links with any library. The generator
  // outlives a round, so later rounds draw other links.
  const auto pick = [&](int values) { return static_cast<uint32_t>(draw() % values); };
  for (int round = 0; round < mix.rounds; ++round) {
    ChainLinkVector links;
    for (int i = 0; i < mix.count; ++i) {
      ChainLink& link = links.emplace_back(ChainLink{.chain_id = static_cast<uint16_t>(pick(mix.chain_ids))});
      // About a quarter of the links keep a null effect, which the comparison must cope with. In
      // the other mixes the first operand stops the test before anything is drawn.
      if (mix.some_without_effect && pick(4) == 0) continue;
      link.effect = duel()->CreateEffect();
      link.effect->handler = handlers[pick(mix.handlers)];
      link.effect->description = pick(mix.descriptions);
      link.effect->field_id = 1 + pick(mix.field_ids);
    }
    // The copy is taken before either sort runs, so both start from the same order.
    ChainLinkVector expected = links;
    SortByRotation(expected);
    SortChainCandidates(links);
    // A link is recognised by its effect and chain id. Two links without an effect and with the
    // same chain id look alike, so a swap of those goes unnoticed.
    const auto identities = [](const ChainLinkVector& sorted) {
      std::vector<std::pair<const DuelEffect*, uint16_t>> seen;
      for (const ChainLink& link : sorted) seen.emplace_back(link.effect, link.chain_id);
      return seen;
    };
    ASSERT_EQ(identities(links), identities(expected)) << "round " << round;
  }
}

// The long mixes run two rounds instead of twenty because the reference sort is quadratic: 3000
// links can take up to 3000 * 2999 / 2, about 4.5 million, comparisons. The names become part of
// the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Mixes, CandidateOrder,
                         ::testing::Values(CandidateMix{"none", 0, 1, 1, 1, 1, false},
                                           CandidateMix{"one", 1, 1, 1, 1, 1, false},
                                           CandidateMix{"clonesOfOneEffect", 60, 1, 1, 1, 40, false},
                                           CandidateMix{"ringsOnOneCard", 40, 1, 4, 5, 3, false},
                                           CandidateMix{"ringsAcrossTwoCards", 80, 2, 4, 6, 4, false},
                                           CandidateMix{"manyCards", 120, 5, 3, 30, 30, false},
                                           CandidateMix{"linksWithoutEffect", 60, 2, 3, 4, 5, true},
                                           CandidateMix{"allEqual", 30, 1, 1, 1, 1, true},
                                           // Long enough for the sort to pass over sorted keys a run at a time.
                                           CandidateMix{"longRingsAcrossCards", 3000, 3, 4, 60, 200, true, 2},
                                           CandidateMix{"longClonesByAge", 1500, 1, 1, 800, 1500, false, 2},
                                           CandidateMix{"longManyCards", 3000, 40, 2, 500, 500, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantor
