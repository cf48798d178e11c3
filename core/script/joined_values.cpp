// The record of a running call keeps a pointer to its next instruction, which the interpreter updates before each
// hook: it is found as the one word of the record that moves on by an instruction at each step of a chunk with no
// jumps, and what it points at is read as the interpreter encodes instructions.
//
// The operands of a comparison, a lookup or a copy are read through the interpreter's own debug interface, as locals
// of the running call: its registers by number, its extra arguments below them, and the top of its stack, which the
// hook keeps where a list of values ends. A second probe runs each such operation on values of known sizes, and the
// operations are read only where each was found under its number, with the sizes it was given.
//
// A method's lookup may take its name from the function's constants, which the debug interface does not show: the
// look reads it as the interpreter lays out a function, its prototype and a long string, only where the prototype it
// finds holds the very instruction that the look meets, and only where the probe's method of a known long name was
// read so.
#include "core/script/joined_values.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <lua.hpp>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/script/compile_cost.h"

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

// The operations whose work grows with their operands, and where their operands lie: each operand is a register but
// where named otherwise, and a list of values runs from its first register to the top of the stack.
constexpr Instruction kGetTableInUpvalue = 11;  // table in upvalue B
constexpr Instruction kGetTable = 12;           // key in C
constexpr Instruction kGetInteger = 13;
constexpr Instruction kGetField = 14;
constexpr Instruction kSetTableInUpvalue = 15;  // table in upvalue A
constexpr Instruction kSetTable = 16;           // key in B
constexpr Instruction kSetInteger = 17;
constexpr Instruction kSetField = 18;
constexpr Instruction kSelf = 20;   // key in C, a constant where k is set
constexpr Instruction kEqual = 57;  // A and B
constexpr Instruction kLess = 58;
constexpr Instruction kLessOrEqual = 59;
constexpr Instruction kEqualConstant = 60;  // A, and a constant that the look cannot read, as long as A at most
constexpr Instruction kCall = 68;           // the arguments after the function at A, to the top where B is 0
constexpr Instruction kValueReturn = 70;    // from A to the top where B is 0
constexpr Instruction kSetList = 78;        // after the table at A, to the top where B is 0
constexpr Instruction kForPrepare = 74;     // the start, limit and step at A, A + 1 and A + 2, read from text too
constexpr Instruction kVararg = 80;         // all the extra arguments where C is 0
// Lua compares a string up to this long by its identity, since it keeps one string of each such text.
constexpr size_t kLongestInternedString = 40;
// A list that fits in a call's registers is copied within the time of its instructions.
constexpr int64_t kMostRegisters = 255;
// Lua follows a chain of __index or __newindex tables this far before it gives up.
constexpr int64_t kLongestChain = 2000;
// A lookup that passes through a few tables, as a class's does through its bases, is within the time of its
// instruction.
constexpr int64_t kFewChainedTables = 4;

constexpr int OperandA(Instruction instruction) { return static_cast<int>((instruction >> 7) & 0xFF); }
constexpr bool OperandK(Instruction instruction) { return ((instruction >> 15) & 1) != 0; }
constexpr int OperandB(Instruction instruction) { return static_cast<int>((instruction >> 16) & 0xFF); }
constexpr int OperandC(Instruction instruction) { return static_cast<int>((instruction >> 24) & 0xFF); }

