// Calls from the core into scripts: plain calls, which answer at once, and coroutines, which may wait for the duel.
#include <algorithm>
#include <cstdlib>
#include <lua.hpp>
#include <utility>

#include "core/objects/card.h"
#include "core/objects/duel.h"
#include "core/objects/script_host.h"

namespace vantor {
namespace {

// What a failed call costs, in instructions, beyond those it ran: as much as a resumed coroutine.
constexpr int64_t kFailedCallWork = 2000;

// The stack that StackParam indexes refer to, with its height before anything was pushed for the call.
class SourceStack {
 public:
  explicit SourceStack(lua_State* state) : SourceStack(state, lua_gettop(state)) {}
  SourceStack(lua_State* state, int top) : state_(state), top_(top) {}

  lua_State* state() const { return state_; }

  // Pushes nil for an index that names no value.
  void PushCopy(lua_State* to, int index) const {
    const int slot = index < 0 ? top_ + index + 1 : index;
    if (slot < 1 || slot > top_ || (to != state_ && !lua_checkstack(state_, 1))) {
      lua_pushnil(to);
      return;
    }
    lua_pushvalue(state_, slot);
    lua_xmove(state_, to, 1);
  }

 private:
  lua_State* state_;
  int top_;
};

void PushParam(lua_State* state, const ScriptParam& param, const SourceStack& source) {
  switch (param.kind) {
    case SPARAM_INT: lua_pushinteger(state, param.value); break;
    case SPARAM_BOOLEAN: lua_pushboolean(state, param.value); break;
    case SPARAM_STRING: lua_pushstring(state, param.text); break;
    case SPARAM_CARD:
    case SPARAM_GROUP:
    case SPARAM_EFFECT: PushScriptObject(state, param.object); break;
    case SPARAM_FUNCTION: PushRefOrNil(state, param.value); break;
    case SPARAM_INDEX: source.PushCopy(state, param.value); break;
  }
}

// Returns false, having pushed nothing, when the stack cannot grow.
bool PushParams(lua_State* state, ScriptParams params, const SourceStack& source) {
  if (!lua_checkstack(state, static_cast<int>(params.size()))) return false;
  for (const ScriptParam& param : params) PushParam(state, param, source);
  return true;
}

// For a stack that has room for them already.
void PushParamsInRoom(lua_State* state, ScriptParams params, const SourceStack& source) {
  for (const ScriptParam& param : params) PushParam(state, param, source);
}

int GetField(lua_State* state) {
  lua_gettable(state, 1);
  return 1;
}

// Replaces the value on top by its field. The lookup follows metatables that scripts control, so it may fail; the
// field then reads as nil. The lookup is a function of the script whose table it reads: one that runs away is
// silenced, and the next card of that script finds nothing.
void ReplaceByField(ScriptBudget& budget, const ScriptOwners& owners, lua_State* state, const char* name) {
  lua_pushcfunction(state, GetField);
  lua_insert(state, -2);
  lua_pushstring(state, name);
  const ScriptFunction lookup = budget.FunctionAt(state, -3, owners.Running());
  if (budget.IsSilenced(lookup)) {
    lua_pop(state, 3);
  } else {
    const ScriptBudget::Run run(budget, state, lookup);
    if (lua_pcall(state, 2, 1, 0) == LUA_OK) return;
    lua_pop(state, 1);
  }
  lua_pushnil(state);
}

int32_t ToExactInt(lua_State* state, int index) {
  return lua_isboolean(state, index) ? lua_toboolean(state, index) : static_cast<int32_t>(lua_tointeger(state, index));
}

const std::string kFunctionCaller = "\"CallFunction\"";
const std::string kCoroutineCaller = "\"CallCoroutine\"";
constexpr char kNoFunction[] = ": attempt to call an error function";
constexpr char kWrongCount[] = ": incorrect parameter count";
constexpr char kStackOverflow[] = "stack overflow";
constexpr char kRecordRefused[] =
    ": the duel's memory is full and nothing could be freed for it, so an effect of this script neither runs nor is "
    "offered";
constexpr char kLeftOut[] = ": this script's further errors and messages are left out of the log";
constexpr char kLeftOutInCallsOf[] = ": this script's further errors in calls that ";
constexpr char kLedTo[] = "'s calls led to are left out of the log";
constexpr char kLeftOutOfAction[] = " for the rest of this action";
constexpr char kLeftOutOfDuel[] = " for the rest of the duel";
constexpr char kLeftOutOfQuestionsTillReply[] = " in the host's questions until the next reply";
constexpr char kLeftOutOfQuestions[] = " in the host's questions for the rest of the duel";
constexpr char kSilencingLeftOut[] =
    ": the further lines that name a function of this script that a bound silences are left out of the log";
constexpr char kLogIsFull[] =
    "The log of this duel is full: further lines are left out, but for the first of a card or file that has written "
    "none";
constexpr char kQuestionsLogIsFull[] =
    "The log of the host's questions is full: further lines are left out, but for the first of a card or file that "
    "has written none";

}  // namespace

// One plain call, from pushing its function to reading its results.
class ScriptHost::Call {
 public:
  // Without an owner, the call runs for its caller's.
  explicit Call(ScriptHost& host, ScriptOwner owner = {}) : Call(host, host.FindRunnableState(), owner) {}
  Call(ScriptHost& host, Runnable runnable, ScriptOwner owner)
      : host_(host),
        state_(runnable.state),
        room_(runnable.room),
        base_(lua_gettop(state_)),
        source_(host.current_state, host.current_state == state_ ? base_ : lua_gettop(host.current_state)),
        owner_(host.owners, owner, host.RaiserOfNewCall()) {
    host_.current_state = state_;
    host_.BeginPlainCall();
    host_.EnterScripts();
    ++host_.nesting_depth;
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  ~Call() {
    lua_settop(state_, base_);
    host_.current_state = source_.state();
    host_.LeaveScripts();
    host_.EndPlainCall();
    host_.LeaveCall();
  }

  lua_State* state() const { return state_; }
  int first_result() const { return base_ + 1; }
  // Its function's errors after the first are left out of the log.
  void NameErrorsOnce() { errors_once_ = true; }

  // Calls the function that has been pushed.
  bool Run(ScriptParams params, int result_count) {
    if (!PushParams(state_, params, source_)) return Fail(kStackOverflow);
    return Protect(result_count, FunctionAt(), lua_gettop(state_) - first_result());
  }

  // The working slots hold the function and its few arguments.
  bool RunFunction(ScriptRef function, ScriptParams params, int result_count) {
    if (PushRefOrNil(state_, function) != LUA_TFUNCTION) return Fail(kFunctionCaller + kNoFunction);
    if (!room_ || params.size() >= kWorkingSlots) return Run(params, result_count);
    PushParamsInRoom(state_, params, source_);
    return Protect(result_count, FunctionOfRef(function), static_cast<int>(params.size()));
  }

  bool RunFilter(const DuelCard* card, int index, int extra_count) {
    if (!lua_checkstack(state_, extra_count + 2)) return Fail(kStackOverflow);
    source_.PushCopy(state_, index);
    PushCardObject(state_, card);
    for (int extra = -extra_count; extra < 0; ++extra) source_.PushCopy(state_, extra);
    return Protect(1, FunctionAt(), lua_gettop(state_) - first_result());
  }

  // Leaves the results on the caller's stack.
  void KeepResults() {
    const int count = lua_gettop(state_) - base_;
    if (state_ == source_.state()) {
      base_ += count;
    } else if (lua_checkstack(source_.state(), count)) {
      lua_xmove(state_, source_.state(), count);
    }
  }

 private:
  ScriptFunction FunctionAt() const { return host_.budget.FunctionAt(state_, first_result(), host_.owners.Running()); }

  // The function of `ref`, just pushed, which the core calls again and again: what the bounds know it by is remembered
  // with the reference.
  ScriptFunction FunctionOfRef(ScriptRef ref) const {
    ScriptOwners& owners = host_.owners;
    if (const auto known = owners.IdentityOfRef(ref)) {
      return {.kind = static_cast<ScriptFunction::Kind>(known->kind), .id = known->id, .owner = owners.Running()};
    }
    const ScriptFunction function = host_.budget.KnownFunctionAt(state_, first_result(), owners.Running());
    owners.RememberIdentityOfRef(ref, {.kind = static_cast<uint8_t>(function.kind), .id = function.id});
    return function;
  }

  // A function that a bound has silenced is not called: it fails at once, and its one line is already in the log.
  bool Protect(int result_count, const ScriptFunction& function, int argument_count) {
    ScriptBudget& budget = host_.budget;
    if (budget.IsSilenced(function)) return false;
    host_.NoteCauseOfCall(function);
    int status = LUA_OK;
    const int handler = lua_checkstack(state_, 1) ? lua_gettop(state_) - argument_count : 0;
    if (handler != 0) {
      lua_pushcfunction(state_, ScriptHost::NoteErrorPlace);
      lua_insert(state_, handler);
    }
    {
      const ScriptBudget::Run run(budget, state_, function);
      status = lua_pcall(state_, argument_count, result_count, handler);
    }
    if (handler != 0) lua_remove(state_, handler);
    if (status == LUA_OK) return true;
    if (host_.duel.library_call_state) ++host_.failed_calls_;
    if (errors_once_ && !budget.HasNewlySilenced() && !host_.FirstErrorOf(function, state_)) {
      lua_pop(state_, 1);
      return false;
    }
    host_.LogErrorOnStack(state_, function);
    return false;
  }

  bool Fail(const std::string& text) {
    host_.duel.Log(LogKind::kScriptError, text);
    return false;
  }

  ScriptHost& host_;
  lua_State* state_;
  bool room_;  // For the working slots.
  bool errors_once_ = false;
  int base_;
  SourceStack source_;
  ScriptOwners::Scope owner_;
};

void ScriptHost::ChargeFailedCalls() {
  if (failed_calls_ > 0) duel.ChargeScriptWork(std::exchange(failed_calls_, 0) * kFailedCallWork);
}

void ScriptHost::LeaveCall() {
  if (--nesting_depth > 0) return;
  duel.ReleaseScriptGroups();
  duel.ClearAssumedCards();
}

ScriptLogLines::Line ScriptHost::TakeLogLine(LogKind kind, std::string_view text) {
  if (running_depth_ == 0) return {};
  return log_lines_.TakeLine(owners.Running(), owners.Causer(), kind == LogKind::kScriptError, text, logged_place_,
                             InHostQuery());
}

// Runs where the error is raised, before the stack unwinds.
int ScriptHost::NoteErrorPlace(lua_State* state) {
  ScriptHost& host = GetDuelOfState(state).script_host;
  host.raised_place_ = host.ErrorPlaceOnStack(state, 1);
  host.raised_by_ = WriterAtError(state, 1);
  return 1;
}

// The text of an error is the script's to choose, whatever place it shows, but not the line of its owner's own script
// that was running: a card that an honest card calls, or that hands it the values it fails on, makes its errors only at
// the few places of the honest script that it passes. An error that arises beyond the owner's script, as in a function
// that the owner's calls tail call, is known by the file where it arose, whose lines a script could vary, and all
// chunks that scripts load, whose names they choose, are one place. Only the innermost few calls are looked at, so that
// a deep recursion costs no more than a shallow one.
std::string ScriptHost::ErrorPlaceOnStack(lua_State* state, int innermost_level) const {
  constexpr int kDeepestLookedAt = 50;
  constexpr std::string_view kMadeChunks = "[string]";
  const std::string own = owners.SourceOf(owners.Running());
  std::string place;
  lua_Debug record;
  for (int level = innermost_level;
       level < innermost_level + kDeepestLookedAt && lua_getstack(state, level, &record) != 0; ++level) {
    if (lua_getinfo(state, "Sl", &record) == 0 || record.currentline < 0) continue;
    const std::string_view source(record.source, record.srclen);
    if (source == own) return own + ":" + std::to_string(record.currentline);
    if (place.empty()) place = source.starts_with('@') ? source : kMadeChunks;
  }
  return place;
}

std::string ScriptHost::LeftOutLine(const ScriptLogLines::Line& line) const {
  if (line.take == ScriptLogLines::Take::kSayLogIsFull) return InHostQuery() ? kQuestionsLogIsFull : kLogIsFull;
  const bool action = line.take == ScriptLogLines::Take::kSayLeftOutInAction;
  const char* until = InHostQuery() ? (action ? kLeftOutOfQuestionsTillReply : kLeftOutOfQuestions)
                                    : (action ? kLeftOutOfAction : kLeftOutOfDuel);
  const bool own = line.cause.code == line.owner.code && line.cause.file == line.owner.file;
  const std::string left_out = own ? kLeftOut : kLeftOutInCallsOf + owners.Name(line.cause) + kLedTo;
  return owners.Name(line.owner) + left_out + until;
}

// What the core wrote and raised since the last call is that call's, unless a coroutine that yielded for it goes on.
void ScriptHost::EnterScripts(bool resumes) {
  if (running_depth_++ > 0) return;
  if (!resumes) duel.NoteOutputOfLastCall();
}

void ScriptHost::LeaveScripts() {
  if (--running_depth_ == 0 && budget.HasNewlySilenced()) LogSilencedFunctions();
}

void ScriptHost::LogSilencedFunctions() {
  for (const ScriptRunaways::Silenced& silenced : budget.TakeNewlySilenced()) {
    LogSilencing(silenced.owner, SilencingLine(silenced, /*too=*/false));
  }
}

void ScriptHost::LogRefusedRecords() {
  for (const ScriptOwner& owner : budget.TakeRefusedRecords()) {
    if (named_for_refused_records_.emplace(owner.code, owner.file).second) {
      LogSilencing(owner, owners.Name(owner) + kRecordRefused);
    }
  }
}

bool ScriptHost::FirstErrorOf(const ScriptFunction& function, lua_State* state) {
  // A function whose texts vary is named for each, up to a few, and so many functions are remembered at most: the log's
  // own bounds, which fold the repeats of a line, take the rest. A script may make a new function for each read, by
  // `load`, and what is kept of those would otherwise grow beyond the memory cap, for good.
  constexpr size_t kMostTextsNamed = 16;
  constexpr size_t kMostFunctionsNamed = 1024;
  auto& functions = named_for_errors_[InHostQuery() ? 1 : 0];
  auto found = functions.find(function);
  if (found == functions.end()) {
    if (functions.size() >= kMostFunctionsNamed) return true;
    found = functions.emplace(function, std::vector<size_t>()).first;
  }
  std::vector<size_t>& named = found->second;
  size_t length = 0;
  const char* text = lua_type(state, -1) == LUA_TSTRING ? lua_tolstring(state, -1, &length) : nullptr;
  const size_t hash = std::hash<std::string_view>()(text ? std::string_view(text, length) : std::string_view());
  if (std::ranges::find(named, hash) != named.end()) return false;
  if (named.size() < kMostTextsNamed) named.push_back(hash);
  return true;
}

void ScriptHost::LogSilencing(const ScriptOwner& owner, const std::string& line) {
  switch (log_lines_.TakeSilencingLine(owner, InHostQuery())) {
    case ScriptLogLines::Take::kLog: return duel.LogUncounted(LogKind::kScriptError, line);
    case ScriptLogLines::Take::kLeaveOut: return;
    case ScriptLogLines::Take::kSayLogIsFull:
      return duel.LogUncounted(LogKind::kScriptError, InHostQuery() ? kQuestionsLogIsFull : kLogIsFull);
    case ScriptLogLines::Take::kSayLeftOutInAction:
    case ScriptLogLines::Take::kSayLeftOutInDuel:
      return duel.LogUncounted(LogKind::kScriptError, owners.Name(owner) + kSilencingLeftOut);
  }
}

bool ScriptHost::RunCondition(ScriptRef function, ScriptParams params) {
  Call call(*this, owners.OfRef(function));
  return call.RunFunction(function, params, 1) && lua_toboolean(call.state(), -1);
}

std::optional<int32_t> ScriptHost::TryRunForInt(ScriptRef function, ScriptParams params, bool errors_once) {
  Call call(*this, owners.OfRef(function));
  if (errors_once) call.NameErrorsOnce();
  if (!call.RunFunction(function, params, 1)) return std::nullopt;
  return ToTruncatedInt(call.state(), -1);
}

std::optional<std::vector<int32_t>> ScriptHost::RunForIntList(ScriptRef function, ScriptParams params) {
  Call call(*this, owners.OfRef(function));
  call.NameErrorsOnce();
  if (!call.RunFunction(function, params, LUA_MULTRET)) return std::nullopt;
  std::vector<int32_t> values;
  for (int index = call.first_result(); index <= lua_gettop(call.state()); ++index) {
    values.push_back(ToTruncatedInt(call.state(), index));
  }
  return values;
}

bool ScriptHost::IsFilter(int index) const {
  return index != 0 && std::abs(index) <= lua_gettop(current_state) && !lua_isnil(current_state, index);
}

// A filter that the core calls between the calls of scripts, as it carries out what a waiting script asked for (the
// choice of a synchro summon's materials), lies on that script's stack, and is that script's, which gave it. One that
// the core handed from one card's script to another's stays the giver's, whichever of them then gives it to the core.
ScriptOwner ScriptHost::OwnerOfFilter(int index) const {
  if (InHostQuery()) return ScriptOwner();
  if (!handed_filters_.empty()) {
    const void* function = lua_topointer(current_state, index);
    for (auto handed = handed_filters_.rbegin(); handed != handed_filters_.rend(); ++handed) {
      if (handed->function != nullptr && handed->function == function) return handed->giver;
    }
  }
  return RaisingOwner();
}

void ScriptHost::HandOverFilter(int index) {
  HandedFilter handed;
  if (IsFilter(index) && lua_isfunction(current_state, index)) {
    handed.giver = OwnerOfFilter(index);
    if (handed.giver.known() && lua_checkstack(current_state, 1)) {
      const ScriptBudget::CoreAllocation core_allocation(budget);
      lua_pushvalue(current_state, index);
      handed.function = lua_topointer(current_state, -1);
      handed.ref = luaL_ref(current_state, LUA_REGISTRYINDEX);
    }
  }
  handed_filters_.push_back(handed);
}

void ScriptHost::TakeBackFilter() {
  if (handed_filters_.empty()) return;
  ScriptRef ref = handed_filters_.back().ref;
  handed_filters_.pop_back();
  if (ref > 0) ReleaseRef(ref);
}

bool ScriptHost::CallFilter(const DuelCard* card, int index, int extra_count) {
  if (!IsFilter(index)) return true;
  Call call(*this, OwnerOfFilter(index));
  return call.RunFilter(card, index, extra_count) && lua_toboolean(call.state(), -1);
}

int32_t ScriptHost::CallFilterForInt(const DuelCard* card, int index, int extra_count) {
  if (!IsFilter(index)) return 0;
  Call call(*this, OwnerOfFilter(index));
  return call.RunFilter(card, index, extra_count) ? ToTruncatedInt(call.state(), -1) : 0;
}

void ScriptHost::InsertParams(size_t position, ScriptParams params) {
  pending_params.insert(pending_params.begin() + static_cast<ptrdiff_t>(position), params.begin(), params.end());
}

// A call that cannot be made must not leave its arguments to the next one.
bool ScriptHost::RefusePendingCall(const std::string& text) {
  pending_params.clear();
  duel.Log(LogKind::kScriptError, text);
  return false;
}

bool ScriptHost::RunPendingCall(Call& call, const std::string& caller, int result_count) {
  if (!lua_isfunction(call.state(), -1)) return RefusePendingCall(caller + kNoFunction);
  if (!call.Run(std::exchange(pending_params, {}), result_count)) return false;
  call.KeepResults();
  return true;
}

bool ScriptHost::CallFunction(ScriptRef function, size_t argument_count, int result_count) {
  const std::string& caller = kFunctionCaller;
  if (function == 0) return RefusePendingCall(caller + ": attempt to call a null function.");
  if (argument_count != pending_params.size()) {
    return RefusePendingCall(caller + kWrongCount + " (" + std::to_string(argument_count) + " expected, " +
                             std::to_string(pending_params.size()) + " pushed)");
  }
  Call call(*this, owners.OfRef(function));
  PushRefOrNil(call.state(), function);
  return RunPendingCall(call, caller, result_count);
}

bool ScriptHost::CallCardFunction(const DuelCard* card, const char* name, size_t argument_count, int result_count) {
  const std::string caller = "\"CallCardFunction\"(c" + std::to_string(card->profile.code) + "." + name + ")";
  if (argument_count != pending_params.size()) return RefusePendingCall(caller + kWrongCount);
  Call call(*this, {.card = card, .code = card->GetOriginalCode()});
  PushCardObject(call.state(), card);
  ReplaceByField(budget, owners, call.state(), name);
  return RunPendingCall(call, caller, result_count);
}

bool ScriptHost::CallCodeFunction(uint32_t code, const char* name, size_t argument_count, int result_count) {
  const std::string caller = "\"CallCodeFunction\"";
  if (argument_count != pending_params.size()) return RefusePendingCall(caller + kWrongCount);
  // A card silenced as a whole, as one whose script hoarded when copied, runs nothing more, and its line is logged; nor
  // does a copy for a copier that is, which would only be refused again what it was silenced for.
  const ScriptOwner& copier = budget.copy_keeper();
  if (budget.IsSilenced(ScriptFunction{.owner = {.code = code}}) ||
      (copier.known() && budget.IsSilenced(ScriptFunction{.owner = copier}))) {
    pending_params.clear();
    return false;
  }
  Call call(*this, {.code = code});
  LoadCardScript(call.state(), code, nullptr);
  ReplaceByField(budget, owners, call.state(), name);
  return RunPendingCall(call, caller, result_count);
}

std::vector<ScriptHost::Coroutine>::iterator ScriptHost::FindCoroutine(ScriptRef function) {
  return std::ranges::find(coroutines_, function, &Coroutine::function);
}

bool ScriptHost::StartCoroutine(ScriptRef function) {
  if (FindCoroutine(function) != coroutines_.end()) return RefusePendingCall("recursive event trigger detected.");
  lua_State* state = RunnableState();
  const ScriptBudget::CoreAllocation core_allocation(budget);
  // A silenced function is refused before a thread is made for it.
  const bool is_function = PushRefOrNil(state, function) == LUA_TFUNCTION;
  const ScriptFunction spender = SpenderAt(state, function);
  lua_pop(state, 1);
  if (!is_function) return RefusePendingCall(kCoroutineCaller + kNoFunction);
  if (budget.IsSilenced(spender)) {
    pending_params.clear();
    return false;
  }
  lua_State* thread = budget.NewThread(state);
  PushRefOrNil(thread, function);
  coroutines_.push_back({.function = function,
                         .thread = thread,
                         .thread_ref = luaL_ref(state, LUA_REGISTRYINDEX),
                         .owner = owners.OfRef(function),
                         .raiser = RaiserOfNewCall(),
                         .spender = spender,
                         .serial = ++coroutines_begun_});
  ++nesting_depth;
  return true;
}

// The coroutine to resume is the innermost, even when a script has given its effect another function meanwhile. Only
// when a unit has given up on its coroutine are there leftovers to drop first.
void ScriptHost::UnwindToCoroutine(ScriptRef function) {
  if (FindCoroutine(function) == coroutines_.end()) return;
  while (coroutines_.back().function != function) EndCoroutine();
}

void ScriptHost::EndCoroutine() {
  ScriptRef thread_ref = coroutines_.back().thread_ref;
  coroutines_.pop_back();
  current_state = coroutines_.empty() ? main_state : coroutines_.back().thread;
  ReleaseRef(thread_ref);
  LeaveCall();
}

void ScriptHost::EndLeftCoroutine(uint64_t serial) {
  // While the duel ends, its units go with the field, and the coroutines with the interpreter.
  if (!duel.field || std::ranges::find(coroutines_, serial, &Coroutine::serial) == coroutines_.end()) return;
  while (coroutines_.back().serial != serial) EndCoroutine();
  EndCoroutine();
}

ScriptOwner ScriptHost::RaisingOwner() const {
  if (budget.in_call()) return owners.Running();
  return coroutines_.empty() ? ScriptOwner() : coroutines_.back().owner;
}

ScriptOwner ScriptHost::RaiserOfNewCall() const {
  if (owners.raiser().known() || budget.in_call() || InHostQuery()) return owners.raiser();
  // An event of the rules is nobody's, unless a script waits for what the core does.
  const ScriptOwner waiting = RaisingOwner();
  return waiting.known() ? waiting : owners.raiser();
}

ScriptRun ScriptHost::RaisingRun() {
  if (budget.in_call()) return budget.RaisingRun();
  if (coroutines_.empty()) return 0;
  Coroutine& waiting = coroutines_.back();
  return budget.RaisingRun(waiting.spent, waiting.spender);
}

CoroutineResult ScriptHost::CallCoroutine(ScriptRef function, size_t argument_count, bool resume) {
  resume = resume && !coroutines_.empty();
  if (!resume && function == 0) {
    RefusePendingCall(kCoroutineCaller + ": attempt to call a null function");
    return {CoroutineStatus::kNotStarted};
  }
  if (argument_count != pending_params.size()) {
    RefusePendingCall(kCoroutineCaller + kWrongCount);
    return {CoroutineStatus::kNotStarted};
  }
  if (resume) {
    UnwindToCoroutine(function);
  } else if (!StartCoroutine(function)) {
    return {CoroutineStatus::kNotStarted};
  }
  // A bound may have silenced the function while it waited for the duel: it goes no further.
  if (budget.IsSilenced(coroutines_.back().spender)) {
    pending_params.clear();
    EndCoroutine();
    return {CoroutineStatus::kFailed};
  }
  return RunInnermostCoroutine();
}

CoroutineResult ScriptHost::RunInnermostCoroutine() {
  lua_State* thread = coroutines_.back().thread;
  const bool pushed = PushParams(thread, pending_params, SourceStack(current_state));
  const int argument_count = pushed ? static_cast<int>(pending_params.size()) : 0;
  pending_params.clear();
  current_state = thread;

  int result_count = 0;
  int status = LUA_OK;
  // Kept aside while it runs: the coroutines that it starts may move the list.
  ScriptBudget::Spent spent = coroutines_.back().spent;
  const ScriptOwner owner = coroutines_.back().owner;
  const ScriptOwner raiser = coroutines_.back().raiser;
  const ScriptFunction spender = coroutines_.back().spender;
  EnterScripts(spent.begun);
  {
    const ScriptOwners::Scope running(owners, owner, raiser);
    NoteCauseOfCall(coroutines_.back().spender);
    const ScriptBudget::Run run(budget, thread, spent, coroutines_.back().spender);
    status = lua_resume(thread, main_state, argument_count, &result_count);
  }
  const auto resumed = std::ranges::find(coroutines_, thread, &Coroutine::thread);
  if (resumed != coroutines_.end()) resumed->spent = spent;
  if (status == LUA_YIELD) {
    LeaveScripts();
    return {CoroutineStatus::kYielded};
  }
  CoroutineResult result{status == LUA_OK ? CoroutineStatus::kFinished : CoroutineStatus::kFailed};
  if (status != LUA_OK) {
    // Its error counts among its owner's lines. No handler ran within it, but its stack is left as it failed.
    const ScriptOwners::Scope running(owners, owner, raiser);
    raised_place_ = ErrorPlaceOnStack(thread, 0);
    raised_by_ = WriterAtError(thread, 0);
    LogErrorOnStack(thread, spender);
  } else if (result_count > 0) {
    result.value = ToExactInt(thread, -1);
  }
  LeaveScripts();
  EndCoroutine();
  return result;
}

void ScriptHost::PopValues(int count) { lua_settop(current_state, std::max(lua_gettop(current_state) - count, 0)); }

}  // namespace vantor
