/*
 * Tests which cards may still be added to a sum, mostly by comparing the checks with a plain
 * search. AnyChoice tries each way of choosing cards and values, AddableByTrying asks it once per
 * candidate, and RandomSums supplies small repeatable hands for both. Fixed cases then cover spare
 * cards and extreme sizes, and the last test follows the verdicts into the marks of the field's
 * cards.
 */
#include "client/field/pick_sums.h"

#include <functional>
#include <numeric>
#include <random>

#include "tests/client/field/field_fixture.h"

namespace vantor {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using Values = std::vector<PickValue>;
using Accepts = std::function<bool(const std::vector<int>& values)>;

int Total(const std::vector<int>& values) { return std::accumulate(values.begin(), values.end(), 0); }

// Tries every way to give all `required` cards, and any of the `optional` ones, one of their values.
bool AnyChoice(PickValues required, PickValues optional, const Accepts& accepts, std::vector<int> values = {}) {
  if (required.empty() && optional.empty()) return accepts(values);
  // With nothing required left, the first optional card is either dropped or passed on as the only
  // required one, so it gets its values by the same path as the others.
  if (required.empty()) {
    return AnyChoice({}, optional.subspan(1), accepts, values) ||
           AnyChoice(optional.first(1), optional.subspan(1), accepts, values);
  }
  values.push_back(required[0].small);
  if (AnyChoice(required.subspan(1), optional, accepts, values)) return true;
  values.back() = required[0].big;
  // `values` is this call's own copy, so the big value simply replaces the small one. Equal values
  // are not tried twice, which would only repeat the search.
  return required[0].big != required[0].small && AnyChoice(required.subspan(1), optional, accepts, values);
}

// A candidate counts as addable when some accepted choice contains it together with all picked
// cards. It is therefore moved to the required cards, and the other candidates become optional.
std::vector<bool> AddableByTrying(const Values& picked, const Values& candidates, const Accepts& accepts) {
  std::vector<bool> addable;
  for (size_t i = 0; i < candidates.size(); ++i) {
    Values required = picked, others = candidates;
    required.push_back(candidates[i]);
    others.erase(others.begin() + static_cast<ptrdiff_t>(i));
    addable.push_back(AnyChoice(required, others, accepts));
  }
  return addable;
}

class RandomSums : public testing::Test {
 protected:
  // Both ends are included: Roll(1, 6) is 1 plus a remainder of 0 to 5. The generator has a fixed
  // seed, so a failing round number fails again in the next run.
  int Roll(int low, int high) { return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1)); }

  // The unit makes the totals span several machine words.
  Values Cards(int count, int unit, bool some_with_two_values = true) {
    Values cards;
    while (std::ssize(cards) < count) {
      const int second = some_with_two_values && Roll(0, 2) == 0 ? Roll(1, 6) * unit : 0;
      // The second value goes into the upper 16 bits, 0 standing for none: values 2 and 3 with
      // unit 1 make 0x30002. The largest value, 6 * 50 = 300, fits its half.
      cards.push_back(PickValue::FromWord(static_cast<uint32_t>(second << 16 | Roll(1, 6) * unit)));
    }
    return cards;
  }

  static constexpr int kUnits[] = {1, 32, 50};
  std::mt19937 random{1};
};

TEST_F(RandomSums, ExactAndTributeChecksAgreeWithTryingEverything) {
  for (int round = 0; round < 600; ++round) {
    const int unit = kUnits[round % 3], target = Roll(1, 16) * unit, min = Roll(-1, 3), max = min + Roll(0, 3);
    const Values picked = Cards(Roll(0, 2), unit), candidates = Cards(Roll(0, 6), unit);
    const Accepts exact = [&](const std::vector<int>& values) {
      // The limits count only the cards added to the picked ones. `min` can be -1, so a minimum
      // that asks for nothing is covered too.
      const auto more = std::ssize(values) - std::ssize(picked);
      return Total(values) == target && min <= more && more <= max;
    };
    const PickVerdict sum = CheckExactSum(picked, candidates, target, min, max);
    // With no optional cards the search judges the picked ones alone, which is what `satisfied`
    // means.
    ASSERT_EQ(sum.satisfied, AnyChoice(picked, {}, exact)) << round;
    ASSERT_EQ(sum.addable, AddableByTrying(picked, candidates, exact)) << round;

    const Accepts in_range = [&](const auto& values) {
      return target <= Total(values) && Total(values) <= target + unit;
    };
    const PickVerdict tribute = CheckTributeSum(picked, candidates, target, target + unit);
    ASSERT_EQ(tribute.satisfied, AnyChoice(picked, {}, in_range)) << round;
    ASSERT_EQ(tribute.addable, AddableByTrying(picked, candidates, in_range)) << round;
  }
}

