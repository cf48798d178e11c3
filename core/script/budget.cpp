// The instruction hook, the charges, and the capped allocator of a duel's interpreter.
#include "core/script/budget.h"

#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "core/script/emergency_collections.h"
#include "core/script/lua_strings.h"
#include "core/script/lua_tables.h"
#include "core/script/question_writes.h"
#include "core/script/string_seed.h"
#include "core/script/table_length.h"
#include "core/script/watchdog.h"

namespace vantor {
namespace {

std::atomic<bool> hook_enabled{true};

constexpr char kSpent[] = "the script ran too long";
constexpr char kActionSpent[] = "the scripts of this action ran too long";
constexpr char kHostQueriesSpent[] = "the scripts that answer the host ran too long until the next reply";
constexpr char kStopped[] = "%s: the script ran too long by the clock, and the duel stops";
constexpr char kUnnamed[] = "a script";
// A chunk's name longer than this is shown as Lua shortens it.
constexpr size_t kLongestShownSource = 256;

// What Lua passes, in place of the old size, for a new block of an object of its own that the Lua header leaves out.
constexpr size_t kUpvalueKind = LUA_NUMTYPES;
constexpr size_t kPrototypeKind = LUA_NUMTYPES + 1;
// A short string is interned: whether making one allocates depends on whether the collector has freed its twin yet.
// Lua interns strings of up to 40 bytes, whose blocks (a header of 24 bytes, the bytes and a terminator) take at most
// 65: every longer block is a string of its own, made afresh each time it is asked for.
constexpr size_t kSmallestChargedString = 66;

bool SameOwner(const ScriptOwner& one, const ScriptOwner& other) {
  return one.code == other.code && one.file == other.file;
}

uint64_t OwnerKeyOf(const ScriptOwner& owner) { return uint64_t{owner.code} << 32 | static_cast<uint32_t>(owner.file); }
// Lua opens its table of strings with 128 slots: the one block of this size that it makes for itself as it opens.
constexpr size_t kFirstStringTableBytes = 128 * sizeof(void*);
// The stack that a thread begins with is larger than this.
constexpr size_t kSmallestStack = 256;
// A place of a table's hash part: its value, its key and the link to the next place of its slot. A hash part has a
// power of two of them.
constexpr size_t kTableNodeBytes = 24;

bool IsHashPart(size_t size) { return size % kTableNodeBytes == 0 && std::has_single_bit(size / kTableNodeBytes); }

// A stack that overflows is moved, before the error is raised, to a new block with room for the error's handling beyond
// the most slots that a stack may have, at every overflow alike: Lua shrinks a stack once a protected call has caught
// its error. A slot takes 16 bytes, and a stack has 5 spare ones besides.
constexpr size_t kStackSlotBytes = 16;
constexpr size_t kOverflowedStackBytes = (LUAI_MAXSTACK + 200 + 5) * kStackSlotBytes;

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
    if (lua_getinfo(state, "S", &record) == 0 || record.what == std::string_view("C")) continue;
    source = record.srclen <= kLongestShownSource ? record.source : record.short_src;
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

// The bytes that a request of the interpreter's is charged for: what a call asks for the tables, functions, strings
// that are not interned and buffers it makes. `old_size` is, for a new block, the kind of its object. A new vector (a
// table's first array or a new hash part, a buffer, a thread's stack, which moves to a new vector as it grows or
// shrinks) has no kind: a large one is charged once the allocator knows it is no stack that moved, and a small one is
// left to the instruction that made it.
size_t ChargedBytes(bool grows, size_t old_size, size_t new_size) {
  if (grows) return new_size > old_size ? new_size - old_size : 0;
  switch (old_size) {
    case LUA_TSTRING: return new_size >= kSmallestChargedString ? new_size : 0;
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TUSERDATA:
    case kUpvalueKind:
    case kPrototypeKind: return new_size;
    default: return 0;
  }
}

// What a growth asks of the cap: a new block brings what the allocator keeps beside it.
size_t GrowthRequested(size_t old_size, size_t new_size) {
  return new_size - old_size + (old_size == 0 ? kScriptBlockOverhead : 0);
}

// Whose the parts of a table are: its hash part's, or else its array's.
HeapOwners::Index PartsOwner(const void* table) {
  const auto& start = *static_cast<const LuaTableStart*>(table);
  if (start.last_free) return HeapOwners::TagOf(start.node).owner;
  if (start.array_limit > 0 && start.array) return HeapOwners::TagOf(start.array).owner;
  return HeapOwners::kNobody;
}

}  // namespace

ScriptBudget::ScriptBudget(int64_t instructions, int64_t action, size_t memory_cap)
    : instructions_(instructions), action_{.pool = {.limit = action}}, memory_cap_(memory_cap) {
  clock_.thread_clock.store(ThisThreadClock(), std::memory_order_relaxed);
  ScriptWatchdog::Watch(*this);
}

ScriptBudget::~ScriptBudget() { ScriptWatchdog::Forget(*this); }

void ScriptBudget::EnableHook(bool enabled) { hook_enabled = enabled; }

// The blocks that the interpreter makes for itself as it opens, and a thread's stack, are its structure.
lua_State* ScriptBudget::NewState(uint32_t seed) {
  // Without its arena the interpreter would place its objects, and so the keys of tables, by the process's allocator.
  if (!arena_.open()) return nullptr;
  memory_.making_thread = true;
  lua_State* state = lua_newstate(Allocate, this);
  memory_.making_thread = false;
  if (state) {
    lua_gc(state, LUA_GCSTOP);
    // Where Lua lays out its state otherwise, its own seed stays, and the tests of the build say so.
    const SeededStrings strings =
        SeedStringHashes(state, memory_.state_block, memory_.state_block_size, memory_.string_table, seed);
    emergency_ = EmergencyCollections::Find(state, strings.seed);
    // A question's strings may leave the table only where no collection can free them while the host asks.
    if (emergency_.known()) {
      lua_pushliteral(state, "not enough memory");
      question_strings_.Find(strings, lua_tostring(state, -1) - offsetof(LuaShortString, text));
      lua_pop(state, 1);
    }
    main_state_ = state;
    lua_atpanic(state, ReportPanic);
    countdown_ = HookCountdown::Find(state);
    lua_pushliteral(state, "a text of no script's");
    texts_.LearnLayout(lua_tostring(state, -1));
    lua_pop(state, 1);
    joins_ = JoinedValues::Find(state);
    counts_collations_ = CountsCollationsOf(state);
    Arm(state, kScriptHookInterval);
  }
  return state;
}

ScriptBudget& ScriptBudget::Of(lua_State* state) {
  void* owner = nullptr;
  lua_getallocf(state, &owner);
  return *static_cast<ScriptBudget*>(owner);
}

lua_State* ScriptBudget::NewThread(lua_State* state, bool for_questions) {
  const CoreAllocation core_allocation(*this);
  memory_.making_thread = true;
  memory_.making_questions_thread = for_questions;
  lua_State* thread = lua_newthread(state);
  memory_.making_thread = false;
  memory_.making_questions_thread = false;
  Arm(thread, kScriptHookInterval);
  return thread;
}

void ScriptBudget::Arm(lua_State* state, int interval) const {
  if (hook_enabled) {
    lua_sethook(state, CountHook, LUA_MASKCOUNT, interval);
  } else {
    lua_sethook(state, nullptr, 0, 0);
  }
}

// A prototype is numbered by the allocator, as every table and function is, so that it is known by the same number in
// every run of the duel, and never by a number that a prototype that the collector freed had.
ScriptFunction ScriptBudget::FunctionAt(lua_State* state, int index, const ScriptOwner& owner) const {
  if (lua_type(state, index) != LUA_TFUNCTION) return ScriptFunction{.owner = owner};
  return KnownFunctionAt(state, index, owner);
}

ScriptOwner ScriptBudget::WriterAt(lua_State* state, int innermost_level) const {
  constexpr int kDeepestLookedAt = 50;
  constexpr std::string_view kCardScripts = "@./script/c";
  constexpr std::string_view kScriptEnd = ".lua";
  lua_Debug record;
  for (int level = innermost_level;
       level < innermost_level + kDeepestLookedAt && lua_getstack(state, level, &record) != 0; ++level) {
    if (lua_getinfo(state, "S", &record) == 0 || record.what == std::string_view("C")) continue;
    std::string_view source(record.source, record.srclen);
    // A chunk that a script made has lost every mark of a file's name (see MarkAsMadeByAScript).
    if (!source.starts_with('@') && !source.starts_with('=')) {
      if (lua_checkstack(state, 1) == 0 || lua_getinfo(state, "f", &record) == 0) return {};
      const void* prototype = static_cast<const LuaClosureStart*>(lua_topointer(state, -1))->prototype;
      lua_pop(state, 1);
      return ScriptOwner{.code = creation_order_.MakerOf(creation_order_.NumberOf(prototype))};
    }
    if (!source.starts_with(kCardScripts) || !source.ends_with(kScriptEnd)) return {};
    source = source.substr(kCardScripts.size(), source.size() - kCardScripts.size() - kScriptEnd.size());
    uint32_t code = 0;
    for (const char digit : source) {
      if (digit < '0' || digit > '9' || code > (UINT32_MAX - 9) / 10) return {};
      code = code * 10 + static_cast<uint32_t>(digit - '0');
    }
    return ScriptOwner{.code = code};
  }
  return {};
}

ScriptFunction ScriptBudget::KnownFunctionAt(lua_State* state, int index, const ScriptOwner& owner) const {
  ScriptFunction function{.owner = owner};
  const void* address = lua_topointer(state, index);
  if (const auto known = creation_order_.RecallIdentity(address)) {
    function.kind = static_cast<ScriptFunction::Kind>(known->kind);
    function.id = known->id;
    return function;
  }
  function.kind = IdentityOf(state, index, address, function.id);
  creation_order_.RememberIdentity(address, {.kind = static_cast<uint8_t>(function.kind), .id = function.id});
  return function;
}

ScriptFunction::Kind ScriptBudget::IdentityOf(lua_State* state, int index, const void* address, uint64_t& id) const {
  if (lua_tocfunction(state, index) != nullptr) {
    id = creation_order_.NumberOf(address);
    if (id != CreationOrder::kUnnumbered) return ScriptFunction::Kind::kClosure;
    id = reinterpret_cast<uintptr_t>(address);
    return ScriptFunction::Kind::kLightFunction;
  }
  const void* prototype = static_cast<const LuaClosureStart*>(address)->prototype;
  id = creation_order_.NumberOf(prototype);
  if (id != CreationOrder::kUnnumbered) return ScriptFunction::Kind::kPrototype;
  // Not a prototype that the allocator made: the closure stands for itself.
  id = creation_order_.NumberOf(address);
  return ScriptFunction::Kind::kClosure;
}

// --- Actions, setup calls and the host's questions ---

// A duel is used by one thread at a time, which may change between two actions: the scripts of an action run on the
// thread that began it.
void ScriptBudget::StartAction() {
  if (action_.open) EndAction();
  clock_.thread_clock.store(ThisThreadClock(), std::memory_order_relaxed);
  action_.pool = {.limit = action_.pool.limit};
  action_.open = true;
  runaway_met_ = false;
  SetOwnStop();
  host_queries_ = {.limit = host_queries_.limit};
  largest_card_action_ = largest_card_action();
  runaways_.BeginAction();
  runaways_.BeginQuestions();
  output_set_aside_ = {};
  question_time_at_reply_ = clock_.question_time.load(std::memory_order_relaxed);
  clock_.action_number.store(clock_.action_number.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void ScriptBudget::EndAction() {
  if (!std::exchange(action_.open, false)) return;
  clock_.action_number.store(clock_.action_number.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

ScriptBudget::Setup::Setup(ScriptBudget& budget)
    : budget_(budget), action_pool_(budget.action_.pool), in_action_(budget.action_.open) {
  ++budget_.setups_;
  if (!in_action_) {
    budget_.StartAction();
    return;
  }
  budget_.action_.pool = {.limit = action_pool_.limit};
  budget_.SetOwnStop();
}

ScriptBudget::Setup::~Setup() {
  --budget_.setups_;
  if (!in_action_) budget_.EndAction();
  budget_.action_.pool = action_pool_;
  budget_.SetOwnStop();
}

namespace {

int64_t ThreadTimeNow() {
  const auto now = ScriptWatchdog::ProcessorTimeOf(ThisThreadClock());
  return now ? now->count() : 0;
}

}  // namespace

ScriptBudget::HostQuery::HostQuery(ScriptBudget& budget) : budget_(budget) {
  if (budget_.host_query_depth_++ > 0) return;
  ++budget_.host_queries_begun_;
  budget_.question_numbers_from_ = budget_.creation_order_.next_for_host();
  BeginWatchingQuestionsInstructions();
  budget_.emergency_.Stop(true);
  BeginKeepingLengthHints();
  began_ = ThreadTimeNow();
  // On the action's own thread, the watchdog leaves out the question while it runs, as well as once it has ended.
  if (budget_.running_clock() == ThisThreadClock())
    budget_.clock_.question_began.store(began_, std::memory_order_release);
}

// The questions between two replies share a clock of their own: past it, they answer without scripts until the next
// reply, and the function that spent the most instructions of them is silenced for the questions, so that a value
// function that holds each question a little less than its own clock no longer holds the questions again after every
// reply. What is silenced for the questions alone cannot change the duel.
void ScriptBudget::HostQuery::EndClock() {
  if (budget_.host_query_depth_ != 1 || std::exchange(clock_ended_, true)) return;
  const bool closed_before = budget_.host_queries_.closed;
  std::atomic<int64_t>& question_time = budget_.clock_.question_time;
  const int64_t total = question_time.load(std::memory_order_relaxed) + std::max<int64_t>(ThreadTimeNow() - began_, 0);
  // The watchdog reads when the question began before the time of those that ended: it never misses this one.
  question_time.store(total, std::memory_order_release);
  budget_.clock_.question_began.store(kNoQuestion, std::memory_order_release);
  if (closed_before || total - budget_.question_time_at_reply_ < ScriptWatchdog::QuestionTimeLimit().count()) return;
  budget_.CloseQuestions();
  budget_.runaways_.SilenceTopOfAction(SpendingKind::kInstructions, 1, budget_.spent_, true);
}

ScriptBudget::HostQuery::~HostQuery() {
  EndClock();
  if (--budget_.host_query_depth_ > 0) return;
  EndWatchingQuestionsInstructions();
  EndKeepingLengthHints();
  budget_.question_strings_.Hide();
  budget_.emergency_.Stop(false);
  budget_.memory_.question_out_of_memory = false;
}

// Once the clock has run out on a question, the host's questions answer without scripts until the next reply.
void ScriptBudget::CloseQuestions() { host_queries_.closed = true; }

bool ScriptBudget::ShouldLogError() {
  if (stopped_) return !std::exchange(stop_logged_, true);
  Pool& spending = pool();
  if (FailsTowardsSilenced()) return false;
  return !spending.spent() || !std::exchange(spending.refusal_logged, true);
}

// --- The clock ---

bool ScriptBudget::CallClockRanOut() const {
  const uint32_t call = clock_.call_number.load(std::memory_order_relaxed);
  return InProgress(call) && clock_.expired_call.load(std::memory_order_acquire) == call;
}

bool ScriptBudget::ActionClockRanOut() const {
  const uint32_t action = clock_.action_number.load(std::memory_order_relaxed);
  return InProgress(action) && clock_.expired_action.load(std::memory_order_acquire) == action;
}

// A question of the host's never stops the duel: its replay never asks it. Only its own call's clock ends it, and the
// action's clock is left to the duel's next step.
bool ScriptBudget::ClockRanOut() const {
  if (in_host_query()) return CallClockRanOut();
  return CallClockRanOut() || ActionClockRanOut();
}

bool ScriptBudget::StopsAtSafePoint() {
  if (!stopped_ && ClockRanOut()) Stop(NameStopped());
  return stopped_;
}

// The error that says so is logged even when a budget was spent before.
std::string ScriptBudget::NameStopped() const { return namer_ ? namer_() : kUnnamed; }

std::string ScriptBudget::StopText() const {
  std::string text = kStopped;
  text.replace(text.find("%s"), 2, stop_reason_);
  return text;
}

void ScriptBudget::Stop(std::string reason) {
  stopped_ = true;
  stop_reason_ = std::move(reason);
  stop_logged_ = false;
}

// A question's call that the clock stopped silences its function for the questions alone, which a replay never asks,
// so that a single slow instruction of a value function cannot hold the host's questions again after every reply.
[[noreturn]] void ScriptBudget::StopByClock(lua_State* state) {
  Arm(state, 1);
  if (in_host_query() && !stopped_) {
    CloseQuestions();
    runaways_.SilenceRunning(true);
    RaiseSpent(state);
  }
  if (!stopped_) Stop(namer_ ? namer_() : NameRunningScript(state));
  lua_pushfstring(state, kStopped, stop_reason_.c_str());
  lua_error(state);
  std::abort();  // lua_error does not return.
}

// --- Calls ---

// A call within a call costs its caller: a filter that a library function calls for every card of a group is charged
// only for what it does itself, and a helper that many cards share is never blamed for a loop around it.
void ScriptBudget::Enter(lua_State* state, Spent* coroutine, const ScriptFunction& function) {
  if (call_.depth == 0) CollectWhenDue(state);
  NoteChange();
  if (call_.depth++ > 0) {
    const ScriptOwnerId owner(function.owner);
    const bool given =
        !in_host_query() && function.owner.known() && owner.code == call_.owner.code && owner.file == call_.owner.file;
    const bool left_out = given && ++call_.given_calls <= kScriptOwnGivenCallsLeftOut;
    // Within a call that is left out already, what is left of the allowance is in the caller's own left.
    const bool within_left_out = !own_from_of_callers_.empty() && own_from_of_callers_.back().left_out;
    const int64_t left_out_left =
        left_out && !within_left_out ? std::max<int64_t>(kScriptOwnGivenLeftOut - call_.given_left_out, 0) : 0;
    own_from_of_callers_.push_back({.own_from = call_.own_from,
                                    .used = call_.used,
                                    .own_allowance = call_.own_allowance,
                                    .owner = call_.owner,
                                    .given_calls = call_.given_calls,
                                    .given_left_out = call_.given_left_out,
                                    .given = given,
                                    .left_out = left_out});
    const int64_t callers_left = call_.own_allowance - (call_.used - call_.own_from);
    call_.own_allowance = given ? std::clamp<int64_t>(callers_left + left_out_left, 0, kScriptOvertimeOwnCallBudget)
                                : kScriptOvertimeOwnCallBudget;
    // Another card's value keeps an account of its own, with its own allowance of calls left out.
    if (!given) {
      call_.given_calls = 0;
      call_.given_left_out = 0;
    }
    call_.owner = owner;
    call_.own_from = call_.used;
    SetOwnStop();
    // A call that keeps what it spends pays for being called as well.
    const bool keeps_own = runaways_.KeepsNextCallOwn();
    if (keeps_own) runaways_.Enter(function, spent_, in_host_query(), 0, cause_, cause_raise_);
    if (!Charge(kScriptCallCost)) Arm(state, 1);
    if (!keeps_own) runaways_.Enter(function, spent_, in_host_query(), 0, cause_, cause_raise_);
    return;
  }
  const bool resumed = coroutine && coroutine->begun;
  stopped_in_allocator_ = false;
  if (!in_host_query()) memory_.refused_in_call = false;
  call_ = {.depth = 1, .used = resumed ? coroutine->instructions : 0, .state = state};
  call_.owner = ScriptOwnerId(function.owner);
  if (resumed) {
    call_.output = coroutine->output;
    call_.watchful = coroutine->watchful;
    call_.own_from = coroutine->own_from;
    call_.own_in_overtime = coroutine->own_in_overtime;
    call_.given_calls = coroutine->given_calls;
    call_.given_left_out = coroutine->given_left_out;
    call_.resumes = coroutine->resumes + 1;
  }
  if (call_.own_in_overtime != overtimes_begun_) {
    call_.own_from = call_.used;
    call_.own_in_overtime = overtimes_begun_;
    call_.given_calls = 0;
    call_.given_left_out = 0;
    call_.resumes = 0;
  }
  own_from_of_callers_.clear();
  SetOwnStop();
  call_.watchful = call_.watchful || duel_made_long_strings_;
  call_.collated_seen = CollatedSoFar();
  ChargeCollationsTo(this);
  if (coroutine) coroutine->begun = true;
  BeginCall();
  runaways_.BeginCall();
  runaways_.Enter(function, spent_, in_host_query(), coroutine ? coroutine->run : 0, cause_, cause_raise_);
  // Every call, and every resume, counts from a fresh countdown, and is charged what it ran of it when it returns, so
  // that the function pays for its own instructions. With the hook off, the benchmark weighs calls that never set it.
  // A hook that is set already is the budget's, and marked every call of the thread to be traced as it was set, so
  // its countdown is only started again. A coroutine that was watchful as it yielded goes on so.
  const int interval = call_.watchful ? NextHookInterval(call_.used, true) : kScriptHookInterval;
  if (!hook_enabled) {
    if (lua_gethook(state) != nullptr) Arm(state, 0);
  } else if (lua_gethook(state) == nullptr || !countdown_.Restart(state, interval)) {
    Arm(state, interval);
  }
  // What the core did to begin the call is no part of its own. Resuming it, after the core carried out what it
  // yielded for, is: a fixed cost for each yield, whatever the core's walks of the events that came of it cost, which
  // other cards' effects decide.
  const int64_t cost = resumed ? kScriptResumeCost : coroutine ? kScriptCoroutineStartCost : kScriptCallCost;
  if (!resumed || call_.resumes <= kScriptOwnResumesLeftOut) call_.own_from += cost;
  SetOwnStop();
  if (!Charge(cost)) Arm(state, 1);
}

void ScriptBudget::Leave(Spent* coroutine, int64_t caller_used) {
  NoteChange();
  if (call_.depth == 1) {
    ChargeCountdown();
    SettleNewBlock();
  }
  const ScriptRun run = runaways_.Leave(spent_, kScriptNestedCallOnCallersAccount, kScriptHeavyNestedCall,
                                        kScriptBigNestedCall, kScriptFewNestedCalls, kScriptAnswerOnRaisersAccount);
  if (--call_.depth > 0) {
    if (call_.spent) StopRunawayWithin(caller_used);
    LeaveOwnFrame();
    return;
  }
  NoteOwnSpent(call_.used - call_.own_from);
  if (setups_ == 0 && action_.open && !in_host_query()) {
    most_given_calls_ = std::max(most_given_calls_, call_.given_calls);
    most_resumes_ = std::max(most_resumes_, call_.resumes);
  }
  EndCall();
  memory_.question_out_of_memory = false;
  RenewReadingAfterCall();
  if (call_.spent && !call_.spent_by_pool && !call_.runaway_silenced) call_.ran_out = SpendingKind::kInstructions;
  if (call_.ran_out) SilenceRunawayOfCall(*call_.ran_out);
  GiveBudgetToOvertime();
  largest_call_ = std::max(largest_call_, call_.used);
  if (!in_host_query()) largest_action_ = std::max(largest_action_, action_.pool.used);
  if (coroutine) {
    coroutine->instructions = call_.used;
    coroutine->output = call_.output;
    coroutine->run = run;
    coroutine->watchful = call_.watchful;
    coroutine->own_from = call_.own_from;
    coroutine->own_in_overtime = call_.own_in_overtime;
    coroutine->given_calls = call_.given_calls;
    coroutine->given_left_out = call_.given_left_out;
    coroutine->resumes = call_.resumes;
  }
  call_.spent = false;
  call_.spent_by_pool = false;
  call_.ran_out.reset();
  call_.runaway_silenced = false;
  call_.runaway_spent = 0;
  call_.state = nullptr;
  if (ChargesCollationsTo(this)) ChargeCollationsTo(nullptr);
}

// A call that the core made within the call has failed with the call's budget, or the action's, spent. The function
// that spent the most of the call is silenced (or was, by the action's bound): when it is none of those still running,
// it ran away within that call alone, which stops alone, and the caller goes on with what it had left as that call
// began, or as the runaway's first call in it began, when the call's bound silenced it. What the runaway spent stays
// spent in the action, so that a caller that calls one runaway after another still ends by the action's budget and its
// overtime; and each of them is silenced, so that none is called again.
void ScriptBudget::StopRunawayWithin(int64_t caller_used) {
  if (stopped_) return;
  if (call_.spent_by_pool) {
    if (pool().spent()) return;
  } else if (!call_.runaway_silenced) {
    if (!SilenceRunawayOfCall(SpendingKind::kInstructions)) return;
    call_.runaway_silenced = true;
  }
  if (runaways_.RunsSilenced()) return;
  const int64_t runaway_spent = call_.runaway_silenced ? std::min(call_.runaway_spent, call_.used) : 0;
  call_.used = std::min(caller_used, call_.used - runaway_spent);
  // The caller goes on, and so does the action's budget.
  runaway_met_ = false;
  call_.spent = false;
  call_.spent_by_pool = false;
  call_.runaway_silenced = false;
  call_.runaway_spent = 0;
}

// The call's instructions have run out while its top spender, a value function that it read over and over, is not
// running: that function is silenced, and what it spent of the call is given back, so that the reader goes on with
// its own line. Answers what was given back.
int64_t ScriptBudget::SilenceIdleRunawayOfCall() {
  const auto silenced = runaways_.SilenceIdleTopOfCall(spent_, in_host_query());
  if (!silenced) return 0;
  SetAsideOutput(*silenced);
  const int64_t back = std::min(silenced->of_call, call_.used);
  call_.used -= back;
  call_.own_from = std::min(call_.own_from, call_.used);
  SetOwnStop();
  return back;
}

// What the call within spent in all, the core's work for it and the calls within it alike, is no part of its caller's
// own; but what it spent of its own is, where the caller gave it.
void ScriptBudget::LeaveOwnFrame() {
  const int64_t own = std::max<int64_t>(call_.used - call_.own_from, 0);
  NoteOwnSpent(own);
  const OwnFrame& caller = own_from_of_callers_.back();
  const int64_t whole = std::max<int64_t>(call_.used - caller.used, 0);
  int64_t apart = whole;
  if (caller.given) {
    const int64_t left_out =
        caller.left_out ? std::min(own, std::max<int64_t>(kScriptOwnGivenLeftOut - call_.given_left_out, 0)) : 0;
    call_.given_left_out += left_out;
    apart = std::max<int64_t>(whole - (own - left_out), 0);
  } else {
    call_.given_calls = caller.given_calls;
    call_.given_left_out = caller.given_left_out;
  }
  call_.own_from = std::min(caller.own_from + apart, call_.used);
  call_.own_allowance = caller.own_allowance;
  call_.owner = caller.owner;
  own_from_of_callers_.pop_back();
  SetOwnStop();
}

// In the action's overtime, the running call may spend of its own no more than its own bound there, however much its
// caller left it, and a call that its caller gave no more than the caller has left of it. The host's questions have
// none: their own bounds are small already.
void ScriptBudget::SetOwnStop() {
  const bool bounded = call_.depth > 0 && action_.pool.overtime > 0 && !in_host_query();
  call_.own_stop = bounded ? call_.own_from + call_.own_allowance : kNoOwnStop;
}

// The action's overtime begins: what the calls open now, and those that wait for a resume, spent of their own before
// it is left out of what they may spend of their own in it, as the budget paid for it.
void ScriptBudget::CountOwnFromNow() {
  ++overtimes_begun_;
  if (call_.depth == 0) return;
  call_.own_from = call_.used;
  call_.own_allowance = kScriptOvertimeOwnCallBudget;
  call_.own_in_overtime = overtimes_begun_;
  call_.given_calls = 0;
  call_.given_left_out = 0;
  call_.resumes = 0;
  for (OwnFrame& frame : own_from_of_callers_) {
    frame.own_from = frame.used;
    frame.own_allowance = kScriptOvertimeOwnCallBudget;
    frame.given_calls = 0;
    frame.given_left_out = 0;
  }
}

// The calls that their callers gave, from the innermost out, up to the first that the core made of its own accord: how
// many of them are open within that one.
size_t ScriptBudget::GivenCallsOpen() const {
  size_t given = 0;
  for (auto frame = own_from_of_callers_.rbegin(); frame != own_from_of_callers_.rend() && frame->given; ++frame)
    ++given;
  return given;
}

// The call ran out of a bound of its own: whichever of its functions spent the most of that is silenced. Answers
// whether one was.
bool ScriptBudget::SilenceRunawayOfCall(SpendingKind kind) {
  const auto silenced = runaways_.SilenceTopOfCall(kind, spent_, in_host_query());
  if (!silenced) return false;
  SetAsideOutput(*silenced);
  call_.runaway_spent = silenced->of_call;
  return true;
}

// What a silenced function wrote and raised in the action is set aside, so that the others have room to go on. What
// it spent of the budget stays spent: the overtime alone gives the others room, so that no number of runaways can
// make an action run on for long.
void ScriptBudget::SetAsideOutput(const ScriptRunaways::Silenced& silenced) {
  if (in_host_query()) return;
  output_set_aside_ +=
      {.messages = silenced.spent.messages, .bytes = silenced.spent.bytes, .events = silenced.spent.events};
}

// The pool cannot pay `charge`: the offenders are silenced, and the pool runs on by another step of overtime, if it
// has any left. When an offender is running, the call fails.
void ScriptBudget::SilenceOffenders(Pool& spending, int64_t charge) {
  if (spending.closed) return;
  for (const auto& silenced :
       runaways_.SilenceOffenders(kScriptOffenderInstructions, kOffendingShareOfHeaviest, kScriptAnswerOnRaisersAccount,
                                  kScriptBorrowedCountsFrom, spent_, in_host_query())) {
    SetAsideOutput(silenced);
  }
  const int64_t most = spending.most_overtime();
  const int64_t step = std::max(kScriptOvertimeStep, charge - spending.left() + 1);
  if (spending.overtime == 0 && !in_host_query()) CountOwnFromNow();
  spending.overtime = std::min(most, spending.overtime + step);
  SetOwnStop();
  // With the overtime spent, the pool refuses every call until the action ends, and looks for offenders no more.
  if (charge >= spending.left()) {
    spending.closed = true;
    for (const auto& silenced : runaways_.SilenceHeaviestOwners(
             spending.limit / kKeptShareOfPool, kScriptAnswerOnRaisersAccount, spent_, in_host_query())) {
      SetAsideOutput(silenced);
    }
  }
  if (runaways_.RunsSilenced()) {
    call_.spent = true;
    call_.spent_by_pool = true;
  }
}

bool ScriptBudget::SilenceTopWriter(SpendingKind kind, int64_t least) {
  const auto silenced = SilenceTopOfPool(kind, least);
  if (!silenced) return false;
  SetAsideOutput(*silenced);
  return runaways_.RunsSilenced();
}

// The function that spent the most, or else the card or file whose functions spent the most together.
std::optional<ScriptRunaways::Silenced> ScriptBudget::SilenceTopOfPool(SpendingKind kind, int64_t least) {
  if (auto silenced = runaways_.SilenceTopOfAction(kind, least, spent_, in_host_query())) return silenced;
  return runaways_.SilenceTopOwnerOfAction(kind, least, spent_, in_host_query());
}

void ScriptBudget::BeginCall() {
  clock_.call_number.store(clock_.call_number.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void ScriptBudget::EndCall() {
  const uint32_t call = clock_.call_number.load(std::memory_order_relaxed);
  clock_.call_number.store(call + 1, std::memory_order_release);
  // The clock ran out at the call's very end, before another instruction could fail.
  if (clock_.expired_call.load(std::memory_order_acquire) != call || stopped_) return;
  if (in_host_query()) {
    CloseQuestions();
    runaways_.SilenceRunning(true);
  } else {
    Stop(NameStopped());
  }
}

// --- Charges ---

// Answers whether some budget is left, of the call's and of its pool's. Whatever looks at the count first settles the
// charge of the last new block, so that it sees the same count wherever the collector's work came in between.
bool ScriptBudget::Charge(int64_t instructions) {
  SettleNewBlock();
  return Spend(instructions);
}

bool ScriptBudget::SpendNearTheBounds(int64_t instructions) {
  if (call_.spent || stopped_) return false;
  // In the overtime, a call that spent its own bound there is stopped by it, as by its own budget, and its function
  // alone is silenced: the overtime is left to the calls after it.
  const int64_t own_left = call_.own_stop - call_.used;
  if (instructions >= own_left && !in_host_query() && own_left <= call_limit() - call_.used &&
      own_left <= action_.pool.left()) {
    const int64_t charged = std::max<int64_t>(own_left, 0);
    call_.used += charged;
    action_.pool.used += charged;
    spent_ += charged;
    call_.spent = true;
    call_.spent_by_pool = false;
    // The running function is the one whose own spending ran out, whatever its caller spent on the core's work;
    // but where its caller gave it and it spent little of that itself, the caller that gave the first of them is, which
    // loops over them.
    const size_t given = GivenCallsOpen();
    const bool running_spent_it = call_.used - call_.own_from >= kScriptOvertimeOwnCallBudget / 2;
    if (const auto silenced = runaways_.SilenceOpenForTheCall(running_spent_it ? 0 : given, spent_, false)) {
      SetAsideOutput(*silenced);
      call_.runaway_silenced = true;
      call_.runaway_spent = silenced->of_call;
    }
    return false;
  }
  Pool& spending = pool();
  // A charge for work in C can be any size: it must not wrap the count.
  int64_t call_left = call_limit() - call_.used;
  // A charge that the call could pay but its pool cannot meets the many calls of the pool together.
  if (instructions < call_left && instructions >= spending.left()) SilenceOffenders(spending, instructions);
  if (call_.spent) return false;
  if (instructions >= call_left && instructions < spending.left()) call_left += SilenceIdleRunawayOfCall();
  const int64_t left = std::min(call_left, spending.left());
  call_.spent = instructions >= left;
  call_.spent_by_pool = call_.spent && left < call_left;
  const int64_t charged = call_.spent ? std::max<int64_t>(left, 0) : instructions;
  call_.used += charged;
  spending.used += charged;
  spent_ += charged;
  if (call_.spent && !call_.spent_by_pool && !in_host_query()) runaway_met_ = true;
  return !call_.spent;
}

void ScriptBudget::GiveBudgetToOvertime() {
  if (in_host_query() || !std::exchange(runaway_met_, false)) return;
  Pool& action = action_.pool;
  if (action.overtime > 0 || action.closed) return;
  action.runaways_spent += call_.used;
  if (action.runaways_spent < instructions_) return;
  action.given_to_overtime += std::max<int64_t>(action.left(), 0);
  CountOwnFromNow();
  action.overtime = std::min(action.most_overtime(), kScriptOvertimeStep);
  SetOwnStop();
}

const char* ScriptBudget::SpentText() { return kSpent; }

[[noreturn]] void ScriptBudget::RaiseSpent(lua_State* state) {
  Arm(state, 1);
  const char* message = kSpent;
  if (pool().spent()) {
    message = in_host_query() ? kHostQueriesSpent : kActionSpent;
  } else if (call_.spent_by_pool && !in_host_query()) {
    message = kActionSpent;
  }
  luaL_error(state, message);
  std::abort();  // luaL_error does not return.
}

void ScriptBudget::SpendBetweenCalls(int64_t instructions) {
  if (call_.depth > 0 || !action_.open || in_host_query() || !hook_enabled || instructions <= 0) return;
  const int64_t charged = std::min(instructions, std::max<int64_t>(action_.pool.left(), 0));
  action_.pool.used += charged;
  spent_ += charged;
}

void ScriptBudget::SpendFor(const std::optional<ScriptFunction>& function, int64_t instructions) {
  if (!action_.open || in_host_query() || !hook_enabled || instructions <= 0) return;
  const int64_t charged = std::min(instructions, std::max<int64_t>(action_.pool.left(), 0));
  action_.pool.used += charged;
  spent_ += charged;
  runaways_.SpentFor(function, charged);
}

void ScriptBudget::ChargeWork(lua_State* state, int64_t instructions) {
  if (call_.depth == 0 || !hook_enabled || Charge(instructions)) return;
  if (ClockRanOut() || stopped_) StopByClock(state);
  RaiseSpent(state);
}

// The allocator cannot raise an error: once a request has spent the budget, the call's next instruction does.
bool ScriptBudget::ChargesAllocations() const {
  return call_.depth > 0 && memory_.core_allocations == 0 && hook_enabled && !call_.spent;
}

int64_t ScriptBudget::NewBlockCharge(size_t bytes) const {
  if (!ChargesAllocations()) return 0;
  return ChargedInstructions(bytes);
}

// A shared table's growth charges the call that writes at most a share of the reserve (see SharedTableWrite).
int64_t ScriptBudget::ChargedInstructions(size_t bytes) const {
  const size_t most = memory_.shared.active ? kScriptModestHolding : kScriptMemoryCap;
  return static_cast<int64_t>(std::min(bytes, most)) * kScriptInstructionsPerByte;
}

void ScriptBudget::ChargeAllocation(bool grows, size_t old_size, size_t new_size) {
  if (!ChargesAllocations()) return;
  const size_t bytes = ChargedBytes(grows, old_size, new_size);
  if (bytes == 0) return;
  if (!Charge(ChargedInstructions(bytes))) Arm(call_.state, 1);
}

// The frames and call records of a recursion that overflows take the time of tens of millions of instructions to grow,
// move and free, and none of it passes the hook. Their growth follows the collector, which shrinks them when it runs,
// but the overflow does not.
void ScriptBudget::ChargeStackOverflow() {
  if (ChargesAllocations() && !Charge(kScriptStackOverflowCost)) Arm(call_.state, 1);
}

// The hook comes at intervals that vary around kScriptHookInterval, chosen by what the call has spent, so that where it
// looks next depends on nothing but the instructions counted, and a loop of any length has each of its instructions
// met in turn: a loop whose length is a multiple of one interval would be met at the same instruction every time.
// A watchful call's intervals are as many, each shorter by its share.
int ScriptBudget::NextHookInterval(int64_t used, bool watchful) {
  uint64_t mixed = static_cast<uint64_t>(used) * kHookIntervalMixer;
  mixed ^= mixed >> kHookIntervalShift;
  const int interval = kScriptHookInterval / 2 + static_cast<int>(mixed % kScriptHookInterval);
  return watchful ? interval / kScriptWatchfulIntervalShare : interval;
}

bool ScriptBudget::IsLongWork(const JoinedValues::Work& work) {
  return work.compared_bytes >= static_cast<int64_t>(kScriptLongString) ||
         work.converted_bytes >= static_cast<int64_t>(kScriptLongString) || work.copied_values > 0 ||
         work.chained_tables > 0;
}

// A join, a call's end, a comparison, a copy or a chain of lookups that the look meets is charged for all that the
// interval stands for.
int64_t ScriptBudget::WorkBeyondInstructions(const JoinedValues::Work& work, int interval) {
  int64_t beyond = work.compared_bytes / kScriptComparedBytesPerInstruction +
                   work.converted_bytes / kScriptConvertedBytesPerInstruction +
                   work.copied_values / kScriptCopiedValuesPerInstruction +
                   work.chained_tables * kScriptChainedTableCost + work.collated_pieces * kScriptCollatedPieceCost;
  if (work.join) beyond += kScriptJoinCost;
  if (work.call_end) beyond += kScriptScriptCallCost;
  return beyond * interval;
}

void ScriptBudget::CountHook(lua_State* state, lua_Debug* record) {
  void* owner = nullptr;
  lua_getallocf(state, &owner);
  ScriptBudget& budget = *static_cast<ScriptBudget*>(owner);
  if (budget.stopped_ || budget.ClockRanOut()) budget.StopByClock(state);
  if (std::exchange(budget.memory_.question_out_of_memory, false) && budget.in_host_query()) {
    RaiseRefusal(state, "not enough memory");
  }
  budget.CollectWhenDue(state);
  const int interval = lua_gethookcount(state);
  const JoinedValues::Work work =
      budget.joins_.NextWork(state, record, budget.call_.watchful, budget.counts_collations_);
  if (IsLongWork(work)) budget.call_.watchful = true;
  if (!budget.Charge(interval + WorkBeyondInstructions(work, interval) + budget.CollatedSinceSeen())) {
    budget.RaiseSpent(state);
  }
  budget.countdown_.Restart(state, NextHookInterval(budget.call_.used, budget.call_.watchful));
}

// The call's thread runs the instructions from now on, or waits for a coroutine that a script made, whose own looks
// follow as it goes on: either way, what the thread ran of its countdown is charged, and its countdown starts again
// from a watchful interval, so that the loop that follows a long string is met soon.
void ScriptBudget::Watch() {
  if (call_.depth == 0) return;
  if (!in_host_query()) duel_made_long_strings_ = true;
  if (call_.watchful) return;
  call_.watchful = true;
  if (!hook_enabled || call_.spent || call_.state == nullptr) return;
  const std::optional<int> ran = countdown_.Ran(call_.state);
  if (!ran) return;
  if (!Charge(*ran)) return Arm(call_.state, 1);
  countdown_.Restart(call_.state, NextHookInterval(call_.used, true));
}

// A settled charge only counts: what looks at the count next raises the error, at a point that is the same in every
// run of the duel.
//
// What the host's questions make is not the duel's: a text of theirs is not remembered, lest the duel's own first
// string of it go uncharged.
void ScriptBudget::SettleWaitingText() {
  const bool host = in_host_query();
  const InternedTexts::Settled settled = texts_.SettleNew(!host);
  if (!settled.block) return;
  // A question's string is the question's, as all it makes: what it keeps is never the duel's.
  if (!host) Retag(settled.block, settled.size, settled.maker);
  if (settled.fresh && !host && ChargesAllocations()) Spend(kScriptNewTextCost);
}

// The instructions that the call ran since its hook last came: the call has returned, and nothing raises an error
// for them, but they count towards the action.
// Only the budget sets a hook, and it set this one as the call began.
void ScriptBudget::ChargeCountdown() {
  if (!hook_enabled || call_.spent) return;
  const std::optional<int> ran = countdown_.Ran(call_.state);
  Spend((ran ? *ran : lua_gethookcount(call_.state)) + CollatedSinceSeen());
}

// What the call's orderings collated since the hook last came. The bytes short of an instruction wait for the next
// charge, so that many short orderings are charged as one long one.
int64_t ScriptBudget::CollatedSinceSeen() {
  const Collated now = CollatedSoFar();
  const int64_t instructions = (now.bytes - call_.collated_seen.bytes) / kScriptCollatedBytesPerInstruction;
  const int64_t pieces = now.pieces - call_.collated_seen.pieces;
  call_.collated_seen = {.pieces = now.pieces,
                         .bytes = call_.collated_seen.bytes + instructions * kScriptCollatedBytesPerInstruction};
  return pieces * kScriptCollatedPieceCallCost + instructions;
}

// An ordering cannot raise an error: once its pieces have spent the budget, it ends, and the call's next instruction
// fails. The pieces are charged as they pass, so that the ordering that spends the budget is the last, however many a
// loop runs between two looks.
bool ScriptBudget::ChargeCollated() {
  if (call_.depth == 0 || !hook_enabled || memory_.core_allocations > 0) return true;
  if (call_.spent || stopped_ || ClockRanOut()) return false;
  if (Charge(CollatedSinceSeen())) return true;
  Arm(call_.state, 1);
  return false;
}

// --- Whose memory ---

// Nobody's, outside the scripts' own calls: the core's handles and the structure that follows the collector. What the
// host's questions make, which a replay never makes, is held for their card or file apart from the duel, the handles
// and references that the core makes for them too.
HeapOwners::Index ScriptBudget::AllocatingOwner() {
  if (call_.depth == 0 || memory_.making_thread) return HeapOwners::kNobody;
  if (memory_.core_allocations > 0 && !in_host_query()) return HeapOwners::kNobody;
  if (memory_.shared.active) return memory_.shared.owner;
  return memory_.owners.IndexOf(MakingOwner(), in_host_query());
}

// The running call's owner, or the copier whose copy of another card's setup runs (see ExchangeCopyKeeper).
ScriptOwner ScriptBudget::MakingOwner() const {
  return copy_keeper_.known() && !in_host_query() ? copy_keeper_ : runaways_.RunningOwner();
}

ScriptOwner ScriptBudget::ExchangeCopyKeeper(const ScriptOwner& keeper) {
  if (!copy_keeper_.known() && keeper.known()) copy_making_ = {};
  if (copy_keeper_.known() && !keeper.known()) EndCopyMaking();
  return std::exchange(copy_keeper_, keeper);
}

void ScriptBudget::NoteCopyMade(size_t bytes, const void* fresh) {
  const ScriptOwner maker = runaways_.RunningOwner();
  const auto same = [&maker](const auto& entry) {
    return entry.first.code == maker.code && entry.first.file == maker.file;
  };
  auto entry = std::ranges::find_if(copy_making_.by, same);
  if (entry == copy_making_.by.end()) entry = copy_making_.by.emplace(copy_making_.by.end(), maker, 0);
  entry->second += bytes;
  copy_making_.made += bytes;
  if (fresh) {
    copy_making_.fresh = fresh;
    copy_making_.fresh_size = bytes;
    copy_making_.fresh_maker = static_cast<size_t>(entry - copy_making_.by.begin());
  }
}

// The next request settles the block that the copy made last: a stack that moved is nobody's, and was never made.
void ScriptBudget::SettleCopyFresh(const void* stack) {
  if (stack && stack == copy_making_.fresh) {
    copy_making_.made -= copy_making_.fresh_size;
    copy_making_.by[copy_making_.fresh_maker].second -= copy_making_.fresh_size;
  }
  copy_making_.fresh = nullptr;
}

// The script that has made the most of the copy, the running one with the `taken` bytes of its request included, once
// the copy would make more than one may: the copied script that hoards, or one that it copied in turn. Else the one
// whose copies, this one with the request and all before it, would have made more beyond what each may make freely than
// all may: a script that hoards a little less than a copy may at each of many copies.
std::optional<ScriptOwner> ScriptBudget::CopyHoarder(size_t taken) const {
  if (!CopyMakes()) return std::nullopt;
  const size_t made = copy_making_.made;
  const bool copy_full = made > kScriptMostMadeByACopy || taken > kScriptMostMadeByACopy - made;
  const ScriptOwner running = runaways_.RunningOwner();
  const auto is_running = [&running](const auto& entry) { return SameOwner(entry.first, running); };
  std::optional<ScriptOwner> hoarder;
  size_t most = 0;
  const auto weigh = [&](const ScriptOwner& maker, size_t bytes) {
    const size_t beyond =
        LeftByCopies(maker) + (bytes > kScriptCopyMakesFreely ? bytes - kScriptCopyMakesFreely : size_t{0});
    const size_t weight = copy_full ? bytes : beyond > kScriptMostLeftByCopies ? beyond : 0;
    if (weight > most || (copy_full && !hoarder)) {
      most = weight;
      hoarder = maker;
    }
  };
  if (std::ranges::none_of(copy_making_.by, is_running)) weigh(running, taken);
  for (const auto& entry : copy_making_.by) weigh(entry.first, entry.second + (is_running(entry) ? taken : 0));
  return hoarder;
}

size_t ScriptBudget::LeftByCopies(const ScriptOwner& maker) const {
  const auto found = left_by_copies_.find(OwnerKeyOf(maker));
  return found != left_by_copies_.end() ? found->second : 0;
}

// What a copy made beyond what it may make freely stays its script's, for all its copies after it.
void ScriptBudget::EndCopyMaking() {
  for (const auto& [maker, bytes] : copy_making_.by) {
    if (bytes > kScriptCopyMakesFreely) left_by_copies_[OwnerKeyOf(maker)] += bytes - kScriptCopyMakesFreely;
  }
  copy_making_ = {};
}

ScriptBudget::SharedTableWrite::SharedTableWrite(ScriptBudget& budget, const void* table) : budget_(budget) {
  budget_.memory_.shared = {.active = true, .owner = PartsOwner(table)};
}

ScriptBudget::SharedTableWrite::SharedTableWrite(ScriptBudget& budget, NobodysParts) : budget_(budget) {
  budget_.memory_.shared = {.active = true, .owner = HeapOwners::kNobody};
}

HeapOwners::Index ScriptBudget::SharedTableWrite::CountGlobalKey(HeapOwners::Index counted) const {
  const bool scripts = budget_.call_.depth > 0 && budget_.memory_.core_allocations == 0;
  const HeapOwners::Index maker = scripts ? budget_.memory_.owners.IndexOf(budget_.MakingOwner()) : HeapOwners::kNobody;
  budget_.memory_.owners.MoveGlobalKey(counted, maker);
  return maker;
}

// Whose holding decides a request: the running call's owner, in the host's questions too, by what it holds there.
// Only the duel's own calls make an owner known to the tags, so that the order of the owners, which breaks ties, is
// the same in the replay. A shared table's growth is decided by whoever holds its parts, where one does.
ScriptOwner ScriptBudget::DecidingOwner() const {
  if (call_.depth == 0) return {};
  if (memory_.shared.active && memory_.shared.owner != HeapOwners::kNobody) {
    return memory_.owners.Owner(memory_.shared.owner);
  }
  return MakingOwner();
}

// What an owner would hold with its request: each may take no more than its share of the reserve, so that filling the
// reserve takes many more cards than a duel's decks hold, however few requests they make.
bool ScriptBudget::HoldsLittle(const ScriptOwner& owner, size_t taken) const {
  if (!owner.known()) return false;
  const size_t held = memory_.owners.HeldBy(owner, in_host_query());
  return held <= kScriptModestHolding && taken <= kScriptModestHolding - held;
}

// A small block of no kind is nobody's in the duel: it may be a call record, which the collector frees at its own pace,
// and else it is a small part of a table, whose owner holds the table beside it. The questions' pace is no matter.
// A block in the arena counts, beside the allocator's overhead, what its place takes beyond its bytes and tag.
void ScriptBudget::TagNew(void* block, size_t kind, size_t size, bool structural, bool in_arena) {
  HeapOwners::Tag& tag = HeapOwners::TagOf(block);
  const bool numbers = in_host_query() ? CreationOrder::IsNumberedForHost(kind) : CreationOrder::IsNumbered(kind);
  const size_t numbered = numbers ? kScriptNumberedObjectBytes : 0;
  const size_t slots = kind == LUA_TSTRING && size < kSmallestChargedString ? kScriptInternedStringSlotBytes : 0;
  const size_t tagged = size + HeapOwners::kTagBytes;
  const size_t rounding = in_arena ? ObjectArena::PlaceBytes(tagged) - tagged : 0;
  const bool owned = !structural && (kind != 0 || size >= kSmallestStack || in_host_query());
  const HeapOwners::Index questions_stack =
      structural && memory_.making_questions_thread ? HeapOwners::kQuestionsThreads : HeapOwners::kNobody;
  tag = {.owner = owned ? AllocatingOwner() : questions_stack,
         .counted = static_cast<uint32_t>(kScriptBlockOverhead + numbered + slots + rounding)};
  memory_.owners.Add(tag.owner, size + tag.counted);
  memory_.tagged_bytes += tag.counted;
}

// A block that a call grows becomes that call's owner's whole: a card that fills another's table pays for it, unless
// another wrote the most of the table's keys, or, of a smaller table, the block grows past a card's share of the
// reserve, when it stays its filler's (see PassGrowth). The collector only ever shrinks a block, which stays its
// owner's.
void ScriptBudget::TagResized(void* block, size_t old_size, size_t new_size, bool structural, bool written) {
  HeapOwners::Tag& tag = HeapOwners::TagOf(block);
  if (new_size > old_size && !structural) {
    const std::optional<HeapOwners::Index> keeper = written ? KeeperOfGrowth() : std::nullopt;
    const HeapOwners::Index grower = keeper.value_or(AllocatingOwner());
    if (keeper && *keeper != AllocatingOwner()) {
      ChargeFiller(*keeper, ChargesAllocations() ? ChargedInstructions(new_size - old_size) : 0);
    }
    if (!keeper && FillerKeepsGrowth(tag.owner, grower, new_size)) {
      ChargeFiller(tag.owner, ChargesAllocations() ? ChargedInstructions(new_size - old_size) : 0);
    } else if (grower != HeapOwners::kNobody) {
      memory_.owners.Remove(tag.owner, old_size + tag.counted);
      tag.owner = grower;
      memory_.owners.Add(tag.owner, new_size + tag.counted);
      return;
    }
  }
  memory_.owners.Remove(tag.owner, old_size + tag.counted);
  memory_.owners.Add(tag.owner, new_size + tag.counted);
}

void ScriptBudget::Untag(void* block, size_t size) {
  const HeapOwners::Tag& tag = HeapOwners::TagOf(block);
  memory_.owners.Remove(tag.owner, size + tag.counted);
  memory_.tagged_bytes -= tag.counted;
}

void ScriptBudget::Retag(void* block, size_t size, HeapOwners::Index owner) {
  HeapOwners::Tag& tag = HeapOwners::TagOf(block);
  if (tag.owner == owner) return;
  memory_.owners.Remove(tag.owner, size + tag.counted);
  tag.owner = owner;
  memory_.owners.Add(owner, size + tag.counted);
}

// A table grows at the next key, which another card or file may write: its new part is kept by whoever wrote the most
// keys of the parts that it replaces, where the table is of a size whose writers are followed (see KeeperOfGrowth),
// and its charge counts for that keeper and not for the writer's function, so that a card that fills a table that an
// honest card writes into cannot hand it the doubling, and a card that fills an honest card's table keeps the parts it
// fills. Of a smaller table, a part more than a card's share of the reserve is the filler's, who holds the old one,
// and a smaller part the writer's; a card pays for its own table. Only the keys and sizes decide, never what the owners
// hold, which counts garbage that the collector's pace leaves.
void ScriptBudget::PassGrowth(void* old_part, size_t old_size, uint64_t request) {
  const Memory::NewPart part = std::exchange(memory_.new_part, {});
  if (!part.block || request != part.request + 2 || !IsHashPart(old_size) || !IsHashPart(part.size) ||
      in_host_query()) {
    return;
  }
  const HeapOwners::Index filler = HeapOwners::TagOf(old_part).owner;
  const HeapOwners::Index writer = HeapOwners::TagOf(part.block).owner;
  const std::optional<HeapOwners::Index> written =
      memory_.writing.table && old_part == memory_.writing.node ? KeeperOfGrowth() : std::nullopt;
  const HeapOwners::Index keeper =
      written ? *written : (old_size < part.size && FillerKeepsGrowth(filler, writer, part.size) ? filler : writer);
  if (keeper == writer || keeper == HeapOwners::kNobody) return;
  Retag(part.block, part.size, keeper);
  ChargeFiller(keeper, part.charge);
}

bool ScriptBudget::FillerKeepsGrowth(HeapOwners::Index filler, HeapOwners::Index writer, size_t size) const {
  if (in_host_query() || filler == HeapOwners::kNobody || writer == HeapOwners::kNobody || filler == writer) {
    return false;
  }
  return size > kScriptModestHolding;
}

void ScriptBudget::ChargeFiller(HeapOwners::Index filler, int64_t charge) {
  if (charge <= 0) return;
  runaways_.SpentFor(ScriptFunction{.kind = ScriptFunction::Kind::kOwner, .owner = memory_.owners.Owner(filler)},
                     charge);
}

// --- Memory ---

// Lua's table of strings is counted by the short strings in it (see kScriptInternedStringSlotBytes).
size_t ScriptBudget::HeldBytes() const {
  return memory_.heap_bytes - memory_.string_table_bytes + memory_.tagged_bytes + texts_.bytes();
}

// The table of strings moves as it grows and shrinks, and Lua asks for it only as it interns a string or collects.
void ScriptBudget::FollowStringTable(const void* block, const void* moved, size_t size) {
  const bool opened =
      block == nullptr && main_state_ == nullptr && memory_.string_table == nullptr && size == kFirstStringTableBytes;
  if (!opened && (block == nullptr || block != memory_.string_table)) return;
  memory_.string_table = moved;
  memory_.string_table_bytes = size;
}

// The duel's requests are decided on its part of the cap by what the duel holds, and the host's questions' on their
// share by what they hold, so that nothing that a value function keeps from one question to the next, which a replay
// never asks, refuses the duel anything. The reserve above the open half of each is for the owners that hold little,
// with the `taken` bytes that a request would add to what the deciding owner holds: past the open half, the others are
// refused.
// An owner that holds little may stand on what the holders silenced at the brink for such owners hold, as the core's
// records for them do (see DuelHasRoomFor): an honest effect's run needs its call records and a few strings beside
// its record, each within its share of that room. The questions may fill no more of their share than the most that the
// duel may stand on leaves of it, whatever the duel holds now, which decides nothing of the duel's: that is their part,
// which has no reserve beside it; a request that would pass it is refused (see RefusesGrowth).
size_t ScriptBudget::MemoryLeft(size_t taken) const {
  const bool question = in_host_query();
  const size_t share = memory_cap_ / kScriptQuestionsShareOfCap;
  const size_t duel_part = DuelPart();
  const size_t duel_held = DuelDecidingHeld();
  const size_t part = question ? share - memory_cap_ / kScriptLentBySilencedShareOfCap : duel_part;
  const ScriptOwner owner = DecidingOwner();
  const bool little = HoldsLittle(owner, taken);
  const size_t lent = little && !question && WithinLentShare(owner, taken) ? memory_.lent_by_silenced : 0;
  const size_t top = ReserveTop(question ? part : DuelTop(), question);
  const size_t cap = little ? top + lent : question ? part : part / kScriptMemoryOpenShare;
  const size_t held = question ? memory_.owners.held_in_questions() : duel_held;
  return cap - std::min(held, cap);
}

// An owner's share of what the silenced lend is counted from what it held as the reserve's last share opened, so that
// what it holds then, its script's loading, its tables, is its own, and the share is what its runs may need beyond,
// with the objects that it has made since and that stay.
bool ScriptBudget::WithinLentShare(const ScriptOwner& owner, size_t taken) const {
  const size_t marked = memory_.owners.HeldAtMark(owner);
  const size_t held = memory_.owners.HeldBy(owner);
  return marked > 0 && held <= marked + memory_.lent_share && taken <= marked + memory_.lent_share - held;
}

// The last of the duel's reserve, a share of a modest owner, is kept for the one that asks at the brink: once that
// refusal has silenced whoever holds the most, the asker is granted from it, so that the modest card that met the brink
// is not the one that fails. It closes again once what is live leaves a share below the brink.
size_t ScriptBudget::ReserveTop(size_t part, bool question) const {
  return question || memory_.last_share_open ? part : part - kScriptModestHolding;
}

// A request is refused for good, by what is live. The hoard is held by the card or file whose calls left it, not by
// the call that met the cap: the caller is silenced when it would hold much with its request, and else the owner that
// holds the most. Silenced, it asks for no more, and the owners that hold little go on in the reserve. A call that runs
// for nobody in particular is silenced by its own spending, as for any other bound.
bool ScriptBudget::SilenceHolder(size_t taken) {
  if (const std::optional<ScriptOwner> hoarder = CopyHoarder(taken)) {
    runaways_.SilenceOwner(*hoarder, /*question=*/false);
    return false;
  }
  const ScriptOwner owner = DecidingOwner();
  if (!owner.known()) {
    call_.ran_out = SpendingKind::kInstructions;
    return false;
  }
  const bool question = in_host_query();
  if (!HoldsLittle(owner, taken) || PassesLentShare(owner, taken)) {
    runaways_.SilenceOwner(owner, question);
    return false;
  }
  return SilenceTopHolderFor(owner, question, taken);
}

bool ScriptBudget::SilenceTopHolderFor(const ScriptOwner& asker, bool question, size_t taken, bool live) {
  const auto silenced = [&](const ScriptOwner& holder) {
    return runaways_.IsSilenced(ScriptFunction{.owner = holder}, question);
  };
  // Once the room that silencing lends is all lent, silencing another holder frees and lends nothing: a card whose
  // clones are refused one after another would silence a holder each, down to the honest cards.
  const size_t most_lent = memory_cap_ / kScriptLentBySilencedShareOfCap;
  if (!question && memory_.last_share_open && memory_.lent_by_silenced >= most_lent) return false;
  // Nor does it for an owner that asks past its share of that room: the others' shares are not its to take.
  if (!question && PassesLentShare(asker, taken)) return false;
  size_t held = 0;
  const HeapOwners::Index top =
      live ? memory_.owners.TopLiveHolder(silenced, held) : memory_.owners.TopHolder(silenced, question);
  if (top == HeapOwners::kNobody) return false;
  if (!live) held = memory_.owners.Held(top);
  const ScriptOwner& holder = memory_.owners.Owner(top);
  runaways_.SilenceOwner(holder, question, /*for_another=*/!SameOwner(holder, asker));
  if (question || (holder.code == asker.code && holder.file == asker.file)) return false;
  if (!std::exchange(memory_.last_share_open, true)) {
    memory_.lent_share = most_lent / std::max<size_t>(1, memory_.owners.Mark(silenced));
  }
  memory_.lent_by_silenced += std::min(held, most_lent - memory_.lent_by_silenced);
  return true;
}

// Lua answers a refusal with a full collection, which reads the whole heap, and asks again: only what is live decides
// the second answer, the same in a room and its replay, and a refusal then is charged for the collection before it.
bool ScriptBudget::ChargeRefusal(const Memory::Request& request, size_t taken) {
  // Lua collects after a first refusal and asks again: only a second refusal of the same request is final. While the
  // host asks, Lua collects nothing, and the first is final and costs no collection.
  const bool collects = !in_host_query() || !emergency_.known();
  if (collects && std::exchange(memory_.refused, request) != request) return false;
  memory_.refused = {};
  NoteRefusedInCall();
  if (collects) NoteLive();
  // The host's questions neither read nor clear the duel's recheck: the replay never asks them.
  if (!in_host_query() && std::exchange(memory_.rechecking, false)) ConfirmReading();
  const bool hoards = !HoldsLittle(DecidingOwner(), taken) && !CopyMakes();
  const bool shed = SilenceHolder(taken);
  if (collects) ChargeCollectionOfRefusal(hoards);
  return shed;
}

// A hoarder refused for its own hoard pays the collection that decided it from its call alone: the action's budget is
// shared by the honest calls beside it.
void ScriptBudget::ChargeCollectionOfRefusal(bool hoards) {
  if (hoards) return ChargeCallAlone(CollectionCharge());
  ChargeCollection(nullptr);
}

void ScriptBudget::ChargeCallAlone(int64_t instructions) {
  if (!ChargesAllocations() || instructions <= 0) return;
  const int64_t left = call_limit() - call_.used;
  call_.spent = instructions >= left;
  call_.used += call_.spent ? std::max<int64_t>(left, 0) : instructions;
  if (call_.spent) Arm(call_.state, 1);
}

// Of the requests that a full heap refuses, only those that would make their askers hold much are decided on what an
// earlier collection of the action found live, which is the same in a room and its replay: the honest ones, which hold
// little, are still decided on what is live as they ask.
bool ScriptBudget::RefusedByTheLastCollection(size_t growth, size_t taken) const {
  if (in_host_query() || !action_.open || memory_.last_live.action != action_number() || CopyMakes()) return false;
  const ScriptOwner owner = DecidingOwner();
  if (!owner.known()) return false;
  const size_t held = memory_.owners.HeldWhenNoted(owner);
  if (held <= kScriptModestHolding && taken <= kScriptModestHolding - held) return false;
  const size_t open = DuelPart() / kScriptMemoryOpenShare;
  const size_t looked = memory_.last_live.duel_held + memory_.core_bytes;
  return looked > open || growth > open - looked;
}

// A call of the duel's that ends with nothing of it refused may have let go of a hoard, which no cheap sign tells: the
// action's confirmed reading no longer decides alone.
void ScriptBudget::RenewReadingAfterCall() {
  if (in_host_query() || std::exchange(memory_.refused_in_call, false) || !ReadingDecides()) return;
  Memory::Renewed& renewed = memory_.renewed;
  if (renewed.action != action_number()) renewed = {.action = action_number()};
  if (renewed.readings == kScriptReadingsRenewedPerAction) return;
  ++renewed.readings;
  memory_.confirmed_in = 0;
}

void ScriptBudget::RefuseOnTheLastCollection() {
  NoteRefusedInCall();
  runaways_.SilenceOwner(DecidingOwner(), /*question=*/false);
  StopEmergencyCollection();
}

void ScriptBudget::StopEmergencyCollection() {
  memory_.refused = {};
  if (!emergency_.known()) return;
  emergency_.Stop(true);
  memory_.emergency_stopped = true;
}

// A call that its overtime stops is refused at once: Lua's own collection, which it would pay no more, is not run.
void* ScriptBudget::RefuseWithoutCollecting() {
  stopped_in_allocator_ = true;
  StopEmergencyCollection();
  return Refuse();
}

void ScriptBudget::NoteLive() {
  if (in_host_query()) return;
  memory_.owners.NoteLive();
  memory_.last_live = {.action = action_.open ? action_number() : 0, .duel_held = DuelHeldBytes()};
}

// What reading the whole heap takes, whether the collection ends by refusing the request that made it or by granting
// it, is the asker's to pay: the running call, or the copier whose copy of another card's setup asked, as the heap
// that the copy makes is. Within the allocator, where no error may be raised, the call fails at its next instruction.
void ScriptBudget::ChargeCollection(lua_State* state) {
  const int64_t instructions = CollectionCharge();
  if (CopyMakes())
    return SpendFor(ScriptFunction{.kind = ScriptFunction::Kind::kOwner, .owner = copy_keeper_}, instructions);
  if (OvertimeStopsCall(instructions)) {
    if (state) RaiseSpent(state);
    return;
  }
  if (state) return ChargeWork(state, instructions);
  if (ChargesAllocations() && !Charge(instructions)) Arm(call_.state, 1);
}

// A full collection at a full heap is charged for the whole heap it reads, which a handful of calls that each meet
// one would spend the action's overtime on, however many runaways were still to be silenced in it. In the overtime, a
// call pays it only from the most that it may spend there: past that, the call is stopped by its own bound, and
// silenced for it alone, and the overtime is left to the calls after it.
bool ScriptBudget::OvertimeStopsCall(int64_t instructions) {
  if (!OvertimeWouldStopCall(instructions)) return false;
  call_.spent = true;
  call_.spent_by_pool = false;
  Arm(call_.state, 1);
  return true;
}

// Decided on what the duel has asked for alone, the same in a room and its replay: what its asker was granted so in the
// action, what the room holds, and what the duel holds, garbage included.
bool ScriptBudget::OvertimeAllowanceCovers(size_t growth) const {
  if (!MayRefuse() || CopyMakes() || !OvertimeWouldStopCall(LastReadingCharge())) return false;
  const ScriptOwner owner = DecidingOwner();
  if (!HoldsLittle(owner, growth)) return false;
  const size_t room = memory_cap_ / kScriptOvertimeAllowancesShareOfCap;
  if (growth > room - std::min(room, memory_.allowed)) return false;
  // However the room is given back, the duel never holds more than its part, what the silenced may lend and this room
  // together.
  const size_t most = DuelTop() + memory_cap_ / kScriptLentBySilencedShareOfCap + room;
  const size_t held = DuelHeldBytes() + memory_.core_bytes;
  if (held > most || growth > most - held) return false;
  const Memory::Allowances& allowances = memory_.allowances;
  if (allowances.action != action_number()) return growth <= kScriptOvertimeAllowance;
  const auto found = allowances.granted.find(OwnerKeyOf(owner));
  const size_t granted = found != allowances.granted.end() ? found->second : 0;
  return growth <= kScriptOvertimeAllowance - granted;
}

// Each owner's share of that room is counted on the most that may be lent, and only refusals at the brink lend it, a
// holder at a time: in the overtime, where the collection before a refusal would stop the call, the owners that asked
// before in the same overtime may have drawn all that was lent so far, and an honest card's few bytes within its own
// share would stop it, as near the top as the others' requests happened to leave the heap. So the holder is silenced
// for it as at a refusal, without the collection. Who holds the most is then decided by what each held as the last
// full collection found it and still holds, the same in a room and its replay: what it made since may be garbage,
// which that collection would free, and an honest card that holds a little less than the others and drops a few
// texts in the overtime would be silenced for them. The lent room stays within its most, and the asker within its
// share.
bool ScriptBudget::LendsInOvertime(size_t taken) {
  if (!MayRefuse() || CopyMakes() || !memory_.last_share_open || !OvertimeWouldStopCall(LastReadingCharge())) {
    return false;
  }
  const ScriptOwner owner = DecidingOwner();
  if (!owner.known() || !HoldsLittle(owner, taken) || !WithinLentShare(owner, taken)) return false;
  return SilenceTopHolderFor(owner, /*question=*/false, taken, /*live=*/true);
}

void ScriptBudget::GrantOvertimeAllowance(size_t growth) {
  Memory::Allowances& allowances = memory_.allowances;
  if (allowances.action != action_number()) allowances = {.action = action_number()};
  const ScriptOwner owner = DecidingOwner();
  allowances.granted[OwnerKeyOf(owner)] += growth;
  const auto [held, fresh] = memory_.on_allowances.try_emplace(OwnerKeyOf(owner));
  if (fresh) held->second = {.owner = owner, .live_before = memory_.owners.HeldWhenNoted(owner)};
  held->second.bytes += growth;
  memory_.allowed += growth;
}

// What an owner was granted and dropped is given back; what it keeps stays in the room, and out of what the others'
// requests and the core's records for them are decided by, for as long as it keeps it: a hundred cards that each keep
// what they were granted fill the room, never the duel's part. The owners' live holdings decide, the same in a room
// and its replay, and the order in which they are looked at changes nothing.
void ScriptBudget::GiveBackAllowances() {
  memory_.allowed = 0;
  for (auto held = memory_.on_allowances.begin(); held != memory_.on_allowances.end();) {
    Memory::OnAllowance& on = held->second;
    const size_t live = memory_.owners.HeldBy(on.owner);
    on.bytes = std::min(on.bytes, live - std::min(live, on.live_before));
    memory_.allowed += on.bytes;
    held = on.bytes == 0 ? memory_.on_allowances.erase(held) : std::next(held);
  }
}

// A collection that ends by granting the request that needed it is the asker's to pay where it holds much. One that
// holds little met the brink to which others brought the heap: a hoard, one that holds much and is not silenced, pays
// for it instead, so that an honest card that asks beside a hoard is not the one that spends its budget on reading it;
// where all that hold much are silenced already and the asker holds the most of what may still grow, nobody pays. Where
// another modest holder holds more than the asker, the asker pays, as where it holds much: never that holder, which a
// hostile card that fills the heap with many scripts a little smaller than an honest card may make that honest card,
// and then charge it for collections that it never asked for. Answers whether the asker is to pay.
bool ScriptBudget::AskerPaysForCollection(const ScriptOwner& asker, size_t taken) {
  if (!HoldsLittle(asker, taken)) return true;
  const bool question = in_host_query();
  const auto silenced = [&](const ScriptOwner& holder) {
    return runaways_.IsSilenced(ScriptFunction{.owner = holder}, question);
  };
  const HeapOwners::Index top = memory_.owners.TopHolder(silenced, question);
  if (top == HeapOwners::kNobody) return false;
  const ScriptOwner& holder = memory_.owners.Owner(top);
  if (SameOwner(holder, asker)) return false;
  if (HoldsLittle(holder, 0)) return true;
  SpendFor(ScriptFunction{.kind = ScriptFunction::Kind::kOwner, .owner = holder}, CollectionCharge());
  return false;
}

// A full collection, unless the heap is as the last one left it: then nothing in it is dead, and a collection would
// read it all to free nothing. With the cap full, the core would otherwise read the whole heap again for each of the
// clones' records or candidates that it is refused, one after another.
bool ScriptBudget::CollectDead(lua_State* state) {
  if (memory_.changes == memory_.collected_at || in_host_query()) return false;
  Collect(state);
  ++memory_.collections;
  return true;
}

void ScriptBudget::Collect(lua_State* state) {
  CollectNow(state);
  ++memory_.full_collections;
  // Every dead object of the duel is given back now, at a moment of its course, so its places may be taken again.
  arena_.Reclaim();
  memory_.collected_at = memory_.changes;
  memory_.grown_since_collection = 0;
  GiveBackAllowances();
  memory_.held_after_collection = DuelHeldBytes();
  NoteLive();
  if (memory_.held_after_collection + memory_.core_bytes + 2 * kScriptModestHolding <= DuelTop()) {
    memory_.last_share_open = false;
    memory_.lent_by_silenced = 0;
  }
}

// The duel's own growth paces its collections: what the host's questions ask for never does. Nor does a small new
// block of no kind, which may be a call record: those that a question made wait for the duel's next deeper call, which
// then asks for nothing in the room and a record in its replay. A short string counts as it is made, so that a loop of
// new texts that it drops leaves no more garbage than other blocks do.
void ScriptBudget::CountGrowth(size_t kind, size_t old_size, size_t new_size) {
  if (call_.depth == 0 || in_host_query() || new_size <= old_size) return;
  if (kind == 0 && old_size == 0 && new_size < kSmallestStack) return;
  memory_.grown_since_collection += new_size - old_size;
}

// A question's request past its share is decided by what the questions hold, their garbage included, for no
// collection may run while the host asks: what they learn changes only the questions.
void ScriptBudget::MakeRoom(lua_State* state, size_t least, size_t most, size_t next) {
  if (call_.depth == 0 || memory_.core_allocations > 0 || most <= MemoryLeft(most)) return;
  const bool question = in_host_query();
  // The collection is the call's to pay, however it ends, whether the least would not fit without it or only the most:
  // a loop of builds that might need more than the heap holds, and never do, would otherwise read the whole heap at
  // each for a few instructions.
  const bool needed = least > MemoryLeft(least);
  // Where nothing has changed since the last collection, nothing in the heap is dead, and another would read it all to
  // decide nothing: a replacement function, which makes room at each match, reads it again only once the buffer or
  // its values have asked for more. Any change may have left garbage, even one that grows nothing, as letting go of a
  // hoard: the growth of the buffer would then be refused by it, so the heap is read.
  if (!needed && !question && memory_.changes == memory_.collected_at) return;
  // Nor where the buffer's next growth fits on the heap as it is: a replacement function that makes a value at each
  // match reads the heap only once its garbage leaves the next growth no room.
  if (!needed && !question && next < most && next <= MemoryLeft(next)) return;
  // Each block of the build is then granted on the allowance, or the call stopped, as the allocator is asked for it.
  if (!question && OvertimeAllowanceCovers(least)) return;
  if (!question && needed && LendsInOvertime(least) && least <= MemoryLeft(least)) return;
  const bool rechecks = needed && RefusedByTheLastCollection(least, least);
  if (rechecks && ReadingDecides()) {
    RefuseOnTheLastCollection();
    RaiseRefusal(state, "not enough memory");
  }
  if (!question && OvertimeStopsCall(LastReadingCharge())) RaiseSpent(state);
  if (!question) Collect(state);
  const bool fits = least <= MemoryLeft(least);
  if (!question && fits && AskerPaysForCollection(DecidingOwner(), least)) ChargeCollection(state);
  if (fits) return;
  if (rechecks) ConfirmReading();
  if (!question && !HoldsLittle(DecidingOwner(), least) && !CopyMakes()) {
    ChargeCallAlone(CollectionCharge());
  } else if (!question) {
    ChargeCollection(state);
  }
  if (SilenceHolder(least) && least <= MemoryLeft(least)) return;
  NoteRefusedInCall();
  RaiseRefusal(state, "not enough memory");
}

void ScriptBudget::RaiseRefusal(lua_State* state, const char* format, ...) {
  {
    const CoreAllocation unrefused(Of(state));
    luaL_where(state, 1);
    va_list arguments;
    va_start(arguments, format);
    lua_pushvfstring(state, format, arguments);
    va_end(arguments);
    lua_concat(state, 2);
  }
  lua_error(state);
  std::abort();  // lua_error does not return.
}

// Lua answers a refusal with a full collection, even with its collector stopped. Where its flag that stops them is
// known, a question is refused what passes its part at once, as the duel is; else it is given what it asked for, up to
// the whole cap, and its holder is silenced for the questions, and its call fails at its next instruction.
void ScriptBudget::RunOutInQuestion(size_t taken) {
  if (!std::exchange(memory_.question_out_of_memory, true)) SilenceHolder(taken);
  if (call_.state) Arm(call_.state, 1);
}

// Only what is live may refuse the core's memory too, and whoever holds the heap is silenced for it.
void ScriptBudget::ReserveCoreMemory(lua_State* state, size_t bytes) {
  if (call_.depth > 0 && bytes > MemoryLeft(bytes)) {
    const bool rechecks = RefusedByTheLastCollection(bytes, bytes);
    if (rechecks && ReadingDecides()) {
      RefuseOnTheLastCollection();
      RaiseRefusal(state, "not enough memory");
    }
    if (!in_host_query() && !(LendsInOvertime(bytes) && bytes <= MemoryLeft(bytes))) {
      if (OvertimeStopsCall(LastReadingCharge())) RaiseSpent(state);
      Collect(state);
      if (bytes > MemoryLeft(bytes) || AskerPaysForCollection(DecidingOwner(), bytes)) ChargeCollection(state);
      if (rechecks && bytes > MemoryLeft(bytes)) ConfirmReading();
    }
    if (bytes > MemoryLeft(bytes) && !(SilenceHolder(bytes) && bytes <= MemoryLeft(bytes))) {
      NoteRefusedInCall();
      RaiseRefusal(state, "not enough memory");
    }
  }
  memory_.core_bytes += bytes;
}

HeapOwners::Index ScriptBudget::HoldKept(const ScriptOwner& keeper, size_t bytes) {
  if (call_.depth == 0 || in_host_query()) return HeapOwners::kNobody;
  const HeapOwners::Index index = memory_.owners.IndexOf(keeper);
  memory_.owners.Add(index, bytes);
  return index;
}

HeapOwners::Index ScriptBudget::HoldCoreMemory(const ScriptOwner& owner, size_t bytes) {
  const HeapOwners::Index index = memory_.owners.IndexOf(owner);
  memory_.owners.Add(index, bytes);
  memory_.core_bytes += bytes;
  memory_.peak_held_with_core = std::max(memory_.peak_held_with_core, held_with_core_bytes());
  return index;
}

// Decided on the duel's part of the cap by what the duel holds, as the owner's own request would be, whatever call runs
// or none: the core keeps it on the duel's course, the same in a room and its replay. An owner that holds little may
// stand beyond it on what the holders silenced for such owners hold, which stays live but runs nothing more.
bool ScriptBudget::DuelHasRoomFor(const ScriptOwner& owner, size_t bytes) const {
  const size_t held_by_owner = memory_.owners.HeldBy(owner);
  const bool little = held_by_owner <= kScriptModestHolding && bytes <= kScriptModestHolding - held_by_owner;
  const size_t part = DuelPart();
  const size_t lent = WithinLentShare(owner, bytes) ? memory_.lent_by_silenced : 0;
  const size_t cap = little ? ReserveTop(DuelTop(), /*question=*/false) + lent : part / kScriptMemoryOpenShare;
  const size_t held = DuelDecidingHeld();
  return held <= cap && bytes <= cap - held;
}

// What the heap holds beyond what is live can only make the first answer a refusal: where it is one, a full
// collection leaves what is live to decide, and only a refusal then, which is the same in a room and its replay, is
// charged for it, to the owner that asked, never to the call that happens to run: the clones of a hoarder's trigger
// that an honest card's event meets at a full cap pay for their refusals themselves, and the honest call goes on.
std::optional<HeapOwners::Index> ScriptBudget::TryHoldCoreMemory(const ScriptOwner& owner, size_t bytes) {
  if (!owner.known()) return HoldCoreMemory(owner, bytes);
  if (runaways_.IsSilenced(ScriptFunction{.owner = owner}, /*question=*/false)) return std::nullopt;
  if (!DuelHasRoomFor(owner, bytes) && main_state_ && CollectDead(main_state_) && DuelHasRoomFor(owner, bytes)) {
    if (AskerPaysForCollection(owner, bytes)) {
      SpendFor(ScriptFunction{.kind = ScriptFunction::Kind::kOwner, .owner = owner}, CollectionCharge());
    }
    return HoldCoreMemory(owner, bytes);
  }
  if (DuelHasRoomFor(owner, bytes)) return HoldCoreMemory(owner, bytes);
  SpendFor(ScriptFunction{.kind = ScriptFunction::Kind::kOwner, .owner = owner}, CollectionCharge());
  const size_t held_by_owner = memory_.owners.HeldBy(owner);
  if (held_by_owner > kScriptModestHolding || bytes > kScriptModestHolding - held_by_owner) {
    runaways_.SilenceOwner(owner, /*question=*/false);
  } else if (SilenceTopHolderFor(owner, /*question=*/false, bytes) && DuelHasRoomFor(owner, bytes)) {
    return HoldCoreMemory(owner, bytes);
  } else if (!runaways_.IsSilenced(ScriptFunction{.owner = owner}, /*question=*/false) &&
             (memory_.refused_records.empty() || !SameOwner(memory_.refused_records.back(), owner))) {
    memory_.refused_records.push_back(owner);
  }
  return std::nullopt;
}

bool ScriptBudget::RefusesGrowth(size_t old_size, size_t new_size, size_t taken, bool fresh) const {
  if (!MayRefuse() || new_size <= old_size) return false;
  // A new block of no kind may be a stack that moves as the collector's pace decides: a copy's bound never refuses it.
  if (!fresh && CopyHoarder(taken)) return true;
  return GrowthRequested(old_size, new_size) > MemoryLeft(taken);
}

// The objects that Lua places by their address, unless a question of the host's makes them: the arena's order follows
// the duel's requests alone.
bool ScriptBudget::MakesInArena(size_t kind, size_t size) const {
  switch (kind) {
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TUSERDATA:
    case LUA_TTHREAD: return !in_host_query() && arena_.Takes(size + HeapOwners::kTagBytes);
    default: return false;
  }
}

// A block of the arena is never grown in place: Lua only ever frees its objects, and anything else moves out of it.
void* ScriptBudget::Place(ScriptBudget& budget, void* block, size_t old_size, size_t new_size, bool in_arena) {
  ObjectArena& arena = budget.arena_;
  const size_t tagged = new_size + HeapOwners::kTagBytes;
  if (in_arena) return HeapOwners::BlockAt(arena.Allocate(tagged));
  if (!block || !arena.Contains(block)) {
    return HeapOwners::BlockAt(std::realloc(HeapOwners::BaseOf(block), tagged));
  }
  void* moved = HeapOwners::BlockAt(std::malloc(tagged));
  if (!moved) return nullptr;
  std::memcpy(HeapOwners::BaseOf(moved), HeapOwners::BaseOf(block),
              std::min(old_size, new_size) + HeapOwners::kTagBytes);
  arena.Free(HeapOwners::BaseOf(block), old_size + HeapOwners::kTagBytes);
  return moved;
}

// Lua collects in full after a refusal, outside the host's questions, and frees a string by finding it in its table.
void* ScriptBudget::Refuse() {
  if (!in_host_query()) question_strings_.Show();
  return nullptr;
}

void ScriptBudget::CollectNow(lua_State* state) {
  question_strings_.Show();
  collecting_ = true;
  lua_gc(state, LUA_GCCOLLECT);
  collecting_ = false;
  question_strings_.Hide();
}

void ScriptBudget::Close(lua_State* state) {
  question_strings_.Show();
  lua_close(state);
}

// Each block that Lua is given has its owner's tag before it (see HeapOwners).
void* ScriptBudget::Allocate(void* owner, void* block, size_t old_size, size_t new_size) {
  ScriptBudget& budget = *static_cast<ScriptBudget*>(owner);
  budget.NoteChange();
  if (budget.memory_.emergency_stopped && !budget.in_host_query()) {
    budget.emergency_.Stop(false);
    budget.memory_.emergency_stopped = false;
  }
  const uint64_t number = ++budget.memory_.requests;
  const auto address = reinterpret_cast<uintptr_t>(block);
  StructureBlocks& structure = budget.memory_.structure;
  // Lua asks again, or for more, once the collection that a refusal set off is over.
  if (new_size > 0 && budget.question_strings_.shown() && !budget.in_host_query() && !budget.collecting_) {
    budget.question_strings_.Hide();
  }
  budget.SettleNewText();
  // A held block that proves to be a stack that moved is the structure's, and nobody's.
  const StructureBlocks::Settled settled = structure.SettleBefore(block, new_size == 0);
  if (settled.charge != 0) budget.Spend(settled.charge);
  // A stack that a question made stays the questions', and so does the questions' thread's stack that the duel's
  // collection moves as it shrinks it, though it made the new block within the duel's call.
  if (settled.stack) {
    const HeapOwners& owners = budget.memory_.owners;
    const bool question = owners.InQuestions(HeapOwners::TagOf(settled.stack).owner) ||
                          owners.InQuestions(HeapOwners::TagOf(block).owner);
    budget.Retag(settled.stack, settled.size, question ? HeapOwners::kQuestionsThreads : HeapOwners::kNobody);
  }
  if (settled.stack && settled.stack == budget.memory_.new_part.block) budget.memory_.new_part = {};
  budget.SettleCopyFresh(settled.stack);
  if (new_size == 0) {
    if (block && !structure.Contains(block)) budget.PassGrowth(block, old_size, number);
    if (old_size == budget.memory_.table_bytes && !budget.memory_.table_writers.empty()) {
      budget.memory_.table_writers.erase(block);
    }
    // Of the structure, only a stack is freed before the interpreter closes.
    if (block && old_size >= kSmallestStack) structure.Freed(block);
    if (block) {
      budget.question_strings_.Freed(block);
      budget.creation_order_.Freed(block);
      budget.Untag(block, old_size);
      if (block == budget.memory_.string_table) budget.FollowStringTable(block, nullptr, 0);
    }
    if (block && budget.arena_.Contains(block)) {
      budget.arena_.Free(HeapOwners::BaseOf(block), old_size + HeapOwners::kTagBytes);
    } else {
      std::free(HeapOwners::BaseOf(block));
    }
    budget.memory_.heap_bytes -= block ? old_size : 0;
    return nullptr;
  }
  const Memory::Request request{.block = block, .old_size = old_size, .new_size = new_size};
  // For a new block Lua passes the kind of object in place of its old size.
  const size_t kind = block ? 0 : old_size;
  if (!block) old_size = 0;
  // The interpreter's stacks and string table move as they grow and shrink, and their growth follows the collector.
  const bool structural = block ? structure.Contains(block) : budget.memory_.making_thread && kind == 0;
  // What the deciding owner would hold of the growth, which decides whether it may draw on the reserve (see TagNew): a
  // shared table's parts that are nobody's stay nobody's.
  const Memory::SharedWrite& shared = budget.memory_.shared;
  const bool owned = !structural && (block || kind != 0 || new_size >= kSmallestStack) &&
                     !(shared.active && shared.owner == HeapOwners::kNobody);
  const size_t taken = owned ? GrowthRequested(old_size, new_size) : 0;
  // The table of strings, which is not counted, is not refused either: Lua would go on with the table as it was, but
  // the refusal would still silence a holder, as the collector's pace decided.
  const bool string_table = block != nullptr && block == budget.memory_.string_table;
  // A full arena refuses as the cap does, where the core may be refused; the core's own objects go elsewhere then.
  bool in_arena = !block && budget.MakesInArena(kind, new_size);
  // Refused once, Lua collects in full and asks again, with nothing else allocated between: the arena takes in then
  // what the duel's dead objects left, the same in a room and its replay whatever the collector's pace was before.
  // Either way, the request that Lua asks again after its full collection pays for it once it is granted.
  bool collected = budget.memory_.refused == request;
  if (in_arena && std::exchange(budget.arena_collected_, false)) {
    budget.arena_.Reclaim();
    collected = true;
  } else if (in_arena && budget.arena_.DueToReclaim(new_size + HeapOwners::kTagBytes)) {
    budget.arena_collected_ = true;
    return budget.Refuse();
  }
  if (collected) ++budget.memory_.full_collections;
  const bool arena_full = in_arena && !budget.arena_.HasRoomFor(new_size + HeapOwners::kTagBytes);
  if (arena_full && !budget.MayRefuse()) in_arena = false;
  if (!string_table && arena_full && in_arena) {
    budget.ChargeRefusal(request, taken);
    return budget.Refuse();
  }
  // A new block of no kind may be a stack that moves, or a table's new hash part or array, which is charged.
  const bool fresh = !block && kind == 0 && !structural && new_size >= kSmallestStack;
  if (!string_table && budget.RefusesGrowth(old_size, new_size, taken, fresh) &&
      !budget.GrantsOnOvertimeAllowance(GrowthRequested(old_size, new_size)) &&
      !(budget.LendsInOvertime(taken) && !budget.RefusesGrowth(old_size, new_size, taken, fresh))) {
    const bool within_cap = budget.HeldBytes() + GrowthRequested(old_size, new_size) <= budget.memory_cap_;
    if (!budget.in_host_query() && budget.emergency_.known() && budget.memory_.refused != request) {
      if (budget.OvertimeStopsCall(budget.LastReadingCharge())) return budget.RefuseWithoutCollecting();
      budget.memory_.rechecking = budget.RefusedByTheLastCollection(GrowthRequested(old_size, new_size), taken);
      if (budget.memory_.rechecking && budget.ReadingDecides()) {
        budget.memory_.rechecking = false;
        budget.RefuseOnTheLastCollection();
        return nullptr;
      }
    }
    if (!budget.in_host_query() || !within_cap || budget.emergency_.known()) {
      // What Lua's collection left still does not hold the request; the asker may have the last share.
      if (!budget.ChargeRefusal(request, taken) || budget.RefusesGrowth(old_size, new_size, taken, fresh)) {
        return budget.Refuse();
      }
      collected = false;
    } else {
      budget.RunOutInQuestion(taken);
    }
  }
  budget.memory_.refused = {};
  if (!budget.in_host_query()) budget.memory_.rechecking = false;
  if (collected && budget.AskerPaysForCollection(budget.DecidingOwner(), taken)) budget.ChargeCollection(nullptr);
  if (!structural && !fresh) budget.ChargeAllocation(block != nullptr, block ? old_size : kind, new_size);
  void* moved = Place(budget, block, old_size, new_size, in_arena);
  if (!moved) return budget.Refuse();
  if (!structural) budget.CountGrowth(kind, old_size, new_size);
  if (block && structural && !string_table && budget.in_host_query() && new_size > old_size) {
    // The stack that a question grows is its thread's, which the duel's calls never run on (see ScriptHost).
    budget.Retag(moved, old_size, HeapOwners::kQuestionsThreads);
    budget.TagResized(moved, old_size, new_size, structural, false);
  } else if (block) {
    const TableWrite::Writing& writing = budget.memory_.writing;
    budget.TagResized(moved, old_size, new_size, structural, writing.table && block == writing.array);
  } else {
    if (kind == LUA_TTABLE) budget.memory_.table_bytes = new_size;
    budget.TagNew(moved, kind, new_size, structural, in_arena);
    budget.creation_order_.Made(moved, kind, budget.in_host_query());
    if (kind == LUA_TTHREAD && !budget.main_state_ && !budget.memory_.state_block) {
      budget.memory_.state_block = moved;
      budget.memory_.state_block_size = new_size;
    }
  }
  if (structural) {
    structure.Moved(address, moved);
    budget.FollowStringTable(block, moved, new_size);
  }
  if (taken > 0 && budget.CopyMakes()) budget.NoteCopyMade(taken, fresh ? moved : nullptr);
  if (!block && kind == 0 && new_size == kOverflowedStackBytes) budget.ChargeStackOverflow();
  if (fresh) {
    const int64_t charge = budget.NewBlockCharge(new_size);
    structure.Hold(moved, new_size, charge);
    budget.memory_.new_part = {.block = moved, .size = new_size, .charge = charge, .request = number};
  }
  if (kind == LUA_TSTRING && new_size < kSmallestChargedString) {
    budget.texts_.Made(moved, new_size, HeapOwners::TagOf(moved).owner);
    if (budget.in_host_query()) budget.question_strings_.Made(moved);
  }
  if (kind == LUA_TSTRING && new_size >= kScriptLongString) budget.Watch();
  budget.memory_.heap_bytes += new_size - old_size;  // Wraps correctly when the block shrinks.
  budget.memory_.peak_heap_bytes = std::max(budget.memory_.peak_heap_bytes, budget.HeldBytes());
  return moved;
}

void CheckDuelMayChange(lua_State* state) {
  if (ScriptBudget::Of(state).in_host_query())
    luaL_error(state, "The duel cannot change while the host asks about it.");
}

}  // namespace vantor
