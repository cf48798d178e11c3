// What one duel's scripts may spend: a number of Lua instructions for each call from the core and for each action of
// a player, a time on the processor, and a cap on the memory of the whole interpreter. Cards, puzzles and packages
// come from downloads, and neither a loop nor a hoard of theirs may hold up a room or take the machine.
//
// The instruction budgets decide the same way on every machine: running out of one is a script error like any other,
// and the duel goes on. Each call from the core starts counting afresh, whatever ran before it on its thread, and a
// coroutine goes on from exactly its own count when it is resumed, so where a runaway stops depends on nothing but its
// own work. Only the clock can decide differently elsewhere; when it ends a call, the duel stops (see RUN_STOPPED).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

struct lua_Debug;
struct lua_State;

namespace vantor {

// The longest call of the starter set, over its puzzles and 10,000 random duels, is charged about 854,000 instructions
// (loading the shared script, whose compiling is charged for its worst case): this is over fifty times that. A plain
// loop spends it in about 0.15 seconds, and one that makes a table at every turn in well under the clock's limit, so
// that a runaway ends as a script error and the duel goes on.
inline constexpr int64_t kScriptInstructionBudget = 50'000'000;
// What all the calls of one player's action may spend together: everything the core does from a reply (or the start)
// until it asks the next question, over all the batches it writes on the way; a host's query or setup call is an action
// of its own. A card may register any number of effects, and each of them may spend a call's budget; this keeps the
// whole action to about half a second of plain script time. The largest action of the starter set, over the same duels,
// spends about 2.1 million.
inline constexpr int64_t kScriptActionBudget = 150'000'000;
// The largest heap of a duel's interpreter over the same duels is about 0.9 MB.
inline constexpr size_t kScriptMemoryCap = size_t{256} << 20;
// A few single instructions do work that grows with their operands without allocating: comparing two long strings
// that are equal, or a call that copies a long list of values. The budgets cannot weigh them, so a watchdog ends a call
// from the core, or an action, that has had this much of its thread's processor time (on a machine busy with other
// work, a stop by the wall clock would come sooner than on the same machine at rest). No real call comes near it: the
// longest takes about a millisecond, and the budgets of a call and an action are spent in about 0.3 and 1 second.
//
// A build with the address sanitizer does the core's own work several times slower, while the budgets count it the
// same, so its clock allows as many times more.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowBuildFactor = 5;
#else
inline constexpr int kSlowBuildFactor = 1;
#endif
inline constexpr std::chrono::milliseconds kScriptTimeLimit{2000 * kSlowBuildFactor};
// How many instructions pass between two looks at the budget.
inline constexpr int kScriptHookInterval = 1000;
// What a call from a script into the core, or from the core back into a script, counts for. Either takes the time of
// a hundred instructions or more, and a loop of them must end as soon as a loop of instructions.
inline constexpr int64_t kScriptCallCost = 100;
// Resuming a coroutine comes after the core has carried out what it yielded for: a loop that yields must end about as
// soon as a loop of instructions does.
inline constexpr int64_t kScriptResumeCost = 2000;

class ScriptBudget {
 public:
  explicit ScriptBudget(int64_t instructions = kScriptInstructionBudget, int64_t action = kScriptActionBudget,
                        size_t memory_cap = kScriptMemoryCap);
  ~ScriptBudget();
  ScriptBudget(const ScriptBudget&) = delete;
  ScriptBudget& operator=(const ScriptBudget&) = delete;

  // A new interpreter that allocates from this budget and watches its instructions. The caller closes it, before the
  // budget goes.
  lua_State* NewState();
  // Threads that the core makes are watched as well: the hook belongs to each thread.
  void Watch(lua_State* thread);

  // What a coroutine has spent of its call's budget, kept with it from one resume to the next: the core's call is the
  // whole of it, however often it yields.
  struct Spent {
    int64_t instructions = 0;
    bool begun = false;
  };

  // Scripts run only inside one of these. The outermost is a call from the core: it starts a fresh count for its
  // thread, or, for a coroutine, goes on with what it had spent. Once the budget is spent, every further instruction
  // fails, so a script that catches the error and tries again meets it again, until the outermost call returns to the
  // core.
  class Run {
   public:
    Run(ScriptBudget& budget, lua_State* state) : budget_(budget), spent_(nullptr) { budget_.Enter(state, nullptr); }
    Run(ScriptBudget& budget, lua_State* state, Spent& coroutine) : budget_(budget), spent_(&coroutine) {
      budget_.Enter(state, spent_);
    }
    ~Run() { budget_.Leave(spent_); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    ScriptBudget& budget_;
    Spent* spent_;
  };

  // The core begins an action, which lasts until the duel asks for a reply or ends: the calls from here on share a
  // fresh action budget and action clock.
  void StartAction();
  void EndAction() { in_action_ = false; }
  bool in_action() const { return in_action_; }

  // The host may ask something of the duel in the middle of an action, between two of its batches (a room describes
  // the cards that a message moved), or between two actions. Such a question is an action of its own for the budget,
  // whose spending is set aside for as long as it lasts, so that what the host asks, which a replay does not, cannot
  // change where the duel's own action runs out. Within an action, its time still counts on the action's clock.
  class SideAction {
   public:
    explicit SideAction(ScriptBudget& budget);
    ~SideAction();
    SideAction(const SideAction&) = delete;
    SideAction& operator=(const SideAction&) = delete;

