// One thread for the whole program that ends, by the clock, the script calls that run too long in any duel: a single
// instruction can take long without the hook ever being called (comparing two long strings), and nothing on the
// duel's own thread can look at the clock then.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>

namespace vantor {

class ScriptBudget;

namespace ScriptWatchdog {

// From its construction to its destruction, a budget's calls are watched. The thread starts with the first, sleeps
// while none is watched, and is joined when the program ends.
void Watch(ScriptBudget& budget);
void Forget(ScriptBudget& budget);

// For tests alone, which show what a slower machine would do: the processor time after which a call, an action or
// the host's questions are ended, in place of kScriptTimeLimit and kScriptQuestionTimeLimit, from the watchdog's next
// look on.
void SetTimeLimitForTests(std::chrono::milliseconds limit);
// Gives play's limits back, the questions' shorter one among them.
void RestoreTimeLimitsForTests();
// The processor time that the host's questions between two replies may have together, as the watchdog counts it.
std::chrono::nanoseconds QuestionTimeLimit();

// The processor time that a thread has had, by its clock; nothing once the thread has ended. The watchdog and the
// budgets read the duels' clocks through here alone.
std::optional<std::chrono::nanoseconds> ProcessorTimeOf(clockid_t clock);

// For tests alone: a clock of their own in place of every thread's (nullptr gives the threads' back), and a look at
// every watched budget at once, so that what the watchdog decides follows from the times the test sets.
using ProcessorClock = std::optional<std::chrono::nanoseconds> (*)(clockid_t);
void SetProcessorClockForTests(ProcessorClock clock);
void LookNowForTests();

}  // namespace ScriptWatchdog
}  // namespace vantor
