// The clock of an action: it counts the core's own work as well as its scripts'.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <thread>

#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "core/script/budget.h"
#include "core/script/watchdog.h"
#include "tests/support/duel/duel_test.h"
#include "tests/support/duel/test_clock.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds ThreadTime() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Keeps the processor busy, as the core's work or the host's would.
void Work(std::chrono::nanoseconds how_long) {
  const auto until = ThreadTime() + how_long;
  while (ThreadTime() < until) {
  }
}

// Waits, idle, for the watchdog's next looks.
bool StopsWithin(ScriptBudget& budget, std::chrono::milliseconds wait) {
  for (auto waited = 0ms; waited < wait; waited += 10ms) {
    if (budget.StopsAtSafePoint()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return budget.StopsAtSafePoint();
}

// Once a test's clock ends, the host's questions have their own shorter clock again, not play's.
TEST(TestClockScope, GivesBackTheQuestionsClock) {
  { const TestClock clock; }
  EXPECT_LT(ScriptWatchdog::QuestionTimeLimit(), kScriptQuestionTimeLimit);
}

// No script runs: the action's time is the core's own work, in pieces shorter than the watchdog's look.
TEST(ActionClock, TheCoresOwnWorkStopsTheActionByTheClock) {
  const TestClock clock;
  ScriptBudget budget;
  budget.StartAction();
  constexpr int kPieces = 24;
  for (int piece = 0; piece < kPieces; ++piece) Work(kTestClockLimit / (kPieces - 4));
  EXPECT_TRUE(StopsWithin(budget, 1s));
  EXPECT_TRUE(budget.stopped());
}

// Waiting for the next reply is no part of an action.
TEST(ActionClock, StopsNothingBetweenActions) {
  const TestClock clock;
  ScriptBudget budget;
  budget.StartAction();
  budget.EndAction();
  Work(kTestClockLimit + 300ms);
  EXPECT_FALSE(StopsWithin(budget, 300ms));
}

// Every thread's processor clock, as the test sets it.
std::atomic<int64_t> set_time{0};

std::optional<std::chrono::nanoseconds> SetTime(clockid_t) { return std::chrono::nanoseconds(set_time.load()); }

// The watchdog reads the clock that the test sets, and the test chooses when it looks.
class SetClock : public ::testing::Test {
 protected:
  SetClock() { ScriptWatchdog::SetProcessorClockForTests(SetTime); }
  ~SetClock() override { ScriptWatchdog::SetProcessorClockForTests(nullptr); }

  static void Run(std::chrono::nanoseconds how_long) {
    set_time += how_long.count();
    ScriptWatchdog::LookNowForTests();
  }
};

// A question of the host's is no part of the action's time, which its replay does not spend, neither while it runs
// nor once it has ended: a question far longer than the clock allows an action leaves the action to its own time.
TEST_F(SetClock, TheHostsQuestionsAreLeftOutOfTheActionsClock) {
  ScriptBudget budget;
  budget.StartAction();
  Run({});
  Run(kScriptTimeLimit / 2);
  {
    const ScriptBudget::HostQuery question(budget);
    Run(kScriptTimeLimit * 3);
    Run(kScriptTimeLimit * 3);
  }
  Run(kScriptTimeLimit / 4);
  EXPECT_FALSE(budget.StopsAtSafePoint());
  Run(kScriptTimeLimit / 4);
  EXPECT_TRUE(budget.StopsAtSafePoint());
}

using ClockStops = DuelTest;

// The clock may run out while the core works between two scripts: the duel stops at the core's next step, as it does
// when the clock ends a script.
TEST_F(ClockStops, AnActionThatRunsOutInTheCoresWorkStopsTheDuelAtItsNextStep) {
  Start();
  ScriptBudget& budget = duel()->script_host.budget;
  budget.StartAction();
  budget.ExpireAction(budget.action_number());
  EXPECT_EQ(CoreAdvance(duel()) & (RUN_STOPPED | RUN_DUEL_OVER), RUN_STOPPED | RUN_DUEL_OVER);
  EXPECT_FALSE(CoreGetStopReason(duel()).empty());
  EXPECT_FALSE(RunLua("Note('after the stop')"));
  EXPECT_THAT(debug_texts, ::testing::IsEmpty());
  EXPECT_THAT(TakeScriptErrors(), ::testing::ElementsAre(::testing::HasSubstr("the duel stops")));
}

}  // namespace
}  // namespace vantor
