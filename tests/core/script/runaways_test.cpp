// Which functions the runaways' ledger stops as silenced.

#include "core/script/runaways.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace vantor {
namespace {

// Past the functions that the ledger keeps apart for one card or file in an action, its further ones are booked
// together. A card's are booked to the card as a whole, and silenced with it; a call that runs for nobody has no card
// to silence, so that a silenced function of nobody's is that function alone, and a later function of nobody's in the
// same action is not stopped as silenced for what the first spent.
TEST(ScriptRunaways, PastTheFunctionsKeptApartOnlyTheSilencedOneOrItsCardIsSilenced) {
  constexpr uint64_t kKeptApart = 1024;
  struct Case {
    const char* name;
    ScriptOwner owner;
    bool others_silenced;  // Its other functions, which spent little, are stopped with the runaway.
  };
  for (const Case& test : {Case{"a card's", {.code = 101}, true}, Case{"nobody's", {}, false}}) {
    SCOPED_TRACE(test.name);
    ScriptRunaways runaways;
    runaways.BeginAction();
    runaways.BeginCall();
    int64_t spent = 0;
    const auto function = [&](uint64_t id) {
      return ScriptFunction{.kind = ScriptFunction::Kind::kPrototype, .id = id, .owner = test.owner};
    };
    const auto enter = [&](uint64_t id) { runaways.Enter(function(id), spent, /*question=*/false); };
    const auto leave = [&] {
      constexpr int64_t kLarge = int64_t{1} << 40;
      runaways.Leave(spent, kLarge, kLarge, kLarge, 1'000, 0);
    };
    for (uint64_t id = 1; id <= kKeptApart; ++id) {
      enter(id);
      spent += 10;
      leave();
    }
    // The runaway, booked with the further functions, is silenced as it runs.
    enter(kKeptApart + 1);
    spent += 1'000'000;
    ASSERT_TRUE(runaways.SilenceRunning(/*question=*/false).has_value());
    EXPECT_TRUE(runaways.RunsSilenced());
    EXPECT_TRUE(runaways.IsSilenced(function(kKeptApart + 1), false));
    leave();
    // A later function, booked with it, spends a little, and a bound comes while it runs.
    enter(kKeptApart + 2);
    spent += 10;
    EXPECT_EQ(runaways.RunsSilenced(), test.others_silenced);
    EXPECT_EQ(runaways.IsSilenced(function(kKeptApart + 2), false), test.others_silenced);
    leave();
    EXPECT_EQ(runaways.IsSilenced(function(1), false), test.others_silenced);
  }
}

}  // namespace
}  // namespace vantor
