// The instruction hook and the capped allocator of a duel's interpreter.
#include "core/script/budget.h"

#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string_view>
#include <thread>
#include <utility>

#include "core/script/watchdog.h"

namespace vantor {
namespace {

std::atomic<bool> hook_enabled{true};

constexpr char kSpent[] = "the script ran too long";
constexpr char kActionSpent[] = "the scripts of this action ran too long";
constexpr char kStopped[] = "%s: the script ran too long by the clock, and the duel stops";
constexpr char kUnnamed[] = "a script";

// Lua calls this for an error that no protected call catches, and aborts when it returns.
int ReportPanic(lua_State* state) {
  const char* message = lua_tostring(state, -1);
  std::fprintf(stderr, "script interpreter panic: %s\n", message ? message : "(error object is not a string)");
  return 0;
}

// The outermost script function of the running call, which belongs to the card or puzzle whose effect the core called:
// the chunk "./script/c10001.lua" names card 10001 as "c10001", and a puzzle by its file's name.
std::string NameRunningScript(lua_State* state) {
  std::string source;
  lua_Debug record;
  for (int level = 0; lua_getstack(state, level, &record) != 0; ++level) {
    if (lua_getinfo(state, "S", &record) != 0 && record.what != std::string_view("C")) source = record.source;
  }
  if (source.empty()) return kUnnamed;
  std::string_view name(source);
  if (name.starts_with('@') || name.starts_with('=')) name.remove_prefix(1);
  name.remove_prefix(std::min(name.size(), name.find_last_of('/') + 1));
  constexpr std::string_view kExtension = ".lua";
  const std::string_view stem = name.substr(0, name.size() - std::min(name.size(), kExtension.size()));
  const bool card_script = name.ends_with(kExtension) && stem.size() > 1 && stem.front() == 'c' &&
                           stem.find_first_not_of("0123456789", 1) == std::string_view::npos;
  return std::string(card_script ? stem : name);
}

// The processor time of this thread, for the watchdog to read from its own.
clockid_t ThisThreadClock() {
  thread_local const clockid_t clock = [] {
    clockid_t own = CLOCK_THREAD_CPUTIME_ID;
    pthread_getcpuclockid(pthread_self(), &own);
    return own;
  }();
  return clock;
}

}  // namespace

ScriptBudget::ScriptBudget(int64_t instructions, int64_t action, size_t memory_cap)
    : instructions_(instructions), action_instructions_(action), memory_cap_(memory_cap) {
  running_clock_.store(ThisThreadClock(), std::memory_order_relaxed);
  ScriptWatchdog::Watch(*this);
}

ScriptBudget::~ScriptBudget() { ScriptWatchdog::Forget(*this); }

void ScriptBudget::EnableHook(bool enabled) { hook_enabled = enabled; }

lua_State* ScriptBudget::NewState() {
  lua_State* state = lua_newstate(Allocate, this);
  if (state) {
    lua_atpanic(state, ReportPanic);
    Watch(state);
  }
  return state;
}

void ScriptBudget::Watch(lua_State* thread) { Arm(thread, kScriptHookInterval); }

void ScriptBudget::Arm(lua_State* state, int interval) const {
  if (hook_enabled) {
    lua_sethook(state, CountHook, LUA_MASKCOUNT, interval);
  } else {
    lua_sethook(state, nullptr, 0, 0);
  }
}

// A duel is used by one thread at a time, which may change between two actions: the scripts of an action run on the
// thread that began it.
void ScriptBudget::StartAction() {
  running_clock_.store(ThisThreadClock(), std::memory_order_relaxed);
  action_used_ = 0;
  in_action_ = true;
  if (!stopped_) refusal_logged_ = false;
  action_number_.store(action_number_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

ScriptBudget::SideAction::SideAction(ScriptBudget& budget)
    : budget_(budget),
      action_used_(budget.action_used_),
      refusal_logged_(budget.refusal_logged_),
      in_action_(budget.in_action_) {
  if (!in_action_) {
    budget_.StartAction();
    return;
  }
  budget_.action_used_ = 0;
  if (!budget_.stopped_) budget_.refusal_logged_ = false;
}

ScriptBudget::SideAction::~SideAction() {
  budget_.action_used_ = action_used_;
  budget_.in_action_ = in_action_;
  if (!budget_.stopped_) budget_.refusal_logged_ = refusal_logged_;
}

bool ScriptBudget::ShouldLogError() {
  const bool refusing = stopped_ || action_used_ >= action_instructions_;
  return !refusing || !std::exchange(refusal_logged_, true);
}

void ScriptBudget::Enter(lua_State* state, Spent* coroutine) {
  if (depth_++ > 0) {
    if (!Charge(kScriptCallCost)) Arm(state, 1);
    return;
  }
  const bool resumed = coroutine && coroutine->begun;
  used_ = resumed ? coroutine->instructions : 0;
  spent_ = false;
  if (coroutine) coroutine->begun = true;
  BeginCall(state);
  // A fresh call counts from a fresh countdown, and a resumed coroutine goes on with its thread's own. With the hook
  // off, the benchmark weighs calls that never set it.
  if (!hook_enabled) {
    if (lua_gethook(state) != nullptr) Arm(state, 0);
  } else if (!resumed || lua_gethook(state) != CountHook) {
    Arm(state, kScriptHookInterval);
  }
  if (!Charge(resumed ? kScriptResumeCost : kScriptCallCost)) Arm(state, 1);
}

void ScriptBudget::Leave(Spent* coroutine) {
  if (--depth_ > 0) return;
  EndCall();
  largest_call_ = std::max(largest_call_, used_);
  largest_action_ = std::max(largest_action_, action_used_);
  if (coroutine) coroutine->instructions = used_;
  spent_ = false;
}

void ScriptBudget::BeginCall(lua_State* state) {
  running_state_.store(state, std::memory_order_relaxed);
  call_number_.store(call_number_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// The watchdog must be done with the call's thread before the core may let the thread go.
void ScriptBudget::EndCall() {
  const uint32_t call = call_number_.load(std::memory_order_relaxed);
  call_number_.store(call + 1, std::memory_order_seq_cst);
  while (expiring_.load(std::memory_order_seq_cst)) std::this_thread::yield();
  // The clock ran out at the call's very end, before another instruction could fail.
  if (expired_call_.load(std::memory_order_acquire) == call && !stopped_) Stop(namer_ ? namer_() : kUnnamed);
}

// Runs on the watchdog's thread. lua_sethook is the one function of Lua that may be called from outside the thread
// that runs it: the next instruction then calls the hook, which sees the call expired.
void ScriptBudget::Expire(uint32_t call) {
  expiring_.store(true, std::memory_order_seq_cst);
  if (call_number_.load(std::memory_order_seq_cst) == call) {
    expired_call_.store(call, std::memory_order_release);
    if (hook_enabled) lua_sethook(running_state_.load(std::memory_order_relaxed), CountHook, LUA_MASKCOUNT, 1);
  }
  expiring_.store(false, std::memory_order_seq_cst);
}

// The error that says so is logged even when the action's budget was spent before.
void ScriptBudget::Stop(std::string reason) {
  stopped_ = true;
  stop_reason_ = std::move(reason);
  refusal_logged_ = false;
}

bool ScriptBudget::IsExpired() const {
  return expired_call_.load(std::memory_order_acquire) == call_number_.load(std::memory_order_relaxed);
}

// Answers whether some budget is left, of the call's and of the action's.
bool ScriptBudget::Charge(int64_t instructions) {
  if (spent_ || stopped_) return false;
  // A charge for work in C can be any size: it must not wrap the count.
  const int64_t left = std::min(instructions_ - used_, action_instructions_ - action_used_);
  spent_ = instructions >= left;
  const int64_t charged = spent_ ? std::max<int64_t>(left, 0) : instructions;
  used_ += charged;
  action_used_ += charged;
  return !spent_;
}

void ScriptBudget::RaiseSpent(lua_State* state) {
  Arm(state, 1);
  luaL_error(state, action_used_ >= action_instructions_ ? kActionSpent : kSpent);
  std::abort();  // luaL_error does not return.
}

void ScriptBudget::ChargeWork(lua_State* state, int64_t instructions) {
  if (depth_ == 0 || !hook_enabled || Charge(instructions)) return;
  if (IsExpired() || stopped_) StopByClock(state);
  RaiseSpent(state);
}

void ScriptBudget::StopByClock(lua_State* state) {
  Arm(state, 1);
  if (!stopped_) Stop(namer_ ? namer_() : NameRunningScript(state));
  lua_pushfstring(state, kStopped, stop_reason_.c_str());
  lua_error(state);
  std::abort();  // lua_error does not return.
}

void ScriptBudget::CountHook(lua_State* state, lua_Debug*) {
  void* owner = nullptr;
  lua_getallocf(state, &owner);
  ScriptBudget& budget = *static_cast<ScriptBudget*>(owner);
  if (budget.IsExpired() || budget.stopped_) budget.StopByClock(state);
  if (budget.Charge(kScriptHookInterval)) return;
  budget.RaiseSpent(state);
}

size_t ScriptBudget::MemoryLeft() const { return memory_cap_ - std::min(heap_bytes_ + core_bytes_, memory_cap_); }

void ScriptBudget::ReserveCoreMemory(lua_State* state, size_t bytes) {
  if (depth_ > 0 && bytes > MemoryLeft()) luaL_error(state, "not enough memory");
  core_bytes_ += bytes;
}

bool ScriptBudget::RefusesGrowth(size_t old_size, size_t new_size) const {
  // Outside a script the core is pushing its own arguments, and a refusal there would have nobody to catch it.
  if (depth_ == 0 || core_allocations_ > 0 || new_size <= old_size) return false;
  return new_size - old_size > MemoryLeft();
}

void* ScriptBudget::Allocate(void* owner, void* block, size_t old_size, size_t new_size) {
  ScriptBudget& budget = *static_cast<ScriptBudget*>(owner);
  // For a new block Lua passes the kind of object in place of its old size.
  if (!block) old_size = 0;
  if (new_size == 0) {
    std::free(block);
    budget.heap_bytes_ -= old_size;
    return nullptr;
  }
  if (budget.RefusesGrowth(old_size, new_size)) return nullptr;
  void* moved = std::realloc(block, new_size);
  if (!moved) return nullptr;
  budget.heap_bytes_ += new_size - old_size;  // Wraps correctly when the block shrinks.
  budget.peak_heap_bytes_ = std::max(budget.peak_heap_bytes_, budget.heap_bytes_);
  return moved;
}

}  // namespace vantor
