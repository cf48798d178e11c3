// What one duel's scripts may spend: a number of Lua instructions for each call from the core, and a cap on the memory
// of the whole interpreter. Cards, puzzles and packages come from downloads, and neither a loop nor a hoard of theirs
// may hold up a room or take the machine. Running out of either is a script error like any other.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

struct lua_Debug;
struct lua_State;

namespace vantor {

// The longest call of the starter set, over its puzzles and 10,000 random duels, takes about 70,000 instructions: this
// is well over a thousand times that, and a loop spends it in under a second.
inline constexpr int64_t kScriptInstructionBudget = 100'000'000;
// The largest heap of a duel's interpreter over the same duels is about 0.9 MB.
inline constexpr size_t kScriptMemoryCap = size_t{256} << 20;
// A few single instructions do work that grows with their operands without allocating: comparing two long strings
// that are equal, or a call that copies a long list of values. The budget cannot weigh them, so a call from the core
// also ends once it has run this long by the clock. No real call comes near it: the longest takes about a
// millisecond. Only a script that would have hung the duel ends by the clock, so a replay of any other duel is the same
// on every machine.
inline constexpr std::chrono::milliseconds kScriptTimeLimit{2000};
// How many instructions pass between two looks at the budget.
inline constexpr int kScriptHookInterval = 1000;
// What a call from a script into the core, or from the core back into a script, counts for. Either takes the time of
// a hundred instructions or more, and a loop of them must end as soon as a loop of instructions.
inline constexpr int64_t kScriptCallCost = 100;

class ScriptBudget {
 public:
  explicit ScriptBudget(int64_t instructions = kScriptInstructionBudget, size_t memory_cap = kScriptMemoryCap);
  ScriptBudget(const ScriptBudget&) = delete;
  ScriptBudget& operator=(const ScriptBudget&) = delete;

  // A new interpreter that allocates from this budget and watches its instructions. The caller closes it, before the
  // budget goes.
  lua_State* NewState();
  // Threads that the core makes are watched as well: the hook belongs to each thread.
  void Watch(lua_State* thread);

  // Scripts run only inside one of these. The outermost starts a fresh budget for its thread; once the budget is spent,
  // every further instruction fails, so a script that catches the error and tries again meets it again, until the
  // outermost call returns to the core.
  class Run {
   public:
    Run(ScriptBudget& budget, lua_State* state) : budget_(budget) { budget_.Enter(state); }
    ~Run() { budget_.Leave(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    ScriptBudget& budget_;
  };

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

  // Figures, over the life of the interpreter. Calls are counted to the nearest kScriptHookInterval.
  size_t heap_bytes() const { return heap_bytes_; }
  size_t peak_heap_bytes() const { return peak_heap_bytes_; }
  int64_t largest_call() const { return largest_call_; }

  // Only the benchmark turns the hook off, to weigh what it costs. It counts from the next call from the core.
  static void EnableHook(bool enabled);

 private:
  static void* Allocate(void* budget, void* block, size_t old_size, size_t new_size);
  static void CountHook(lua_State* state, lua_Debug* record);
  void Enter(lua_State* state);
  void Leave();
  void Arm(lua_State* state, int interval) const;
  bool Charge(int64_t instructions);
  bool IsOutOfTime();
  size_t MemoryLeft() const;
  bool RefusesGrowth(size_t old_size, size_t new_size) const;

  const int64_t instructions_;
  const size_t memory_cap_;
  int depth_ = 0;  // Calls into scripts in progress; the first is the core's.
  int core_allocations_ = 0;
  int64_t used_ = 0;  // By the core's call in progress.
  bool spent_ = false;
  // The clock starts at the hook's first look in a call, so that short calls never read it.
  bool clock_started_ = false;
  std::chrono::steady_clock::time_point started_;
  size_t heap_bytes_ = 0;
  size_t core_bytes_ = 0;  // Reserved for objects that the core keeps for scripts.
  size_t peak_heap_bytes_ = 0;
  int64_t largest_call_ = 0;
};

}  // namespace vantor
