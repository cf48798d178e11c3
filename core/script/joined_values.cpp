// The record of a running call keeps a pointer to its next instruction, which the interpreter updates before each
// hook: it is found as the one word of the record that moves on by an instruction at each step of a chunk with no
// jumps, and what it points at is read as the interpreter encodes instructions.
#include "core/script/joined_values.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <lua.hpp>
#include <vector>

namespace vantor {
namespace {

using Instruction = uint32_t;

// An instruction keeps its operation in its lowest bits; a join is this operation.
constexpr Instruction kOperationMask = 0x7F;
constexpr Instruction kJoin = 53;
// A call ends in one of these: a tail call, or one of the three returns.
constexpr Instruction kTailCall = 69;
constexpr Instruction kLastReturn = 72;
// The chunk's own return, with which the probe ends.
constexpr Instruction kReturn = 70;
// The words of a call's record that may hold the pointer: it follows the call's function, its top and its links.
constexpr int kCandidates = 8;
// Straight on, with exactly one join: two constants loaded, copied, joined, and the chunk's return.
constexpr char kProbe[] = "local a, b = 'probe', 'd' local c = a .. b";
constexpr size_t kLeastSteps = 4;

using Words = std::array<uintptr_t, kCandidates>;
thread_local std::vector<Words>* watched = nullptr;

const Instruction* NextInstruction(const lua_Debug* record, ptrdiff_t offset) {
  const Instruction* next = nullptr;
  std::memcpy(&next, reinterpret_cast<const char*>(record->i_ci) + offset, sizeof(next));
  return next;
}

void WatchStep(lua_State*, lua_Debug* record) {
  Words words{};
  for (int word = 0; word < kCandidates; ++word) {
    std::memcpy(&words[word], reinterpret_cast<const char*>(record->i_ci) + word * sizeof(uintptr_t),
                sizeof(uintptr_t));
  }
  watched->push_back(words);
}

// The word moves on by one instruction at every step.
bool MovesByAnInstruction(const std::vector<Words>& steps, int word) {
  if (steps.size() < kLeastSteps) return false;
  for (size_t step = 1; step < steps.size(); ++step) {
    if (steps[step][word] != steps[step - 1][word] + sizeof(Instruction)) return false;
  }
  return true;
}

Instruction OperationAt(const Words& step, int word) {
  Instruction next = 0;
  std::memcpy(&next, reinterpret_cast<const Instruction*>(step[word]) - 1, sizeof(next));
  return next & kOperationMask;
}

int JoinsAmong(const std::vector<Words>& steps, int word) {
  int joins = 0;
  for (const Words& step : steps) joins += OperationAt(step, word) == kJoin ? 1 : 0;
  return joins;
}

// The operations are numbered as this interpreter numbers them: the probe's last step is its return.
bool EndsInAReturn(const std::vector<Words>& steps, int word) { return OperationAt(steps.back(), word) == kReturn; }

}  // namespace

JoinedValues JoinedValues::Find(lua_State* state) {
  JoinedValues found;
  std::vector<Words> steps;
  watched = &steps;
  if (luaL_loadstring(state, kProbe) == LUA_OK) {
    lua_sethook(state, WatchStep, LUA_MASKCOUNT, 1);
    const bool ran = lua_pcall(state, 0, 0, 0) == LUA_OK;
    lua_sethook(state, nullptr, 0, 0);
    if (!ran) lua_pop(state, 1);
  } else {
    lua_pop(state, 1);
  }
  watched = nullptr;
  int matches = 0;
  for (int word = 0; word < kCandidates; ++word) {
    if (!MovesByAnInstruction(steps, word) || JoinsAmong(steps, word) != 1 || !EndsInAReturn(steps, word)) continue;
    found.next_instruction_at_ = static_cast<ptrdiff_t>(word * sizeof(uintptr_t));
    ++matches;
  }
  if (matches != 1) found.next_instruction_at_ = kNotFound;
  return found;
}

// The interpreter points past the instruction that it runs next.
JoinedValues::Work JoinedValues::NextWork(const lua_Debug* record) const {
  if (next_instruction_at_ == kNotFound || record->i_ci == nullptr) return Work::kPlain;
  const Instruction* after = NextInstruction(record, next_instruction_at_);
  if (after == nullptr) return Work::kPlain;
  Instruction next = 0;
  std::memcpy(&next, after - 1, sizeof(next));
  const Instruction operation = next & kOperationMask;
  if (operation == kJoin) return Work::kJoin;
  if (operation >= kTailCall && operation <= kLastReturn) return Work::kCallEnd;
  return Work::kPlain;
}

}  // namespace vantor
