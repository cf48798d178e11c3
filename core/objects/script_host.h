// The Lua interpreter of one duel: it loads the scripts, gives every card, effect and group its handle, and makes every
// call into a script. A failing script is logged and answers false or 0; the duel goes on.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/objects/core_api.h"
#include "core/script/budget.h"
#include "core/script/log_lines.h"
#include "core/script/object.h"
#include "core/script/owners.h"
#include "core/script/param.h"

struct lua_State;

namespace vantor {

class DuelCard;
class DuelEffect;
class DuelGroup;

enum class CoroutineStatus { kNotStarted, kFinished, kYielded, kFailed };

struct CoroutineResult {
  CoroutineStatus status;
  int32_t value = 0;  // The last result of a function that finished.
};

class ScriptHost {
 public:
  // Opens the libraries. `seed` seeds the scripts' own math.random.
  ScriptHost(DuelInstance& owner, uint32_t seed);
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Loading.
  // The shared scripts, after which nothing that every script shares can be changed (see core/script/shared_tables).
  void LoadSharedScripts();
  // Runs a whole script file. A missing file is not logged.
  bool LoadScript(const std::string& name);
  bool IsLoadingCardScript() const { return card_scripts_loading_ > 0; }

  // Handles. Registering a card also loads its script and runs its initial effects.
  void RegisterCard(DuelCard* card);
  void RegisterEffect(DuelEffect* effect);
  void RegisterGroup(DuelGroup* group);
  void UnregisterCard(DuelCard* card);
  void UnregisterEffect(DuelEffect* effect);
  void UnregisterGroup(DuelGroup* group);
  // Of `effects`, which nothing of the core holds but their handles and functions, those that no script can reach any
  // more, itself or through a function that it can call: a full collection decides, with the effects' own handles and
  // functions held only for as long as their handles are reached. Their handles are gone with what they held, and the
  // effects are left for the caller to let go of. Scripts cannot make weak tables or finalizers, so what is reached is
  // the same in a room and its replay.
  std::vector<DuelEffect*> EffectsNoScriptReaches(const std::vector<DuelEffect*>& effects);

  // References to functions. 0 clones to 0 and releases nothing.
  ScriptRef CloneRef(ScriptRef ref);
  // Also sets `ref` to 0.
  void ReleaseRef(ScriptRef& ref);
  // As the outermost of the host's questions ends, after it has released what it made: the references it took are
  // gone with their table (see MakeScriptRef).
  void EndQuestionRefs();

  // Plain calls, in which a script may look but not act. They take the script's arguments (see ScriptParam and
  // ScriptArgs), never a count, and leave the pending parameters alone.
  // No function counts as true.
  template <typename... Args>
  bool CallCondition(ScriptRef function, const Args&... args) {
    return function == 0 || RunCondition(function, ScriptArgs<Args...>(args...));
  }
  // No function gives 0. Booleans read as 0 or 1, and fractions are cut off.
  template <typename... Args>
  int32_t CallForInt(ScriptRef function, const Args&... args) {
    return function == 0 ? 0 : TryRunForInt(function, ScriptArgs<Args...>(args...)).value_or(0);
  }
  // The same, or nothing when its call fails, by an error or a bound: what a failed call returns is no answer of its
  // card's, and 0 may name a type, a position or a player. A value that errs at every read is named in the log once for
  // each function, as a silenced one is.
  template <typename... Args>
  std::optional<int32_t> TryCallForInt(ScriptRef function, const Args&... args) {
    return function == 0 ? std::optional<int32_t>(0)
                         : TryRunForInt(function, ScriptArgs<Args...>(args...), /*errors_once=*/true);
  }
  // Every result of the function, or nothing when its call fails, as above, its errors named once.
  template <typename... Args>
  std::optional<std::vector<int32_t>> CallForIntList(ScriptRef function, const Args&... args) {
    return function == 0 ? std::vector<int32_t>() : RunForIntList(function, ScriptArgs<Args...>(args...));
  }
  // Calls the function at `index` of the current stack with the card and copies of the `extra_count` values on top of
  // that stack. Index 0, or nil there, accepts every card (or gives 0).
  bool CallFilter(const DuelCard* card, int index, int extra_count);
  int32_t CallFilterForInt(const DuelCard* card, int index, int extra_count);
  // While the core hands the filter at `index` of the current stack to another card's function, as to a tuner's own way
  // of choosing its partners, that filter stays its giver's wherever the core calls it for the other card. Handed over
  // and taken back in turn, the innermost first.
  void HandOverFilter(int index);
  void TakeBackFilter();

