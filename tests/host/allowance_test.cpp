#include <gtest/gtest.h>

#include "host/room_player.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;

// Whatever comes at once, or only a moment later, the burst passes and nothing more until an interval has passed.
TEST(Allowance, PassesItsBurstAndThenOneAnInterval) {
  constexpr int kBurst = 4;
  constexpr std::chrono::milliseconds kInterval = 1s;
  for (const auto pace :
       {Allowance::Clock::duration{0}, Allowance::Clock::duration{1ns}, Allowance::Clock::duration{1ms}}) {
    SCOPED_TRACE(pace.count());
    Allowance allowance;
    auto now = Allowance::Clock::now();
    int passed = 0;
    for (int asked = 0; asked < 3 * kBurst; ++asked, now += pace) passed += allowance.Take(now, kBurst, kInterval);
    EXPECT_EQ(passed, kBurst);
    EXPECT_FALSE(allowance.Allows(now + kInterval - 20ms, kBurst, kInterval));
    EXPECT_TRUE(allowance.Take(now + kInterval, kBurst, kInterval));
    EXPECT_FALSE(allowance.Allows(now + kInterval, kBurst, kInterval));
  }
}

}  // namespace
}  // namespace vantor
