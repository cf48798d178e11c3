// The instructions of a host's question that write in place: the change of a key's value that a table holds, and of an
// upvalue, which no function of Lua's tables sees. While the host asks, the linker's pass of Lua's look before each
// instruction (see cmake/Dependencies.cmake), which the count hook makes it take at every instruction, is followed
// here: an instruction that stores into a table or an upvalue that the question did not make is a script error before
// it runs. Outside the questions the pass costs one test of a thread's count.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <lua.hpp>

#include "core/script/budget.h"
#include "core/script/lua_strings.h"
#include "core/script/lua_tables.h"
#include "core/script/question_writes.h"

// Lua's own types and functions, as its library names them.
struct Table;
struct TString;
struct TValue;
const TValue* luaH_getshortstr(Table* table, TString* key);

namespace vantor {
namespace {

thread_local int instructions_watched = 0;

// What the interpreter lays out, as far as the look reads it: a value, its kind after it; a record of a call, which
// begins with the place of its function on the stack, its registers after it, and the top it may use; a Lua function
// (see core/script/lua_tables.h); an upvalue with the place of its value.
struct LuaValue {
  void* value;
  unsigned char type;
};
struct LuaCallStart {
  LuaValue* function;
  LuaValue* top;
};
struct LuaUpvalueStart {
  void* next;
  unsigned char type;
  unsigned char marked;
  unsigned char closes;
  LuaValue* value;
};

// The instructions that store in place, numbered as Lua's code numbers them, with the fields of an instruction.
constexpr unsigned kSetUpvalue = 10;       // UpValue[B] := R[A]
constexpr unsigned kSetTableUpvalue = 15;  // UpValue[A][K[B]] := RK(C)
constexpr unsigned kSetTable = 16;         // R[A][R[B]] := RK(C)
constexpr unsigned kSetInteger = 17;       // R[A][B] := RK(C)
constexpr unsigned kSetField = 18;         // R[A][K[B]] := RK(C)
constexpr unsigned OperationOf(uint32_t instruction) { return instruction & 0x7F; }
constexpr unsigned FieldA(uint32_t instruction) { return (instruction >> 7) & 0xFF; }
constexpr unsigned FieldB(uint32_t instruction) { return (instruction >> 16) & 0xFF; }

// A constructor's list fills only the table it has just made, and a light stores nothing: neither is looked at.

// Lua follows a chain of __newindex tables for a key that the table lacks at most this far.
constexpr int kLongestNewIndexChain = 2000;

// Where a thread keeps its top: found as the stack of a call grows by a value, the same for every duel's interpreter,
// which may open on any thread.
std::atomic<ptrdiff_t> top_at{-1};

int FindTop(lua_State* state) {
  lua_Debug running;
  if (!lua_getstack(state, 0, &running)) return 0;
  const auto* call = reinterpret_cast<const LuaCallStart*>(running.i_ci);
  for (ptrdiff_t at = 0; at + static_cast<ptrdiff_t>(sizeof(void*)) <= 96; at += sizeof(void*)) {
    LuaValue* held = nullptr;
    std::memcpy(&held, reinterpret_cast<const char*>(state) + at, sizeof(held));
    if (held != call->function + 1 + lua_gettop(state)) continue;
    lua_pushnil(state);
    std::memcpy(&held, reinterpret_cast<const char*>(state) + at, sizeof(held));
    const bool grew = held == call->function + 1 + lua_gettop(state);
    lua_pop(state, 1);
    if (grew) {
      top_at.store(at, std::memory_order_relaxed);
      return 0;
    }
  }
  return 0;
}

bool IsTable(const LuaValue* value) { return (value->type & 0x0F) == LUA_TTABLE; }

// Whether a store into `value` may land in a table that the question did not make: the table itself, or one that a
// __newindex of its metatable names, and so on along the chain. A store into a handle reaches only the core's
// functions, and an __newindex that is a function runs its own instructions, which are looked at in turn.
bool ReachesTheDuels(const ScriptBudget& budget, const LuaValue* value) {
  for (int link = 0; link <= kLongestNewIndexChain; ++link) {
    if (!IsTable(value)) return false;
    if (!budget.MadeInThisQuestion(value->value)) return true;
    auto* metatable = static_cast<Table*>(static_cast<const LuaTableStart*>(value->value)->metatable);
    if (!metatable) return false;
    value = reinterpret_cast<const LuaValue*>(
        luaH_getshortstr(metatable, static_cast<TString*>(const_cast<void*>(budget.newindex_name()))));
  }
  return true;
}

bool StoresIntoTheDuels(lua_State* state, const ScriptBudget& budget, uint32_t instruction) {
  const unsigned operation = OperationOf(instruction);
  if (operation != kSetUpvalue && (operation < kSetTableUpvalue || operation > kSetField)) return false;
  lua_Debug running;
  if (!lua_getstack(state, 0, &running)) return false;
  const LuaValue* function = reinterpret_cast<const LuaCallStart*>(running.i_ci)->function;
  const auto* closure = static_cast<const LuaClosureStart*>(function->value);
  const LuaValue* registers = function + 1;
  switch (operation) {
    case kSetUpvalue: return !budget.MadeInThisQuestion(closure->upvalues[FieldB(instruction)]);
    case kSetTableUpvalue:
      return ReachesTheDuels(budget,
                             static_cast<const LuaUpvalueStart*>(closure->upvalues[FieldA(instruction)])->value);
    default: return ReachesTheDuels(budget, &registers[FieldA(instruction)]);
  }
}

[[noreturn]] void RaiseInstructionsWrite(lua_State* state, bool upvalue) {
  lua_Debug running;
  lua_getstack(state, 0, &running);
  // As Lua does before it calls a hook: the registers above the top that the last call left stay as they are.
  LuaValue* const top = reinterpret_cast<const LuaCallStart*>(running.i_ci)->top;
  std::memcpy(reinterpret_cast<char*>(state) + top_at.load(std::memory_order_relaxed), &top, sizeof(top));
  luaL_where(state, 0);
  lua_pushstring(state, upvalue ? "cannot change an upvalue of the duel in an answer to the host"
                                : "cannot change a table of the duel in an answer to the host");
  lua_concat(state, 2);
  lua_error(state);
  __builtin_unreachable();
}

}  // namespace

void BeginWatchingQuestionsInstructions() { ++instructions_watched; }

void EndWatchingQuestionsInstructions() { --instructions_watched; }

void LearnWhatQuestionsInstructionsRead(lua_State* state) {
  ScriptBudget* budget = ScriptBudget::Find(state);
  if (!budget) return;
  if (top_at.load(std::memory_order_relaxed) < 0) {
    lua_pushcfunction(state, FindTop);
    lua_call(state, 0, 0);
  }
  lua_pushliteral(state, "__newindex");
  budget->set_newindex_name(lua_tostring(state, -1) - offsetof(LuaShortString, text));
  lua_pop(state, 1);
}

extern "C" {

// The mangled name of Lua's look before an instruction, of its build for C++.
int __real__Z14luaG_traceexecP9lua_StatePKj(lua_State* state, const uint32_t* next);

int __wrap__Z14luaG_traceexecP9lua_StatePKj(lua_State* state, const uint32_t* next) {
  if (instructions_watched == 0) [[likely]]
    return __real__Z14luaG_traceexecP9lua_StatePKj(state, next);
  const int trap = __real__Z14luaG_traceexecP9lua_StatePKj(state, next);
  const ScriptBudget* budget = ScriptBudget::Find(state);
  if (budget && budget->in_host_query() && budget->newindex_name() && top_at.load(std::memory_order_relaxed) >= 0 &&
      StoresIntoTheDuels(state, *budget, *next)) {
    RaiseInstructionsWrite(state, OperationOf(*next) == kSetUpvalue);
  }
  return trap;
}

}  // extern "C"

}  // namespace vantor