  // Plain calls whose arguments are the pending parameters, of which there must be `argument_count`. They leave
  // `result_count` results on the current stack when they succeed.
  bool CallFunction(ScriptRef function, size_t argument_count, int result_count);
  bool CallCardFunction(const DuelCard* card, const char* name, size_t argument_count, int result_count);
  // Loads the script of that card code when it has to.
  bool CallCodeFunction(uint32_t code, const char* name, size_t argument_count, int result_count);

  // Starts a function in which the script may act, or resumes it after a yield. The pending parameters are its
  // arguments, or what the yield hands back.
  CoroutineResult CallCoroutine(ScriptRef function, size_t argument_count, bool resume);
  // What a caller of CallCoroutine keeps while the coroutine that it started waits for it. A caller that goes without
  // resuming it to its end leaves it behind: it ends as this goes, with those that nest in it, so that nothing the core
  // runs later is taken for its doing (see RaisingOwner). As the duel ends, the coroutines end with it.
  class CoroutineHold {
   public:
    CoroutineHold() = default;
    CoroutineHold(CoroutineHold&& other) noexcept
        : host_(std::exchange(other.host_, nullptr)), serial_(other.serial_) {}
    CoroutineHold& operator=(CoroutineHold&& other) noexcept {
      if (this != &other) {
        Leave();
        host_ = std::exchange(other.host_, nullptr);
        serial_ = other.serial_;
      }
      return *this;
    }
    ~CoroutineHold() { Leave(); }
    // The coroutine has ended: there is nothing to leave.
    void Forget() { host_ = nullptr; }

   private:
    friend class ScriptHost;
    CoroutineHold(ScriptHost* host, uint64_t serial) : host_(host), serial_(serial) {}
    void Leave() {
      if (host_) std::exchange(host_, nullptr)->EndLeftCoroutine(serial_);
    }
    ScriptHost* host_ = nullptr;
    // The coroutine's own number, never another's: its thread, once collected, may be made again for a later one.
    uint64_t serial_ = 0;
  };
  // For the coroutine that has just yielded to the caller.
  CoroutineHold HoldInnermostCoroutine() {
    return coroutines_.empty() ? CoroutineHold() : CoroutineHold(this, coroutines_.back().serial);
  }
  // Whether CallCoroutine would start the function only to find it silenced, and fail at once with nothing logged. The
  // core then spares the coroutine it would make and collect for nothing: the clones of a silenced effect may come by
  // the hundred thousand at every adjustment.
  bool StartsSilenced(ScriptRef function);
  // Charges the function that `function` refers to, which does not run, for work that the core did for it, or nobody
  // for work that no function asked for (see ScriptBudget::SpendFor).
  void ChargeAbsent(ScriptRef function, int64_t instructions);

  // The run of scripts whose events the core raises now, kept with each event (see ScriptBudget::RaisingRun): the
  // running call's, or else that of the innermost coroutine, which waits for what the core does for it.
  ScriptRun RaisingRun();
  // Whose script that run is, the same way.
  ScriptOwner RaisingOwner() const;

  // Queue pending parameters, in the order given.
  template <typename... Args>
  void AddParams(const Args&... args) {
    InsertParams(pending_params.size(), ScriptArgs<Args...>(args...));
  }
  template <typename... Args>
  void AddParamsAtFront(const Args&... args) {
    InsertParams(0, ScriptArgs<Args...>(args...));
  }

  // Drops values that a suspended library function left on the current stack for its processing unit.
  void PopValues(int count);

  // Once the clock has stopped the duel: the card whose script it stopped, if a card's.
  const DuelCard* stopped_card() const { return stopped_card_; }

