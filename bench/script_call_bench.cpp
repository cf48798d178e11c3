// What the two most frequent questions of a duel cost: an effect's scripted condition, and a monster's attack and
// defence.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <lua.hpp>
#include <new>

#include "bench/hook_comparison.h"
#include "common/byte_reader.h"
#include "core/constants/effect_codes.h"
#include "core/field/field.h"
#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "core/script/question_writes.h"
#include "tests/support/duel/test_table.h"

namespace {
thread_local size_t allocations = 0;
}  // namespace

// These serve the whole benchmark program, and differ from the standard ones only in counting.
[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size);
}
[[gnu::noinline]] void* operator new(size_t size) {
  if (void* memory = operator new(size, std::nothrow)) return memory;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace vantor {
namespace {

constexpr uint32_t kCode = 101;
constexpr int kCallsInABatch = 1000;

// Each monster changes its own attack, and the attack and defence of every monster.
constexpr char kValueEffects[] = R"lua(
local function register(kind, code)
  local e = Effect.CreateEffect(c)
  e:SetType(kind)
  e:SetCode(code)
  e:SetRange(ZONE_MONSTER)
  e:SetTargetRange(ZONE_MONSTER, ZONE_MONSTER)
  e:SetValue(100)
  c:RegisterEffect(e)
end
register(EFT_OWN_CARD, EFC_UPDATE_ATTACK)
register(EFT_AREA, EFC_UPDATE_ATTACK)
register(EFT_AREA, EFC_UPDATE_DEFENSE)
)lua";

constexpr char kConditionalEffect[] = R"lua(
local e = Effect.CreateEffect(c)
e:SetType(EFT_OWN_CARD)
e:SetCode(EFC_PIERCE)
e:SetCondition(function(effect) return effect ~= nil end)
c:RegisterEffect(e)
)lua";

DuelCard* Place(TestTable& table, uint8_t player, uint8_t slot) {
  CorePlaceCard(table.duel(), kCode, player, player, ZONE_MONSTER, slot, FACE_UP_ATTACK);
  return table.duel()->field->GetFieldCard(player, ZONE_MONSTER, slot);
}

// A batch is one action of the duel's, as a CoreAdvance would be: a whole run of batches would spend an action's
// budget.
template <typename Call>
double SecondsForABatch(TestTable& table, const Call& call) {
  table.duel()->script_host.budget.StartAction();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCallsInABatch; ++i) benchmark::DoNotOptimize(call());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The whole in-force test against lua_pcall of the same function. They take turns, so that both meet the same machine.
void ScriptedConditionAgainstBareCall(benchmark::State& state) {
  TestTable table;
  table.Define(Monster(kCode).With(kConditionalEffect));
  DuelEffect* effect = Place(table, 0, 0)->GetAffectingEffect(EFC_PIERCE);
  lua_State* lua = table.duel()->script_host.main_state;
  const auto call_bare = [&] {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, effect->condition);
    lua_rawgeti(lua, LUA_REGISTRYINDEX, effect->script_ref);
    const bool holds = lua_pcall(lua, 1, 1, 0) == LUA_OK && lua_toboolean(lua, -1);
    lua_pop(lua, 1);
    return holds;
  };
  double scripted = 0;
  double bare = 0;
  for (auto _ : state) {
    scripted += SecondsForABatch(table, [&] { return effect->IsInForce(); });
    bare += SecondsForABatch(table, call_bare);
  }
  const double calls = static_cast<double>(state.iterations()) * kCallsInABatch;
  state.counters["condition_seconds"] = scripted / calls;
  state.counters["bare_seconds"] = bare / calls;
  state.counters["ratio"] = scripted / bare;
}
BENCHMARK(ScriptedConditionAgainstBareCall)->Unit(benchmark::kMicrosecond);

