// The phases of a turn, the change of tag partners, and the ways to win.
#include <algorithm>
#include <iterator>

#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using Turns = DuelTest;

// Player 0's phase 1 is followed directly by phase 2, while player 1's has a draw in between.
// Going through the battle phase is what adds phases 8 and 256 to the first turn.
TEST_F(Turns, WhoeverBeginsDoesNotDraw) {
  draw_count = 1;
  ToBattlePhase();
  ToMainPhase2();
  EndTurn();
  EXPECT_THAT(TakeEvents(),
              ElementsAre("NEW_TURN 0", "NEW_PHASE 1", "NEW_PHASE 2", "NEW_PHASE 4", "NEW_PHASE 8", "NEW_PHASE 256",
                          "NEW_PHASE 512", "NEW_TURN 1", "NEW_PHASE 1", "DRAW 1 [1]", "NEW_PHASE 2", "NEW_PHASE 4"));
}

// The effect is on player 1 alone, so NEW_TURN 1 is followed at once by NEW_TURN 0, and player 0's
// phases run as usual.
TEST_F(Turns, ASkippedTurnIsAnnouncedButHasNoPhases) {
  RunLua("Add(1, {code = EFC_SKIP_TURN, property = EFP_TARGETS_PLAYERS, target_range = {1, 0}})");
  Start();
  TakeEvents();
  EndTurn();
  EXPECT_THAT(TakeEvents(),
              ElementsAre("NEW_PHASE 512", "NEW_TURN 1", "NEW_TURN 0", "NEW_PHASE 1", "NEW_PHASE 2", "NEW_PHASE 4"));
}

// Player 0's opening turn brings no swap. Player 1's does, before its first phase: the hand with
// 101 goes away and the partner's deck with 102 takes over.
TEST_F(Turns, TagPartnersSwapFromTheSecondTurnOn) {
  options |= DOPT_TAG;
  Hand(1, Monster(101));
  Define(Monster(102));
  CoreAddPartnerCard(duel(), 102, 1, ZONE_DECK);
  EndTurn();
  EXPECT_THAT(TakeEvents(),
              ElementsAre("NEW_TURN 0", "NEW_PHASE 1", "NEW_PHASE 2", "NEW_PHASE 4", "NEW_PHASE 512", "NEW_TURN 1",
                          "PARTNERS_SWAPPED 1 1 0 0 [] []", "NEW_PHASE 1", "NEW_PHASE 2", "NEW_PHASE 4"));
  EXPECT_THAT(CardsIn(1, ZONE_DECK), ElementsAre(102));
  EXPECT_THAT(CardsIn(1, ZONE_HAND), IsEmpty());
}

// The swap tells each pile's count in a byte, so a deck beyond it is told as full rather than as what the byte keeps.
TEST_F(Turns, APartnersDeckPastACountByteIsToldAsFullWithALineInTheLog) {
  options |= DOPT_TAG;
  Define(Monster(102));
  for (int added = 0; added < 300; ++added) CoreAddPartnerCard(duel(), 102, 1, ZONE_DECK);
  EndTurn();
  // The low byte of 300 would be 44. Only the message is capped, as the deck itself still holds
  // all 300 cards below.
  EXPECT_THAT(TakeEvents({DMSG_PARTNERS_SWAPPED}), ElementsAre("PARTNERS_SWAPPED 1 255 0 0 [] []"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("more than 255 cards")));
  EXPECT_EQ(CardsIn(1, ZONE_DECK).size(), 300u);
}

// Past the byte the extra deck is told as its first 255 cards, the face-down ones, so that none of them is face-up.
TEST_F(Turns, AnExtraDeckPastACountByteComingBackInASwapTellsTheFaceUpCardsAmongThoseListed) {
  options |= DOPT_TAG;
  for (int added = 0; added < 297; ++added) Extra(1, Monster(102).Type(CTYPE_FUSION));
  for (int added = 0; added < 3; ++added) Hand(1, Monster(103).Scale(1));
  Resolve("Duel.SendtoExtraP(All(103), nil, WHY_EFFECT)");
  // The three turn changes swap player 1, player 0 and player 1 again, so the third swap brings
  // back the extra deck of 297 face-down and 3 face-up cards.
  for (int turn = 0; turn < 3; ++turn) EndTurn();
  const Texts swaps = TakeEvents({DMSG_PARTNERS_SWAPPED});
  ASSERT_EQ(swaps.size(), 3u);
  EXPECT_THAT(swaps[2], ::testing::StartsWith("PARTNERS_SWAPPED 1 10 0 0 [] [102, "));
  // 255 listed codes have 254 commas between them.
  EXPECT_EQ(std::ranges::count(swaps[2], ','), 254);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("more than 255 cards")));
}