  DuelInstance& duel;
  ScriptBudget budget;  // Before the interpreter, which allocates from it.
  ScriptOwners owners;
  lua_State* const main_state;
  // Whose stack the indexes of filters and StackParam refer to: the running call's, else the innermost suspended
  // coroutine's.
  lua_State* current_state;
  // The thread that the host's questions call on: what their calls grow of a stack and its call records stays theirs,
  // and never becomes room that the duel's own calls find in a room and ask for in its replay.
  lua_State* const question_state;
  std::vector<ScriptParam> pending_params;
  int no_op_count = 0;    // Script loads and plain calls in progress: actions are refused while there are any.
  int nesting_depth = 0;  // Plain calls and coroutines in progress: temporary groups last while there are any.

  // A call that fails unwinds the interpreter and has its error text built and logged: far more work than the
  // instructions it ran. The calls that failed within a library function are charged to it once they have ended (the
  // charge may fail the library function, which must not happen while a failed call is still unwinding).
  void ChargeFailedCalls();

  // What a host asks of the duel between its moves, such as describing cards to players and watchers, runs value
  // functions and conditions at moments of the host's own: a room asks more than its replay. Whatever the course of
  // the duel runs, loads and setup included, comes at the same point of every run of it. While a query runs, a script
  // may not draw random numbers, and what it is given to remember lasts only for the query. The budget counts them
  // (see ScriptBudget::HostQuery).
  bool InHostQuery() const { return budget.in_host_query(); }
  uint64_t host_queries_begun() const { return budget.host_queries_begun(); }

  // Whether the log takes a line now, by the count of the running card or file (see ScriptLogLines): a script can fail
  // again and again, once at each card that a filter of its looks at or in each clone of an effect, or write a debug
  // message in a loop, and each line costs the host a write to its error log. The error that ends a call counts for
  // its owner as any other line, but an error that its owner has written before is not counted again (see
  // ScriptLogLines). What comes outside any call is the core's own, once at each bound that trips, and is always
  // logged.
  ScriptLogLines::Line TakeLogLine(LogKind kind, std::string_view text);
  // The line that says, in place of one that is left out, that the further lines of its owner, or of its owner and its
  // cause together, are.
  std::string LeftOutLine(const ScriptLogLines::Line& line) const;
  void StartActionLog() {
    log_lines_.BeginAction();
    causes_of_calls_.clear();
    causes_of_owners_calls_.clear();
    last_noted_cause_.reset();
  }
  const ScriptLogLines& log_lines() const { return log_lines_; }
  // Of how many functions the log kept, at most in an action, what led to their calls.
  size_t most_functions_with_causes() const { return most_functions_with_causes_; }
  // For what the core refuses outside any call, such as a record that a hoarder may not hold: the line that names what
  // it silenced comes at once. Within a call, it comes as the call ends.
  // A record refused to a card that holds little, once nothing could be freed for it, is named at once, for the
  // effect that it stood for neither runs nor is offered.
  void LogSilencedOutsideCalls() {
    if (running_depth_ == 0 && budget.HasNewlySilenced()) LogSilencedFunctions();
    if (budget.HasRefusedRecords()) LogRefusedRecords();
  }
  // How many functions the duel's log remembers having named for an error (see FirstErrorOf).
  size_t functions_named_for_errors() const { return named_for_errors_[0].size(); }

 private:
  class Call;