// A method's name as long as no other string of the probe, past the longest that Lua interns.
const std::string kProbedMethod(65, 'n');
// The second probe: each operation that compares or looks up a long string meets strings of lengths of its own, and
// each that copies meets a list of kProbedValues, longer than the calls' frames.
constexpr int kProbedValues = 30;
const std::string kOperandProbe = [] {
  std::string probe =
      "local s = '0123456789012345678901234' local a, b, c = s .. s, s .. s, 'probe' local d = a .. c "
      "local e, t = d .. c, {} local _ = a == b _ = e < d _ = a <= e _ = e == 'probe' _ = t[d] t[e] = 1 "
      "for _ = a, 0 do end "
      "local m = ... local function k() end _ = m.x _ = m[1] _ = m[c] m.f = k m[2] = 1 m[c] = 1 m:f() ";
  probe += "m:" + kProbedMethod + "() ";
  probe +=
      "local function h() _ = m.x m.y = 1 end h() "
      "local function g(...) return ... end local function f(...) g(...) local _ = {...} return g(...) end f(0";
  for (int value = 1; value < kProbedValues; ++value) probe += ", 0";
  return probe + ")";
}();
// The table m that the probe is given reaches kProbedChain tables beyond it by __index, and as many by __newindex.
constexpr int64_t kProbedChain = 2;
// What each operation must be seen to work on, and nothing else: 50 bytes for a and b, 55 for d, 60 for e, 65 for the
// method's name.
const std::pair<Instruction, int64_t> kProbedWork[] = {
    {kEqual, 50},
    {kLess, 55},
    {kLessOrEqual, 50},
    {kEqualConstant, 60},
    {kForPrepare, 50},
    {kGetTable, 55},
    {kSetTable, 60},
    {kVararg, kProbedValues},
    {kCall, kProbedValues},
    {kSetList, kProbedValues},
    {kTailCall, kProbedValues},
    {kValueReturn, kProbedValues},
};
constexpr std::pair<Instruction, int64_t> kProbedConstant = {kSelf, 65};
// The operations that look up a key in m, each of which must be seen to pass through the chain, and nothing else.
constexpr Instruction kChainedLookups[] = {kGetTableInUpvalue, kGetTable,   kGetInteger, kGetField, kSetTableInUpvalue,
                                           kSetTable,          kSetInteger, kSetField,   kSelf};

using Words = std::array<uintptr_t, kCandidates>;
thread_local std::vector<Words>* watched = nullptr;
std::atomic<bool> constants_unread_for_tests{false};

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

// The length of the string at `local` of the running call, and the string's object: none where it is no string.
struct StringAt {
  size_t length = 0;
  const void* object = nullptr;
  const char* bytes = nullptr;  // Kept alive by the register that holds the string.
};

StringAt ReadString(lua_State* state, const lua_Debug* record, int local) {
  if (lua_getlocal(state, record, local) == nullptr) return {};
  StringAt found;
  if (lua_type(state, -1) == LUA_TSTRING) {
    found = {.object = lua_topointer(state, -1)};
    found.bytes = lua_tolstring(state, -1, &found.length);
  }
  lua_pop(state, 1);
  return found;
}

StringAt ReadRegister(lua_State* state, const lua_Debug* record, int reg) { return ReadString(state, record, reg + 1); }

size_t LongOrNone(size_t length) { return length > kLongestInternedString ? length : 0; }

