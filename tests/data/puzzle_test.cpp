// The starter puzzles, each played by its solution.
#include <string>

#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

constexpr uint32_t kLandslide = 70008;
constexpr uint32_t kCinderNewt = 71003;
constexpr uint32_t kBellowsDrake = 71006;
constexpr uint32_t kKilnColossus = 71007;
constexpr uint32_t kTemperedMaul = 71013;
constexpr uint32_t kBrinePiper = 72001;
constexpr uint32_t kBrinePikeman = 72003;
constexpr uint32_t kMudflatHeron = 72004;
constexpr uint32_t kBrineCommodore = 72009;
constexpr uint32_t kDawnhand = 73001;
constexpr uint32_t kDuskhand = 73002;
constexpr uint32_t kMoonwheel = 73003;
constexpr uint32_t kCometRider = 73004;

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
  Activate(kDawnhand);
  Activate(kDuskhand);
  SpecialSummon(kDawnhand);
  Choose({kMoonwheel, kCometRider});
  Attack(kMoonwheel);
  Attack(kCometRider);
  EXPECT_EQ(winner(), 0);
}

TEST_F(StarterPuzzle, IsLostWhenTheTurnEnds) {
  StartPuzzle("1 Through the Wall");
  EndTurn();
  EXPECT_EQ(winner(), 1);
}

}  // namespace
}  // namespace vantor