// The effect destroys the monster at the end of the chain that created it, and is itself reset in
// the end phase. The card can name it as its reason until then, and gets nil afterwards.
TEST_F(Turns, AnExpiredEffectIsNoLongerTheReasonOfWhatItDid) {
  Field(0, Monster(101));
  Resolve(R"(Add(tp, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_CHAIN_END, reset = RSTF_AT_PHASE | STEP_END,
                      count_limit = 1, operation = function() Duel.Destroy(Find(101), WHY_EFFECT) end}))");
  EXPECT_EQ(Eval("Find(101):GetReasonEffect() ~= nil"), "true");
  EndTurn();
  EXPECT_EQ(Eval("Find(101):GetReasonEffect()"), "nil");
}

TEST_F(Turns, TheHandIsCutDownToSixInTheEndPhase) {
  for (uint32_t code = 101; code <= 108; ++code) Hand(0, Monster(code));
  EndTurn();
  // Eight cards are two too many, so the turn stops at a prompt for two instead of passing on.
  EXPECT_EQ(Asked().min, 2);
  Choose({103, 107});
  EXPECT_THAT(Graveyard(0), UnorderedElementsAre(103, 107));
}

// The first attempt to leave for main phase 2 lands in another battle phase, and the second
// succeeds. Running it for both players shows that the extra phase is granted afresh each turn.
TEST_F(Turns, TheBattlePhaseIsRepeatedOnceInEveryTurn) {
  RunLua("Add(0, {code = EFC_EXTRA_BATTLE_PHASE, property = EFP_TARGETS_PLAYERS, target_range = {1, 1}})");
  for (const int player : {0, 1}) {
    ToBattlePhase();
    ToMainPhase2();
    EXPECT_EQ(Asked().type, DMSG_PROMPT_BATTLE) << player;
    ToMainPhase2();
    EXPECT_EQ(Asked().type, DMSG_PROMPT_MAIN) << player;
    EndTurn();
  }
}

struct Ending {
  const char* name;
  const char* lua;
  Texts messages;  // of the link that decides the duel
  const char* win;
};
// GoogleTest finds this by the argument's namespace and shows a failing case by its name rather
// than as raw bytes.
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class Winning : public DuelTest, public ::testing::WithParamInterface<Ending> {};

// The win has to come right after the link is resolved, even when life points reach 0 in the
// middle of its operation.
TEST_P(Winning, IsDeclaredOnceTheLinkHasResolved) {
  deck_filler = 1;
  Resolve(GetParam().lua);
  Texts expected = GetParam().messages;
  expected.insert(expected.end(), {"CHAIN_RESOLVED 1", GetParam().win});
  const Texts events = TakeEvents();
  const auto resolving = std::ranges::find(events, "CHAIN_RESOLVING 1");
  // Guards the slice below from running past the end. LifePoints expects three messages, so at
  // least four must remain, counting CHAIN_RESOLVING 1; if that one is missing, the difference is
  // 0 and the test stops here.
  ASSERT_GT(events.end() - resolving, std::ssize(expected));
  EXPECT_EQ(Texts(resolving + 1, resolving + 1 + std::ssize(expected)), expected);
}

// When both players are at 0 the winner is told as 2, which is neither of them. In the last case
// Duel.Win names player 1, but that player's life points reach 0 in the same link, and player 0
// wins.
INSTANTIATE_TEST_SUITE_P(
    Endings, Winning,
    ::testing::Values(Ending{"LifePoints", "Duel.Damage(1, 8000, WHY_EFFECT)", {"DAMAGE 1 8000"}, "WIN 0 1"},
                      Ending{"DeckOut", "Duel.Draw(0, 2, WHY_EFFECT)", {"DRAW 0 [2]"}, "WIN 1 2"},
                      Ending{"BothDead", "Duel.SetLP(0, 0) Duel.SetLP(1, 0)", {"LP_SET 0 0", "LP_SET 1 0"}, "WIN 2 1"},
                      Ending{"CardEffect", "Duel.Win(1, 16)", {}, "WIN 1 16"},
                      Ending{"RulesBeforeCardEffect", "Duel.Win(1, 16) Duel.SetLP(1, 0)", {"LP_SET 1 0"}, "WIN 0 1"}));

}  // namespace
}  // namespace vantor