// The same condition with the instruction budget's hook and without it, in turns.
void ScriptedConditionWithAndWithoutTheBudget(benchmark::State& state) {
  TestTable table;
  table.Define(Monster(kCode).With(kConditionalEffect));
  DuelEffect* effect = Place(table, 0, 0)->GetAffectingEffect(EFC_PIERCE);
  const auto ask = [&] { return effect->IsInForce(); };
  CompareWithAndWithoutTheHook(state, kCallsInABatch, [&](uint32_t) { return SecondsForABatch(table, ask); });
}
BENCHMARK(ScriptedConditionWithAndWithoutTheBudget)->Unit(benchmark::kMicrosecond);

void AttackAndDefenseOnAFullField(benchmark::State& state) {
  TestTable table;
  table.Define(Monster(kCode).With(kValueEffects));
  CardVector monsters;
  for (const uint8_t player : {0, 1}) {
    for (uint8_t slot = 0; slot <= SEQ_EXTRA_MONSTER_LEFT; ++slot) monsters.push_back(Place(table, player, slot));
  }
  if (monsters.front()->GetDefense() != 1000 + 100 * std::ssize(monsters)) state.SkipWithError("effects are missing");
  size_t allocated = 0;
  for (auto _ : state) {
    const size_t before = allocations;
    for (DuelCard* monster : monsters) benchmark::DoNotOptimize(monster->CalculateAttackDefense());
    allocated += allocations - before;
  }
  state.SetItemsProcessed(state.iterations() * std::ssize(monsters));
  state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(AttackAndDefenseOnAFullField)->Unit(benchmark::kMicrosecond);

// A value function that runs a little Lua, stores into a table of its own among it, for every monster's attack.
constexpr char kScriptedValue[] = R"lua(
local e = Effect.CreateEffect(c)
e:SetType(EFT_AREA)
e:SetCode(EFC_UPDATE_ATTACK)
e:SetRange(ZONE_MONSTER)
e:SetTargetRange(ZONE_MONSTER, ZONE_MONSTER)
e:SetValue(function(effect, card) local t = {}  for i = 1, 20 do t[i] = i end  return #t end)
c:RegisterEffect(e)
)lua";

// What the look at a host's question's instructions costs: the host describes a full field's attacks, with the look
// and without it, in turns. Each question has the budget of a new action, as after a reply.
void HostsQuestionWithAndWithoutTheLookAtItsInstructions(benchmark::State& state) {
  TestTable table;
  table.Define(Monster(kCode).With(kScriptedValue));
  for (const uint8_t player : {0, 1}) {
    for (uint8_t slot = 0; slot < 5; ++slot) Place(table, player, slot);
  }
  ScriptBudget& budget = table.duel()->script_host.budget;
  budget.StartAction();
  const ByteBuffer records = CoreDescribeZone(table.duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  ByteReader first_record(records);
  first_record.ReadU32();
  first_record.ReadU32();
  if (first_record.ReadU32() != 1000 + 20 * 10) state.SkipWithError("the question's value functions are missing");
  const auto seconds_to_ask = [&](bool looked) {
    budget.StartAction();
    // The question's own count of what watches it begins at none, and so its instructions are not looked at.
    if (!looked) EndWatchingQuestionsInstructions();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(CoreDescribeZone(table.duel(), 0, ZONE_MONSTER, QF_ATTACK, false));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!looked) BeginWatchingQuestionsInstructions();
    return seconds;
  };
  double with_look = 0;
  double without_look = 0;
  for (auto _ : state) {
    with_look += seconds_to_ask(true);
    without_look += seconds_to_ask(false);
  }
  const double questions = static_cast<double>(state.iterations());
  state.counters["with_look_seconds"] = with_look / questions;
  state.counters["without_look_seconds"] = without_look / questions;
  state.counters["ratio"] = with_look / without_look;
}
BENCHMARK(HostsQuestionWithAndWithoutTheLookAtItsInstructions)->Iterations(20'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantor
