/*
 * Checks that EventFlag keeps an early set for a single wait, and that skipping lets every wait
 * here through without using up a set.
 */
#include "shell/event_flag.h"

#include <gtest/gtest.h>

#include <future>

namespace vantor {
namespace {

using namespace std::chrono_literals;

TEST(EventFlag, AnEarlySetIsKeptForOneWaitOnly) {
  EventFlag flag;
  flag.Set();
  flag.Set();
  flag.Wait();
  // The first wait took both sets at once.
  EXPECT_FALSE(WaitEventFlagFor(flag, 1ms));

  flag.Set();
  EXPECT_TRUE(WaitEventFlagFor(flag, 0ms));
  EXPECT_FALSE(WaitEventFlagFor(flag, 0ms));

  flag.Set();
  flag.Clear();
  EXPECT_FALSE(WaitEventFlagFor(flag, 0ms));
}

TEST(EventFlag, SkippingReleasesAWaiterAndConsumesNothing) {
  EventFlag flag;
  auto waiter = std::async(std::launch::async, [&flag] { flag.Wait(); });
  // Shows that the waiter is really held before the release; otherwise get could succeed without
  // testing anything.
  EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
  flag.SetSkipWait(true);
  waiter.get();

  flag.Set();
  flag.Wait();
  EXPECT_TRUE(WaitEventFlagFor(flag, 0ms));
}

}  // namespace
}  // namespace vantor