TEST_F(RandomSums, AtLeastOffersEveryCardOfAChoiceWithoutASpareCard) {
  for (int round = 0; round < 600; ++round) {
    const int unit = kUnits[round % 3], target = Roll(1, 16) * unit;
    const Values picked = Cards(Roll(0, 2), unit, false), candidates = Cards(Roll(0, 6), unit, false);
    const Accepts none_spare = [&](const std::vector<int>& values) {
      // If the total falls short without its smallest card, it does so without any other card, so
      // one comparison covers them all. Targets are at least 1, so an empty choice fails the first
      // half and min never sees an empty range.
      return Total(values) >= target && Total(values) - std::ranges::min(values) < target;
    };
    const PickVerdict verdict = CheckAtLeastSum(picked, candidates, target);
    ASSERT_EQ(verdict.satisfied, AnyChoice(picked, {}, [&](const auto& values) { return Total(values) >= target; }));
    const std::vector<bool> useful = AddableByTrying(picked, candidates, none_spare);
    // Checked in one direction only: the verdict may offer more than the search finds useful, but
    // may not hold back a useful card.
    for (size_t i = 0; i < useful.size(); ++i) ASSERT_TRUE(verdict.addable[i] || !useful[i]) << round;
  }
}

TEST(PickSums, AtLeastRefusesCardsThatLeaveAnotherSpare) {
  const PickValue two{2, 2}, three{3, 3}, five{5, 5}, twelve{12, 12}, one_or_nine = PickValue::FromWord(0x90001);
  // 3 + 12 reaches 10 without the 3, so 12 is refused. 3 + 5 + 2 is exactly 10 and needs each
  // card, so 5 and 2 are offered.
  EXPECT_THAT(CheckAtLeastSum(Values{three}, Values{twelve, five, two}, 10).addable, ElementsAre(false, true, true));
  EXPECT_THAT(CheckAtLeastSum(Values{three}, Values{five}, 10).addable, ElementsAre(false));
  EXPECT_TRUE(CheckAtLeastSum(Values{one_or_nine, five}, {}, 10).satisfied);
  // No value of the first card works: 9 + 5 + 3 = 17 still reaches 10 without the 3, and 1 + 5 + 3
  // = 9 falls short.
  EXPECT_FALSE(CheckAtLeastSum(Values{one_or_nine, five, three}, {}, 10).satisfied);
}

// 255 optional cards allow 2 to the power of 255 selections, so the answers can't come from trying
// them. The targets at both ends of the int range must still give a plain refusal.
TEST(PickSums, AbsurdPromptsAreAnsweredWithoutSearching) {
  const Values huge(255, PickValue::FromWord(0xfffefffd));
  EXPECT_THAT(CheckExactSum({}, huge, 8'000'000, 1, 255).addable, Each(true));
  EXPECT_THAT(CheckAtLeastSum({}, huge, 8'000'000).addable, Each(true));
  EXPECT_THAT(CheckExactSum(huge, huge, std::numeric_limits<int>::max(), 0, 255).addable, Each(false));
  EXPECT_FALSE(CheckExactSum({}, huge, std::numeric_limits<int>::min(), 0, 255).satisfied);
}

using SumPick = FieldModelTest;

TEST_F(SumPick, MarksFollowTheChoiceAndForcedCardsDoNotCount) {
  const auto worth = [this](uint32_t value) {
    CardView& card = Put(0, ZONE_HAND);
    card.pick_value = value;
    return &card;
  };
  CardView *forced = worth(1), *four = worth(4), *other_four = worth(4), *eight = worth(8);
  field.picked_cards = {forced};
  field.sum_candidates = {four, other_four, eight};
  // The limits leave out the forced card: 1 + 8 reaches 9 with one card of the player's own, 1 + 4
  // + 4 with two.
  field.forced_pick_count = field.pick_min = 1;
  field.pick_max = 2;
  field.sum_target = 9;
  EXPECT_FALSE(field.EvaluateSumPick());
  EXPECT_EQ(field.pickable_cards, field.sum_candidates);

  field.picked_cards.push_back(four);
  EXPECT_FALSE(field.EvaluateSumPick());
  // The sum stands at 5 and only another 4 completes it, as 8 would make 13. The picked `four` is
  // not in this list but stays pickable so that it can be taken back; the forced card can't be.
  EXPECT_THAT(field.pickable_cards, ElementsAre(other_four));
  EXPECT_TRUE(forced->picked && !forced->pickable && four->picked && four->pickable && !eight->pickable);

  field.picked_cards.push_back(other_four);
  EXPECT_TRUE(field.EvaluateSumPick());
  EXPECT_THAT(field.addable_cards, IsEmpty());
}

}  // namespace
}  // namespace vantor