  // Around every run of scripts: the output before the outermost is told to the budget's tally (see
  // DuelInstance::NoteOutputOfLastCall), except for a coroutine that goes on, whose it is.
  void EnterScripts(bool resumes = false);
  void LeaveScripts();
  // Logs a line for each function that a bound has silenced since the last look.
  void LogSilencedFunctions();
  void LogRefusedRecords();
  // A line that names a function or card of `owner`'s that a bound has silenced: it is written whatever the owner has
  // written before, up to its count of such lines (see ScriptLogLines::TakeSilencingLine).
  void LogSilencing(const ScriptOwner& owner, const std::string& line);
  // What the line of a function of `silenced`'s that a bound silenced adds of whose call led to it: the running call's
  // cause, where it is `silenced`'s own call, or else the one that led to all of `silenced`'s calls of the action.
  // `running_function` is the running call's function, where it is known.
  std::string CauseOfSilencing(const ScriptRunaways::Silenced& silenced,
                               const std::optional<ScriptFunction>& running_function) const;
  // The line of a function of `silenced`'s, or its whole card or file, that a bound silenced beside, or `too` with, the
  // one whose line names what ran out.
  std::string SilencingLine(const ScriptRunaways::Silenced& silenced, bool too,
                            const std::optional<ScriptFunction>& running_function = std::nullopt) const;
  // The card whose script holds the function that raised the error on `state`, looking out from `innermost_level` of
  // its stack, or nobody where that function is not in a card's script (see LogErrorOnStack).
  static ScriptOwner WriterAtError(lua_State* state, int innermost_level);
  // Notes, for the log alone, whose calls led to the call that begins (see CauseOfSilencing).
  void NoteCauseOfCall(const ScriptFunction& function);
  // Whose event or operation a call that the core begins answers, a plain one or a coroutine (see ScriptOwners::Scope):
  // the event's raiser that the core answers now, or else the script that waits for what the core does, such as a value
  // that the core asks, or the cost of a summon that it pays, as it carries out a card's operation, whose errors are
  // that card's doing too. The host's questions answer nobody's.
  ScriptOwner RaiserOfNewCall() const;
  // Whose the filter at `index` that the core calls is: its giver's, when it was handed over (see HandOverFilter);
  // else, within a call, the caller's; else the waiting script's (see CallFilter).
  ScriptOwner OwnerOfFilter(int index) const;
  void BeginPlainCall() { ++no_op_count; }
  void EndPlainCall() { --no_op_count; }

  struct Coroutine {
    ScriptRef function;
    lua_State* thread;
    ScriptRef thread_ref;       // Keeps the thread from the collector.
    ScriptBudget::Spent spent;  // Of the core's call, over every resume so far.
    ScriptOwner owner;
    ScriptOwner raiser;  // Of the event or operation that it answers (see RaiserOfNewCall).
    ScriptFunction spender;
    uint64_t serial;  // Of the coroutines over the duel, from 1 (see CoroutineHold).
  };

  void OpenLibraries(uint32_t seed);
  std::string NameStoppedScript();
  // More than any function of the host pushes, a plain call's function and its arguments among them.
  static constexpr int kWorkingSlots = 8;
  // The thread to call on, and whether it had room for the working slots.
  struct Runnable {
    lua_State* state;
    bool room;
  };
  Runnable FindRunnableState() const;
  lua_State* RunnableState() const { return FindRunnableState().state; }
  // What the bounds know the function on top of `state` by, which `function` refers to: its own card or file's, or else
  // the running call's.
  ScriptFunction SpenderAt(lua_State* state, ScriptRef function) const;
  // Pushes the table of a card code's script, which is run the first time.
  void LoadCardScript(lua_State* state, uint32_t code, const DuelCard* card);
  void PushHandle(lua_State* state, ScriptObject& object);
  void Register(ScriptObject& object, ScriptRef metatable);
  void Unregister(ScriptObject& object);

  void InsertParams(size_t position, ScriptParams params);
  bool RunCondition(ScriptRef function, ScriptParams params);
  std::optional<int32_t> TryRunForInt(ScriptRef function, ScriptParams params, bool errors_once = false);
  // Whether the error on top of `state`, of `function`'s call, is the first of its text that the log names of it: in
  // the duel's calls, over the duel; in the host's questions, which a replay never asks, over the question.
  bool FirstErrorOf(const ScriptFunction& function, lua_State* state);
  std::optional<std::vector<int32_t>> RunForIntList(ScriptRef function, ScriptParams params);
  bool IsFilter(int index) const;

  bool RefusePendingCall(const std::string& text);
  bool RunPendingCall(Call& call, const std::string& caller, int result_count);

  bool StartCoroutine(ScriptRef function);
  void UnwindToCoroutine(ScriptRef function);
  std::vector<Coroutine>::iterator FindCoroutine(ScriptRef function);
  CoroutineResult RunInnermostCoroutine();
  void EndCoroutine();
  // The coroutine numbered `serial`, which its caller left behind, ends, and so do those that nest in it.
  void EndLeftCoroutine(uint64_t serial);
  void LeaveCall();
  // `failed` is what the bounds know the function whose call failed by, where the caller knows it.
  void LogErrorOnStack(lua_State* state, const std::optional<ScriptFunction>& failed = std::nullopt);
  // The handler of the core's calls, which notes where an error arose (see TakeLogLine).
  static int NoteErrorPlace(lua_State* state);
  // Where the error that `state` raised arose, looking out from `innermost_level` of its stack.
  std::string ErrorPlaceOnStack(lua_State* state, int innermost_level) const;