template <typename T>
T ReadAt(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// Where this interpreter keeps what the look reads of a function: its prototype in its closure; the count of its
// constants and of its instructions, and where they lie, in the prototype; and the length of a long string.
#if LUA_VERSION_NUM == 504
constexpr bool kKnowsFunctionLayout = sizeof(void*) == 8;
#else
constexpr bool kKnowsFunctionLayout = false;
#endif
constexpr size_t kPrototypeInClosure = 24;
constexpr size_t kConstantCountInPrototype = 20;
constexpr size_t kInstructionCountInPrototype = 24;
constexpr size_t kConstantsInPrototype = 56;
constexpr size_t kInstructionsInPrototype = 64;
constexpr size_t kValueBytes = 16;
constexpr size_t kTypeInValue = 8;
constexpr unsigned char kLongStringType = LUA_TSTRING | (1 << 4) | (1 << 6);  // its variant, and collectable
constexpr size_t kLengthInLongString = 16;

// The prototype of the running function, read where it holds the instruction that `after` points past, or none.
const char* PrototypeHolding(lua_State* state, const lua_Debug* record, const Instruction* after) {
  if (!kKnowsFunctionLayout || after == nullptr) return nullptr;
  if (lua_getinfo(state, "f", const_cast<lua_Debug*>(record)) == 0) return nullptr;
  const bool script = lua_isfunction(state, -1) && !lua_iscfunction(state, -1);
  const auto* closure = static_cast<const char*>(lua_topointer(state, -1));
  lua_pop(state, 1);
  if (!script || closure == nullptr) return nullptr;
  const auto* prototype = ReadAt<const char*>(closure + kPrototypeInClosure);
  if (prototype == nullptr) return nullptr;
  const auto* code = ReadAt<const Instruction*>(prototype + kInstructionsInPrototype);
  const int instructions = ReadAt<int>(prototype + kInstructionCountInPrototype);
  if (code == nullptr || after <= code || after > code + instructions) return nullptr;
  return prototype;
}

// The instructions of a prototype that PrototypeHolding found.
std::span<const Instruction> CodeOf(const char* prototype) {
  return {ReadAt<const Instruction*>(prototype + kInstructionsInPrototype),
          static_cast<size_t>(ReadAt<int>(prototype + kInstructionCountInPrototype))};
}

// The length of the constant `index` of the running function where it is a long string, or nothing; `after` points
// past the instruction that the look meets, which the function's prototype must hold.
size_t LongConstant(lua_State* state, const lua_Debug* record, const Instruction* after, int index) {
  const char* prototype = PrototypeHolding(state, record, after);
  if (prototype == nullptr) return 0;
  if (index < 0 || index >= ReadAt<int>(prototype + kConstantCountInPrototype)) return 0;
  const char* value = ReadAt<const char*>(prototype + kConstantsInPrototype) + index * kValueBytes;
  if (ReadAt<unsigned char>(value + kTypeInValue) != kLongStringType) return 0;
  return ReadAt<size_t>(ReadAt<const char*>(value) + kLengthInLongString);
}

// The extra arguments are numbered down from -1: the count is the last number that names one.
int64_t ExtraArguments(lua_State* state, const lua_Debug* record) {
  const auto names = [&](int64_t count) {
    if (lua_getlocal(state, record, -static_cast<int>(count)) == nullptr) return false;
    lua_pop(state, 1);
    return true;
  };
  int64_t named = 0;
  int64_t unnamed = 1;
  while (names(unnamed)) {
    named = unnamed;
    unnamed *= 2;
  }
  while (unnamed - named > 1) {
    const int64_t middle = named + (unnamed - named) / 2;
    (names(middle) ? named : unnamed) = middle;
  }
  return named;
}

// The values from register `first` to the top, where the instruction takes them to the top.
int64_t ValuesFrom(lua_State* state, int first, bool to_top) {
  return to_top ? std::max(lua_gettop(state) - first, 0) : 0;
}

// The bytes that the comparison or lookup `instruction`, which ends at `after`, reads, or the values that the copy
// moves.
int64_t OperandWork(lua_State* state, const lua_Debug* record, const Instruction* after, Instruction instruction) {
  switch (instruction & kOperationMask) {
    case kEqual: {
      const StringAt a = ReadRegister(state, record, OperandA(instruction));
      const StringAt b = ReadRegister(state, record, OperandB(instruction));
      const bool compared = a.object && b.object && a.object != b.object && a.length == b.length;
      return compared ? static_cast<int64_t>(LongOrNone(a.length)) : 0;
    }
    case kLess:
    case kLessOrEqual: {
      const StringAt a = ReadRegister(state, record, OperandA(instruction));
      const StringAt b = ReadRegister(state, record, OperandB(instruction));
      return a.object && b.object ? static_cast<int64_t>(LongOrNone(std::min(a.length, b.length))) : 0;
    }
    case kEqualConstant: {
      // The constant lies in a chunk, which is no longer than a chunk may be.
      const size_t length = ReadRegister(state, record, OperandA(instruction)).length;
      return static_cast<int64_t>(LongOrNone(std::min(length, kScriptChunkSizeLimit)));
    }
    case kGetTable: return static_cast<int64_t>(LongOrNone(ReadRegister(state, record, OperandC(instruction)).length));
    case kSetTable: return static_cast<int64_t>(LongOrNone(ReadRegister(state, record, OperandB(instruction)).length));
    case kSelf: {
      const size_t length = OperandK(instruction) ? LongConstant(state, record, after, OperandC(instruction))
                                                  : ReadRegister(state, record, OperandC(instruction)).length;
      return static_cast<int64_t>(LongOrNone(length));
    }
    case kForPrepare: {
      int64_t bytes = 0;
      for (int reg = OperandA(instruction); reg < OperandA(instruction) + 3; ++reg) {
        bytes += static_cast<int64_t>(LongOrNone(ReadRegister(state, record, reg).length));
      }
      return bytes;
    }
    case kVararg: return OperandC(instruction) == 0 ? ExtraArguments(state, record) : 0;
    case kValueReturn: return ValuesFrom(state, OperandA(instruction), OperandB(instruction) == 0);
    case kCall:
    case kTailCall:
    case kSetList: return ValuesFrom(state, OperandA(instruction) + 1, OperandB(instruction) == 0);
    default: return 0;
  }
}

// How many tables a lookup in the value on top of the stack may pass through beyond it, by the `field` of each one's
// metatable, read raw as Lua reads it; the value is popped.
int64_t ChainedTables(lua_State* state, const char* field) {
  int64_t tables = 0;
  while (tables < kLongestChain && lua_getmetatable(state, -1)) {
    lua_pushstring(state, field);
    const bool chained = lua_rawget(state, -2) == LUA_TTABLE;
    lua_remove(state, -2);
    lua_remove(state, -2);
    if (!chained) break;
    ++tables;
  }
  lua_pop(state, 1);
  return tables;
}

// The tables beyond the one that the lookup `instruction` starts in that it may pass through where the key is missing.
int64_t ChainWork(lua_State* state, const lua_Debug* record, Instruction instruction) {
  const auto in_register = [&](int reg, const char* field) -> int64_t {
    if (lua_getlocal(state, record, reg + 1) == nullptr) return 0;
    return ChainedTables(state, field);
  };
  const auto in_upvalue = [&](int upvalue, const char* field) -> int64_t {
    if (lua_getinfo(state, "f", const_cast<lua_Debug*>(record)) == 0) return 0;
    const bool found = lua_getupvalue(state, -1, upvalue + 1) != nullptr;
    lua_remove(state, found ? -2 : -1);
    return found ? ChainedTables(state, field) : 0;
  };
  switch (instruction & kOperationMask) {
    case kGetTableInUpvalue: return in_upvalue(OperandB(instruction), "__index");
    case kGetTable:
    case kGetInteger:
    case kGetField:
    case kSelf: return in_register(OperandB(instruction), "__index");
    case kSetTableInUpvalue: return in_upvalue(OperandA(instruction), "__newindex");
    case kSetTable:
    case kSetInteger:
    case kSetField: return in_register(OperandA(instruction), "__newindex");
    default: return 0;
  }
}

// An ordering compares as the locale does, a piece at a time between the zero bytes of the strings, where they are
// alike: the pieces that the ordering `instruction` of two long strings passes.
int64_t CollatedPieces(lua_State* state, const lua_Debug* record, Instruction instruction) {
  const StringAt a = ReadRegister(state, record, OperandA(instruction));
  const StringAt b = ReadRegister(state, record, OperandB(instruction));
  if (!a.bytes || !b.bytes || LongOrNone(std::min(a.length, b.length)) == 0) return 0;
  // Counted in one pass: a string of zero bytes alone would cost a search for each.
  return std::count(a.bytes, a.bytes + std::min(a.length, b.length), '\0');
}

// The most pieces that an ordering among the instructions around the next one, kNearbyInstructions before it and as
// many after it, would compare, read from the registers as they are now.
constexpr ptrdiff_t kNearbyInstructions = 4;
int64_t NearbyCollatedPieces(lua_State* state, const lua_Debug* record, const Instruction* after) {
  const char* prototype = PrototypeHolding(state, record, after);
  if (prototype == nullptr) return 0;
  const std::span<const Instruction> code = CodeOf(prototype);
  const ptrdiff_t next = after - 1 - code.data();
  const ptrdiff_t first = std::max<ptrdiff_t>(next - kNearbyInstructions, 0);
  const ptrdiff_t last = std::min<ptrdiff_t>(next + kNearbyInstructions, static_cast<ptrdiff_t>(code.size()) - 1);
  int64_t pieces = 0;
  for (ptrdiff_t at = first; at <= last; ++at) {
    const Instruction operation = code[at] & kOperationMask;
    if (at == next || (operation != kLess && operation != kLessOrEqual)) continue;
    pieces = std::max(pieces, CollatedPieces(state, record, code[at]));
  }
  return pieces;
}

bool Compares(Instruction operation) {
  return operation == kEqual || operation == kLess || operation == kLessOrEqual || operation == kEqualConstant ||
         operation == kGetTable || operation == kSetTable || operation == kSelf;
}

bool Copies(Instruction operation) {
  return operation == kVararg || operation == kValueReturn || operation == kCall || operation == kTailCall ||
         operation == kSetList;
}

struct MeasuredStep {
  Instruction operation;
  int64_t work;
  int64_t chain;
};
thread_local std::vector<MeasuredStep>* measured = nullptr;
thread_local ptrdiff_t measured_pointer_at = 0;

Instruction InstructionBefore(const Instruction* after) {
  Instruction instruction = 0;
  std::memcpy(&instruction, after - 1, sizeof(instruction));
  return instruction;
}

void MeasureStep(lua_State* state, lua_Debug* record) {
  const Instruction* after = NextInstruction(record, measured_pointer_at);
  if (after == nullptr) return;
  const Instruction instruction = InstructionBefore(after);
  measured->push_back({.operation = instruction & kOperationMask,
                       .work = OperandWork(state, record, after, instruction),
                       .chain = ChainWork(state, record, instruction)});
}

// A table that reaches kProbedChain tables beyond it, by __index and by __newindex alike, and holds the method of the
// probe's long name.
void PushChain(lua_State* state) {
  lua_newtable(state);
  lua_pushlstring(state, kProbedMethod.data(), kProbedMethod.size());
  lua_pushcfunction(state, [](lua_State*) { return 0; });
  lua_rawset(state, -3);
  for (int64_t link = 0; link < kProbedChain; ++link) {
    lua_newtable(state);
    lua_newtable(state);
    lua_pushvalue(state, -3);
    lua_setfield(state, -2, "__index");
    lua_pushvalue(state, -3);
    lua_setfield(state, -2, "__newindex");
    lua_setmetatable(state, -2);
    lua_remove(state, -2);
  }
}

// Runs a probe's chunk with `step` hooked to each of its instructions, given the one argument that `push_argument`
// pushes, if any; a chunk that fails leaves the stack as it was, and the steps seen so far.
void RunProbe(lua_State* state, const char* chunk, lua_Hook step, void (*push_argument)(lua_State*) = nullptr) {
  if (luaL_loadstring(state, chunk) != LUA_OK) return lua_pop(state, 1);
  if (push_argument) push_argument(state);
  const int arguments = push_argument ? 1 : 0;
  lua_sethook(state, step, LUA_MASKCOUNT, 1);
  const bool ran = lua_pcall(state, arguments, 0, 0) == LUA_OK;
  lua_sethook(state, nullptr, 0, 0);
  if (!ran) lua_pop(state, 1);
}

// The operation is met, and what it works on, where it is not nothing, is what the probe gave it.
bool SeenWorking(const std::vector<MeasuredStep>& steps, Instruction operation, int64_t work) {
  std::set<int64_t> seen;
  for (const MeasuredStep& step : steps) {
    if (step.operation == operation && step.work != 0) seen.insert(step.work);
  }
  return seen == std::set<int64_t>{work};
}

// Each operation is seen working as it should.
bool ReadsOperands(const std::vector<MeasuredStep>& steps) {
  for (const auto& [operation, work] : kProbedWork) {
    if (!SeenWorking(steps, operation, work)) return false;
  }
  for (const Instruction operation : kChainedLookups) {
    std::set<int64_t> seen;
    for (const MeasuredStep& step : steps) {
      if (step.operation == operation) seen.insert(step.chain);
    }
    if (seen.erase(kProbedChain) != 1 || (!seen.empty() && seen != std::set<int64_t>{0})) return false;
  }
  for (const MeasuredStep& step : steps) {
    if (step.chain != 0 && std::ranges::find(kChainedLookups, step.operation) == std::end(kChainedLookups))
      return false;
  }
  return true;
}

std::vector<MeasuredStep> MeasureOperandProbe(lua_State* state, ptrdiff_t next_instruction_at) {
  std::vector<MeasuredStep> steps;
  measured = &steps;
  measured_pointer_at = next_instruction_at;
  RunProbe(state, kOperandProbe.c_str(), MeasureStep, PushChain);
  measured = nullptr;
  return steps;
}

}  // namespace

