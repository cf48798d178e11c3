// The watchdog looks at every watched budget ten times a second. It reads no clock on the duels' threads: each budget
// numbers its calls and actions, and the watchdog notes the time at which it first saw each number.
#include "core/script/watchdog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/script/budget.h"

namespace vantor {
namespace {

using ProcessorTime = std::chrono::nanoseconds;

// A call, or an action, may have begun up to one interval before the watchdog first saw it, so it is expired at between
// one interval short of the limit and the limit itself.
constexpr std::chrono::milliseconds kLookInterval{100};
constexpr ProcessorTime kCallLimit = kScriptTimeLimit - kLookInterval;
constexpr ProcessorTime kQuestionLimit = kScriptQuestionTimeLimit - kLookInterval;
// As tests may set them.
std::atomic<ProcessorTime::rep> call_limit{kCallLimit.count()};
std::atomic<ProcessorTime::rep> question_limit{kQuestionLimit.count()};
std::atomic<ProcessorTime::rep> look_interval{ProcessorTime(kLookInterval).count()};

ProcessorTime CallLimit() { return ProcessorTime(call_limit.load(std::memory_order_relaxed)); }
ProcessorTime QuestionLimit() { return ProcessorTime(question_limit.load(std::memory_order_relaxed)); }

// A call, or an action, as the watchdog follows it: each is numbered by its budget, odd while it is in progress.
struct Span {
  uint32_t number = 0;
  ProcessorTime seen{};                // The running thread's processor time when the watchdog first saw this number.
  ProcessorTime left_out_when_seen{};  // What the span leaves out of its time, as counted then.
  uint32_t expired = 0;
  bool timed = false;  // The time above has been taken: a new budget's first numbers are new as well.
};

struct Watched {
  ScriptBudget* budget;
  Span call;
  Span action;
};

std::optional<ProcessorTime> TimeRunBy(clockid_t clock) {
  timespec time{};
  if (clock_gettime(clock, &time) != 0) return std::nullopt;
  return std::chrono::seconds(time.tv_sec) + ProcessorTime(time.tv_nsec);
}

std::atomic<ScriptWatchdog::ProcessorClock> processor_clock{TimeRunBy};

// A span is timed from when the watchdog first saw its number to its end, whatever its thread does meanwhile, less
// what it leaves out. Answers whether it has now run out.
bool RunsOut(Span& span, uint32_t number, ProcessorTime now, ProcessorTime limit, ProcessorTime left_out = {}) {
  if (!ScriptBudget::InProgress(number) || span.expired == number) return false;
  if (!std::exchange(span.timed, true) || number != span.number) {
    span.number = number;
    span.seen = now;
    span.left_out_when_seen = left_out;
  }
  if (now - span.seen - (left_out - span.left_out_when_seen) < limit) return false;
  span.expired = number;
  return true;
}

// An action leaves out the time of the host's questions, which its replay never asks: those that have ended, and the
// one in progress. A question that ends between the two readings is left out twice for this look alone, which only
// ever gives the action more time, never less.
ProcessorTime QuestionTime(const ScriptBudget& budget, ProcessorTime now) {
  const std::optional<std::chrono::nanoseconds> began = budget.question_began();
  ProcessorTime time = budget.question_time();
  if (began && now > *began) time += now - *began;
  return time;
}

// The duel's thread is timed by the processor time it has had, so that a machine that is busy with other work does not
// stop a duel that would have gone on. An action's time counts its scripts, the core's own work for them, and the
// host's handling of the batches between.
void LookAt(Watched& watched) {
  ScriptBudget& budget = *watched.budget;
  const std::optional<ProcessorTime> now = ScriptWatchdog::ProcessorTimeOf(budget.running_clock());
  if (!now) return;
  const uint32_t call = budget.call_number();
  const ProcessorTime call_limit = budget.question_began() ? QuestionLimit() : CallLimit();
  if (RunsOut(watched.call, call, *now, call_limit)) budget.ExpireCall(call);
  const uint32_t action = budget.action_number();
  if (RunsOut(watched.action, action, *now, CallLimit(), QuestionTime(budget, *now))) budget.ExpireAction(action);
}

class Watchdog {
 public:
  // Never destroyed: a duel may still end on another thread while the program exits.
  static Watchdog& Get() {
    static Watchdog& instance = *new Watchdog;
    return instance;
  }

  void Add(ScriptBudget& budget) {
    const std::scoped_lock lock(mutex_);
    watched_.push_back({.budget = &budget});
    if (!thread_.joinable() && !closed_) thread_ = std::thread([this] { Run(); });
    if (watched_.size() == 1) woken_.notify_one();
  }

  void Remove(ScriptBudget& budget) {
    const std::scoped_lock lock(mutex_);
    std::erase_if(watched_, [&](const Watched& watched) { return watched.budget == &budget; });
  }

  void LookNow() {
    const std::scoped_lock lock(mutex_);
    for (Watched& watched : watched_) LookAt(watched);
  }

  void Close() {
    {
      const std::scoped_lock lock(mutex_);
      closed_ = true;
    }
    woken_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (!closed_) {
      if (watched_.empty()) {
        woken_.wait(lock);
      } else {
        woken_.wait_for(lock, ProcessorTime(look_interval.load(std::memory_order_relaxed)));
      }
      for (Watched& watched : watched_) LookAt(watched);
    }
  }

  std::mutex mutex_;
  std::condition_variable woken_;
  std::vector<Watched> watched_;
  bool closed_ = false;
  std::thread thread_;
};

// Joins the thread when the program ends; budgets that go later are still forgotten safely.
struct WatchdogCloser {
  WatchdogCloser() = default;
  WatchdogCloser(const WatchdogCloser&) = delete;
  WatchdogCloser& operator=(const WatchdogCloser&) = delete;
  ~WatchdogCloser() { Watchdog::Get().Close(); }
};
const WatchdogCloser closer;

}  // namespace

namespace ScriptWatchdog {

void Watch(ScriptBudget& budget) { Watchdog::Get().Add(budget); }

void Forget(ScriptBudget& budget) { Watchdog::Get().Remove(budget); }

std::chrono::nanoseconds QuestionTimeLimit() { return QuestionLimit(); }

std::optional<std::chrono::nanoseconds> ProcessorTimeOf(clockid_t clock) {
  return processor_clock.load(std::memory_order_acquire)(clock);
}

void SetProcessorClockForTests(ProcessorClock clock) {
  processor_clock.store(clock ? clock : TimeRunBy, std::memory_order_release);
}

void LookNowForTests() { Watchdog::Get().LookNow(); }

// A short limit is looked at as often: half of it is the interval, the other half the least a call is given.
void SetTimeLimitForTests(std::chrono::milliseconds limit) {
  const ProcessorTime interval = std::min<ProcessorTime>(kLookInterval, limit / 2);
  look_interval.store(interval.count(), std::memory_order_relaxed);
  call_limit.store((limit - interval).count(), std::memory_order_relaxed);
  question_limit.store((limit - interval).count(), std::memory_order_relaxed);
}

void RestoreTimeLimitsForTests() {
  look_interval.store(ProcessorTime(kLookInterval).count(), std::memory_order_relaxed);
  call_limit.store(kCallLimit.count(), std::memory_order_relaxed);
  question_limit.store(kQuestionLimit.count(), std::memory_order_relaxed);
}

}  // namespace ScriptWatchdog
}  // namespace vantor