  std::vector<Coroutine> coroutines_;  // They nest as their processing units do: the last is the innermost.
  struct HandedFilter {
    const void* function = nullptr;  // Kept alive by its reference, so that no other is made where it lies.
    ScriptRef ref = 0;
    ScriptOwner giver;
  };
  std::vector<HandedFilter> handed_filters_;
  uint64_t coroutines_begun_ = 0;
  // The libraries' own tables, whatever a script does to the globals.
  ScriptRef card_library_ = 0;
  ScriptRef effect_library_ = 0;
  ScriptRef group_library_ = 0;
  // The table of each card code's script that has been run, by code: never the global of its name, which any script
  // may set, before the card's script runs or after, to a table of its own.
  std::map<uint32_t, ScriptRef> card_scripts_;
  int card_scripts_loading_ = 0;
  ScriptOwner card_script_owner_;  // Of the card script that is loading.
  const DuelCard* stopped_card_ = nullptr;
  int running_depth_ = 0;     // Loads, plain calls and resumed coroutines in progress, on the C++ stack.
  int64_t failed_calls_ = 0;  // Within library functions, not charged yet.
  ScriptLogLines log_lines_;
  // The cards and files whose refused records the log has named: each once a duel, as a silenced one is, however many
  // of their records are refused.
  std::set<std::pair<uint32_t, int>> named_for_refused_records_;
  // The functions whose errors the log has named, by the texts' hashes: the duel's, and the running question's.
  std::unordered_map<ScriptFunction, std::vector<size_t>, ScriptFunctionHash> named_for_errors_[2];
  // Of each function that the core called in this action, and of each card or file whose functions those were, the
  // other whose calls led to every one of those calls, or nobody where none did, or more than one did. Only the log
  // reads them.
  struct CauseOfCalls {
    ScriptOwner cause;
    bool mixed = false;
  };
  using FunctionKey = std::tuple<ScriptFunction::Kind, uint64_t, uint32_t, int>;
  static FunctionKey KeyOf(const ScriptFunction& function) {
    return {function.kind, function.id, function.owner.code, function.owner.file};
  }
  static constexpr size_t kMostFunctionsWithCauses = 4096;  // Far more than an honest action calls.
  std::map<FunctionKey, CauseOfCalls> causes_of_calls_;
  size_t most_functions_with_causes_ = 0;
  std::map<std::pair<uint32_t, int>, CauseOfCalls> causes_of_owners_calls_;
  struct NotedCause {
    ScriptFunction function;
    ScriptOwnerId cause;
  };
  std::optional<NotedCause> last_noted_cause_;  // Of the call that began last.
  std::string raised_place_;                    // Of the error that the handler saw last, till it is logged.
  ScriptOwner raised_by_;                       // So, the card whose script raised it (see WriterAtError).
  std::string_view logged_place_;               // Of the error being logged; none for the core's own lines.
};

// For the script libraries.
DuelInstance& GetDuelOfState(lua_State* state);
// Pushes what the reference holds, and answers its type.
int PushRefOrNil(lua_State* state, ScriptRef ref);
// Null and deleted objects push nil.
void PushScriptObject(lua_State* state, const ScriptObject* object);
void PushCardObject(lua_State* state, const DuelCard* card);
void PushEffectObject(lua_State* state, const DuelEffect* effect);
void PushGroupObject(lua_State* state, const DuelGroup* group);
// A new reference to the value at a stack index; 0 for nil. The host's questions take theirs, negative, from a table
// of their own (see ScriptHost::InHostQuery).
ScriptRef MakeScriptRef(lua_State* state, int index);
// A value as an effect's value reads it: booleans as 0 or 1, fractions cut off, anything but a number 0.
int32_t ToTruncatedInt(lua_State* state, int index);
// The value as an integer, as Lua reads it, except that a string too long for any numeral reads as 0 unscanned: Lua
// looks through the whole of a string for a number in it, and a script may pass one of megabytes at every call.
int64_t ToInteger(lua_State* state, int index);
double ToNumber(lua_State* state, int index);

}  // namespace vantor
