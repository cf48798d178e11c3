// The instruction hook and the capped allocator of a duel's interpreter.
#include "core/objects/script_budget.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>

namespace vantor {
namespace {

std::atomic<bool> hook_enabled{true};

constexpr char kSpent[] = "the script ran too long";

// Lua calls this for an error that no protected call catches, and aborts when it returns.
int ReportPanic(lua_State* state) {
  const char* message = lua_tostring(state, -1);
  std::fprintf(stderr, "script interpreter panic: %s\n", message ? message : "(error object is not a string)");
  return 0;
}

}  // namespace

ScriptBudget::ScriptBudget(int64_t instructions, size_t memory_cap)
    : instructions_(instructions), memory_cap_(memory_cap) {}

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

void ScriptBudget::Enter(lua_State* state) {
  if (depth_++ > 0) {
    if (!Charge(kScriptCallCost)) Arm(state, 1);
    return;
  }
  used_ = 0;
  spent_ = false;
  clock_started_ = false;
  // The thread may still fail at every instruction from a call that spent its budget, or the benchmark may have
  // switched the hook. Setting it each time would cost as much as a short condition.
  const bool enabled = hook_enabled;
  const lua_Hook wanted = enabled ? CountHook : nullptr;
  const int wanted_count = enabled ? kScriptHookInterval : 0;  // Lua clears the count with the hook.
  if (lua_gethook(state) != wanted || lua_gethookcount(state) != wanted_count) Arm(state, kScriptHookInterval);
}

// Answers whether some budget is left.
bool ScriptBudget::Charge(int64_t instructions) {
  if (spent_) return false;
  // A charge for work in C can be any size: it must not wrap the count.
  spent_ = instructions >= instructions_ - used_;
  used_ = spent_ ? instructions_ : used_ + instructions;
  return !spent_;
}

void ScriptBudget::ChargeWork(lua_State* state, int64_t instructions) {
  if (depth_ == 0 || !hook_enabled || Charge(instructions)) return;
  Arm(state, 1);
  luaL_error(state, kSpent);
}

void ScriptBudget::Leave() {
  if (--depth_ > 0) return;
  largest_call_ = std::max(largest_call_, used_);
  spent_ = false;
}

bool ScriptBudget::IsOutOfTime() {
  const auto now = std::chrono::steady_clock::now();
  if (!clock_started_) {
    clock_started_ = true;
    started_ = now;
  }
  return now - started_ >= kScriptTimeLimit;
}

void ScriptBudget::CountHook(lua_State* state, lua_Debug*) {
  void* owner = nullptr;
  lua_getallocf(state, &owner);
  ScriptBudget& budget = *static_cast<ScriptBudget*>(owner);
  if (budget.Charge(kScriptHookInterval) && !budget.IsOutOfTime()) return;
  budget.spent_ = true;
  budget.Arm(state, 1);
  luaL_error(state, kSpent);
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
