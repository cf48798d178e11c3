// The starter puzzles, each played by its solution.
#include "tests/data/starter_cards.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

// Each test loads a starter puzzle by its title and plays it as a fixed line of moves, with player
// 0 expected to win. Choose and Yes answer the prompts that the move before them raises, so their
// order has to follow the card scripts.
class StarterPuzzle : public DuelTest {};

TEST_F(StarterPuzzle, ThroughTheWall) {
  StartPuzzle("1 Through the Wall");
  Summon(kBellowsDrake);
  Choose({kCinderNewt});
  Activate(kTemperedMaul);
  Choose({kBellowsDrake});
  Attack(kBellowsDrake, kMudflatHeron);
  EXPECT_EQ(winner(), 0);
}

TEST_F(StarterPuzzle, HighWater) {
  StartPuzzle("2 High Water");
  Summon(kBrinePiper);
  Yes();
  Choose({kBrinePikeman});
  SpecialSummon(kBrineCommodore);
  Choose({kBrinePiper});
  Choose({kBrinePikeman});
  Yes();
  Choose({kKilnColossus});
  Attack(kBrineCommodore);
  EXPECT_EQ(winner(), 0);
}

TEST_F(StarterPuzzle, ClockworkDawn) {
  StartPuzzle("3 Clockwork Dawn");
  Activate(kLandslide);
  Activate(kOrreryDawnhand);
  Activate(kOrreryDuskhand);
  SpecialSummon(kOrreryDawnhand);
  Choose({kOrreryMoonwheel, kOrreryCometRider});
  Attack(kOrreryMoonwheel);
  Attack(kOrreryCometRider);
  EXPECT_EQ(winner(), 0);
}

TEST_F(StarterPuzzle, IsLostWhenTheTurnEnds) {
  StartPuzzle("1 Through the Wall");
  // Ending the turn without a move hands the win to player 1, so a puzzle has to be solved within
  // its one turn.
  EndTurn();
  EXPECT_EQ(winner(), 1);
}

}  // namespace
}  // namespace vantor