JoinedValues JoinedValues::Find(lua_State* state) {
  JoinedValues found;
  std::vector<Words> steps;
  watched = &steps;
  RunProbe(state, kProbe, WatchStep);
  watched = nullptr;
  int matches = 0;
  for (int word = 0; word < kCandidates; ++word) {
    if (!MovesByAnInstruction(steps, word) || JoinsAmong(steps, word) != 1 || !EndsInAReturn(steps, word)) continue;
    found.next_instruction_at_ = static_cast<ptrdiff_t>(word * sizeof(uintptr_t));
    ++matches;
  }
  if (matches != 1) found.next_instruction_at_ = kNotFound;
  if (found.next_instruction_at_ == kNotFound) return found;
  const std::vector<MeasuredStep> steps_measured = MeasureOperandProbe(state, found.next_instruction_at_);
  found.reads_operands_ = ReadsOperands(steps_measured);
  found.reads_constants_ =
      found.reads_operands_ && SeenWorking(steps_measured, kProbedConstant.first, kProbedConstant.second);
  return found;
}

// The interpreter points past the instruction that it runs next.
JoinedValues::Work JoinedValues::NextWork(lua_State* state, const lua_Debug* record, bool watchful,
                                          bool counted) const {
  Work work;
  if (next_instruction_at_ == kNotFound || record->i_ci == nullptr) return work;
  const Instruction* after = NextInstruction(record, next_instruction_at_);
  if (after == nullptr) return work;
  const Instruction next = InstructionBefore(after);
  const Instruction operation = next & kOperationMask;
  work.join = operation == kJoin;
  work.call_end = operation >= kTailCall && operation <= kLastReturn;
  if (!reads_operands_) return work;
  const bool reads_key = reads_constants_ && !constants_unread_for_tests.load(std::memory_order_relaxed);
  const bool orders = operation == kLess || operation == kLessOrEqual;
  if (Compares(operation) && (operation != kSelf || reads_key) && !(orders && counted)) {
    work.compared_bytes = OperandWork(state, record, after, next);
  }
  if (operation == kForPrepare) work.converted_bytes = OperandWork(state, record, after, next);
  if (orders && work.compared_bytes != 0) work.collated_pieces = CollatedPieces(state, record, next);
  if (watchful && reads_constants_ && !counted) {
    work.collated_pieces = std::max(work.collated_pieces, NearbyCollatedPieces(state, record, after));
  }
  const int64_t chain = ChainWork(state, record, next);
  // A long key is compared again in each table that the lookup passes through.
  work.compared_bytes *= 1 + chain;
  work.chained_tables = chain > kFewChainedTables ? chain : 0;
  if (Copies(operation)) {
    const int64_t values = OperandWork(state, record, after, next);
    work.copied_values = values > kMostRegisters ? values : 0;
  }
  return work;
}

void JoinedValues::LeaveConstantsUnreadForTests(bool unread) { constants_unread_for_tests = unread; }

}  // namespace vantor
