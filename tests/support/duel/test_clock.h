// A limit of the clock of a test's own, in place of play's, for as long as the test's scope lasts.
#pragma once

#include <chrono>

#include "core/script/budget.h"
#include "core/script/joined_values.h"
#include "core/script/watchdog.h"

namespace vantor {

// Play's clock is set far beyond what the budgets let scripts spend on a slow machine. A test that means to reach it
// reaches this one instead, sooner, while what else the test runs stays well within it; the clock of play comes back
// when the test's scope ends.
inline constexpr std::chrono::milliseconds kTestClockLimit{2000 * kSlowBuildFactor};

class TestClock {
 public:
  explicit TestClock(std::chrono::milliseconds limit = kTestClockLimit) { ScriptWatchdog::SetTimeLimitForTests(limit); }
  ~TestClock() { ScriptWatchdog::RestoreTimeLimitsForTests(); }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
};

// The budget charges each lookup of a method's long name for the bytes it compares, so that no loop of them reaches the
// clock. A test that means to reach the clock with one has the looks leave such names unread, for as long as its scope
// lasts.
class UnreadMethodNames {
 public:
  UnreadMethodNames() { JoinedValues::LeaveConstantsUnreadForTests(true); }
  ~UnreadMethodNames() { JoinedValues::LeaveConstantsUnreadForTests(false); }
  UnreadMethodNames(const UnreadMethodNames&) = delete;
  UnreadMethodNames& operator=(const UnreadMethodNames&) = delete;
};

}  // namespace vantor