   private:
    ScriptBudget& budget_;
    int64_t action_used_;
    bool refusal_logged_;
    bool in_action_;
  };
  // Once the action's budget is spent, or the clock has stopped the duel, every call fails at once: only the first of
  // those errors is worth a line in the log. Answers whether this one is.
  bool ShouldLogError();

  // Whether the clock has ended a call, and then the script that it ended, as the log names it ("c10001", or the
  // puzzle's file). Every later call fails at once.
  bool stopped() const { return stopped_; }
  const std::string& stop_reason() const { return stop_reason_; }
  // The host knows whose effect it called, and names the script that the clock stops. Without one, the outermost
  // script function on the stack is named by its chunk.
  void SetStopNamer(std::function<std::string()> namer) { namer_ = std::move(namer); }

  // For each library function that a script calls. Raises the script error once the budget is spent.
  void ChargeLibraryCall(lua_State* state) { ChargeWork(state, kScriptCallCost); }
  // For work done in C, where the hook does not see it: charged before it starts, and refused, as the script error,
  // when it would take more than is left.
  void ChargeWork(lua_State* state, int64_t instructions);

  // What the core keeps in its own memory for the objects that scripts make through it (effects, groups, tokens)
  // counts against the cap as well. Reserving raises the script error when the cap would be passed; the bytes are
  // released when the object goes.
  void ReserveCoreMemory(lua_State* state, size_t bytes);
  void ReleaseCoreMemory(size_t bytes) { core_bytes_ -= std::min(bytes, core_bytes_); }

  // The core's own handles and references are never refused memory: a failure half-way would leave an object that the
  // core holds without its handle. They are few, and scripts cannot make them grow beyond the duel's cards.
  class CoreAllocation {
   public:
    explicit CoreAllocation(ScriptBudget& budget) : budget_(budget) { ++budget_.core_allocations_; }
    ~CoreAllocation() { --budget_.core_allocations_; }
    CoreAllocation(const CoreAllocation&) = delete;
    CoreAllocation& operator=(const CoreAllocation&) = delete;

   private:
    ScriptBudget& budget_;
  };

  // Figures, over the life of the interpreter. Calls and actions are counted to the nearest kScriptHookInterval.
  size_t heap_bytes() const { return heap_bytes_; }
  size_t peak_heap_bytes() const { return peak_heap_bytes_; }
  int64_t largest_call() const { return largest_call_; }
  int64_t largest_action() const { return largest_action_; }

  // Only the benchmark turns the hook off, to weigh what it costs. It counts from the next call from the core.
  static void EnableHook(bool enabled);

  // For the watchdog's thread. A call from the core is in progress while the call number is odd, and an action lasts
  // while its number stays. Expiring a call that is still in progress makes its next instruction fail.
  uint32_t call_number() const { return call_number_.load(std::memory_order_acquire); }
  uint32_t action_number() const { return action_number_.load(std::memory_order_acquire); }
  // The processor clock of the thread that runs the action in progress.
  clockid_t running_clock() const { return running_clock_.load(std::memory_order_relaxed); }
  void Expire(uint32_t call);

 private:
  static void* Allocate(void* budget, void* block, size_t old_size, size_t new_size);
  static void CountHook(lua_State* state, lua_Debug* record);
  void Enter(lua_State* state, Spent* coroutine);
  void Leave(Spent* coroutine);
  void BeginCall(lua_State* state);
  void EndCall();
  void Arm(lua_State* state, int interval) const;
  bool Charge(int64_t instructions);
  [[noreturn]] void RaiseSpent(lua_State* state);
  bool IsExpired() const;
  [[noreturn]] void StopByClock(lua_State* state);
  void Stop(std::string reason);
  size_t MemoryLeft() const;
  bool RefusesGrowth(size_t old_size, size_t new_size) const;

  const int64_t instructions_;
  const int64_t action_instructions_;
  const size_t memory_cap_;
  int depth_ = 0;  // Calls into scripts in progress; the first is the core's.
  int core_allocations_ = 0;
  int64_t used_ = 0;         // By the core's call in progress.
  int64_t action_used_ = 0;  // By the calls of the action in progress.
  bool spent_ = false;
  bool refusal_logged_ = false;
  bool in_action_ = false;
  bool stopped_ = false;
  std::string stop_reason_;
  std::function<std::string()> namer_;
  size_t heap_bytes_ = 0;
  size_t core_bytes_ = 0;  // Reserved for objects that the core keeps for scripts.
  size_t peak_heap_bytes_ = 0;
  int64_t largest_call_ = 0;
  int64_t largest_action_ = 0;

  // Shared with the watchdog's thread, which reads the numbers and may expire the call in progress.
  std::atomic<uint32_t> call_number_{0};
  std::atomic<uint32_t> action_number_{0};
  std::atomic<lua_State*> running_state_{nullptr};
  std::atomic<clockid_t> running_clock_{0};
  std::atomic<uint32_t> expired_call_{0};  // Never odd unless the watchdog has expired that call.
  std::atomic<bool> expiring_{false};
};

}  // namespace vantor
