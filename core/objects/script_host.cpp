// Opening the interpreter, loading scripts, and the handles and references that tie scripts to the duel.
//
// The code here runs outside any protected call, so it touches globals with raw accesses only: a metamethod that a
// script has planted could otherwise raise an error with nobody to catch it.
#include "core/objects/script_host.h"

#include <algorithm>
#include <cmath>
#include <lua.hpp>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/objects/card.h"
#include "core/objects/duel.h"
#include "core/objects/effect.h"
#include "core/objects/group.h"
#include "core/script/collector.h"
#include "core/script/identity.h"
#include "core/script/key_order.h"
#include "core/script/library_bounds.h"
#include "core/script/library_order.h"
#include "core/script/metatables.h"
#include "core/script/protected_calls.h"
#include "core/script/question_writes.h"
#include "core/script/random.h"
#include "core/script/shared_tables.h"
#include "core/script/sort.h"
#include "core/scriptlib/libraries.h"

namespace vantor {
namespace {

// More of an error's text than the log keeps.
constexpr size_t kLongestKeptMessage = 512;
constexpr char kSilencedSuffix[] = "; the duel calls this function no more";
constexpr char kSilencedSuffixInQuestions[] = "; the host's questions call this function no more";
constexpr char kSilencedWholeSuffix[] = "; the duel calls this script no more";
constexpr char kSilencedWholeSuffixInQuestions[] = "; the host's questions call this script no more";
constexpr char kSilenced[] = ": a function of this script ran out of its bounds, and the duel calls it no more";
constexpr char kSilencedInQuestions[] =
    ": a function of this script ran out of its bounds answering the host, and the host's questions call it no more";
// Of a card or file silenced as a whole.
constexpr char kSilencedWhole[] = ": this script ran out of its bounds, and the duel calls it no more";
constexpr char kSilencedWholeInQuestions[] =
    ": this script ran out of its bounds answering the host, and the host's questions call it no more";
constexpr char kSilencedForHolding[] =
    ": this script holds more of the duel's memory than it may, and the duel calls it no more";
constexpr char kSilencedForHoldingInQuestions[] =
    ": this script holds more of the duel's memory than it may, and the host's questions call it no more";
constexpr char kSilencedAlso[] = ": a function of this script ran out of its bounds too, and is called no more";
constexpr char kSilencedWholeAlso[] = ": this script ran out of its bounds too, and is called no more";
constexpr char kSilencedForHoldingAlso[] =
    ": this script also holds more of the duel's memory than it may, and is called no more";
// Where the call that failed as another's function or script was silenced is not the silenced one's own.
constexpr char kRefusedAt[] = "; the request refused was made at ";
constexpr char kRefusedInACallOf[] = "; the request refused was made in a call of ";
constexpr char kNotEnoughMemory[] = "not enough memory";
constexpr char kInACallOf[] = ", in a call that ";
// Of a function that another card's script wrote, as one copied from it, whose text an error of it is.
constexpr char kInAFunctionOf[] = ": in a function of ";
constexpr char kThatItRan[] = "'s that it ran: ";
constexpr char kLedTo[] = "'s calls led to";
// Of a call that answers an event that no script raised, nor the core for any effect.
constexpr char kByTheRules[] = ", in a call that the duel's rules led to";

// The references that the host's questions take live in a table of their own, which the duel's replay never fills: had
// they come from the registry, its free list would hand the duel's next references other numbers in the room, and the
// registry would have grown there, and not in the replay, by the room that the question took.
const char kQuestionRefsKey = 0;

// Pops the value on top into the questions' table, which the first reference of a question makes: made in the question,
// it is held by the question, and once the question ends it is theirs to collect.
ScriptRef TakeQuestionRef(lua_State* state) {
  if (lua_rawgetp(state, LUA_REGISTRYINDEX, &kQuestionRefsKey) != LUA_TTABLE) {
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_rawsetp(state, LUA_REGISTRYINDEX, &kQuestionRefsKey);
  }
  lua_insert(state, -2);
  const ScriptRef ref = luaL_ref(state, -2);
  lua_pop(state, 1);
  return -ref;
}

lua_State* NewState(ScriptBudget& budget, uint32_t seed) {
  lua_State* state = budget.NewState(seed);
  if (!state) throw std::bad_alloc();
  return state;
}

int PushGlobal(lua_State* state, const char* name) {
  lua_pushglobaltable(state);
  lua_pushstring(state, name);
  const int type = lua_rawget(state, -2);
  lua_remove(state, -2);
  return type;
}

void PopIntoGlobal(lua_State* state, const char* name) {
  lua_pushglobaltable(state);
  lua_pushstring(state, name);
  lua_pushvalue(state, -3);
  {
    const ScriptBudget::SharedTableWrite write(ScriptBudget::Of(state), ScriptBudget::SharedTableWrite::NobodysParts{});
    ScriptBudget::Of(state).NoteLetGo();
    lua_rawset(state, -3);
  }
  lua_pop(state, 2);
}

void ClearGlobal(lua_State* state, const char* name) {
  lua_pushnil(state);
  PopIntoGlobal(state, name);
}

ScriptRef RefToGlobal(lua_State* state, const char* name) {
  PushGlobal(state, name);
  return luaL_ref(state, LUA_REGISTRYINDEX);
}

int LoadTextOnly(lua_State* state) {
  constexpr int kModeArgument = 3;
  if (lua_gettop(state) < kModeArgument) lua_settop(state, kModeArgument);
  lua_pushliteral(state, "t");
  lua_replace(state, kModeArgument);
  return CallOriginal(state);
}

// Lua's own print writes to the host's standard output, which no bound of the log reaches: a script's print is a line
// of the log, as a debug message is, its values apart by tabs. Only what the log keeps of it is gathered.
int PrintToLog(lua_State* state) {
  std::string line;
  for (int at = 1; at <= lua_gettop(state) && line.size() < kMaxLogLength; ++at) {
    if (at > 1) line += '\t';
    size_t length = 0;
    const char* text = luaL_tolstring(state, at, &length);
    line.append(text, std::min(length, kMaxLogLength - line.size()));
    lua_pop(state, 1);
  }
  GetDuelOfState(state).Log(LogKind::kDebugMessage, line);
  return 0;
}

// Pops a table and makes it the metatable of the value below.
void PopIntoMetatable(lua_State* state) {
  DropCollectorFields(state, -1);
  lua_setmetatable(state, -2);
}

// Lua keeps a long build of its auxiliary buffer in a box whose metatable it makes, and keeps in the registry, at the
// first such build. Made as the duel opens, it is nobody's: else a question's long string would make it, and hold it,
// in a room, where its replay's first long build makes it for the duel's card.
void MakeBufferBoxMetatable(lua_State* state) {
  luaL_Buffer buffer;
  luaL_buffinitsize(state, &buffer, 2 * LUAL_BUFFERSIZE);
  luaL_pushresultsize(&buffer, 0);
  lua_pop(state, 1);
}

// Card scripts come from downloaded packages: they get no files, no finalizers, and no bytecode, which Lua does not
// verify.
void OpenStandardLibraries(lua_State* state) {
  MakeBufferBoxMetatable(state);
  luaL_requiref(state, "base", luaopen_base, false);
  luaL_requiref(state, LUA_STRLIBNAME, luaopen_string, true);
  luaL_requiref(state, LUA_UTF8LIBNAME, luaopen_utf8, true);
  luaL_requiref(state, LUA_TABLIBNAME, luaopen_table, true);
  luaL_requiref(state, LUA_MATHLIBNAME, luaopen_math, true);
  lua_settop(state, 0);
  lua_register(state, "print", PrintToLog);
  BoundLibraryWork(state);
  ChargeCaughtErrors(state);
  HideCollectorState(state);
  GiveValuesStableTexts(state);
  OrderTableTraversal(state);
  SortStably(state);
  KeepQuestionsFromTheDuelsTables(state);
  ClearGlobal(state, "dofile");
  ClearGlobal(state, "loadfile");
  WrapLibraryFunction(state, kBaseLibraryName, "load", LoadTextOnly);
  KeepMetatablesStrong(state);
}

void SeedScriptRandom(lua_State* state, uint32_t seed) {
  PushGlobal(state, LUA_MATHLIBNAME);
  lua_getfield(state, -1, "randomseed");
  lua_pushinteger(state, static_cast<lua_Integer>(SeedFor(seed, kRandomSeedFirstUse)));
  lua_pushinteger(state, static_cast<lua_Integer>(SeedFor(seed, kRandomSeedSecondUse)));
  lua_call(state, 2, 0);
  lua_pop(state, 1);
}

// A card's handle finds the functions of its own script first, and those of the Card library next.
void PushNewCardScriptTable(lua_State* state, ScriptRef card_library) {
  lua_newtable(state);
  lua_pushvalue(state, -1);
  lua_setfield(state, -2, "__index");
  PushRefOrNil(state, card_library);
  PopIntoMetatable(state);
}

uint64_t SerialOf(const ScriptObject& object) {
  switch (object.object_kind()) {
    case ObjectKind::kCard: return static_cast<const DuelCard&>(object).card_id;
    case ObjectKind::kEffect: return static_cast<const DuelEffect&>(object).serial;
    case ObjectKind::kGroup: return static_cast<const DuelGroup&>(object).serial;
  }
  return 0;
}

}  // namespace

ScriptHost::ScriptHost(DuelInstance& owner, uint32_t seed)
    : duel(owner),
      main_state(NewState(budget, seed)),
      current_state(main_state),
      question_state(budget.NewThread(main_state, /*for_questions=*/true)) {
  *static_cast<DuelInstance**>(lua_getextraspace(main_state)) = &duel;
  *static_cast<DuelInstance**>(lua_getextraspace(question_state)) = &duel;
  {
    const ScriptBudget::CoreAllocation core_allocation(budget);
    luaL_ref(main_state, LUA_REGISTRYINDEX);
    // The key of the questions' table is in the registry from the start, so that no question grows it.
    lua_pushboolean(main_state, 0);
    lua_rawsetp(main_state, LUA_REGISTRYINDEX, &kQuestionRefsKey);
    // Its first call record is made here, alike in a room and its replay, and no question leaves it behind.
    lua_pushcfunction(question_state, [](lua_State*) { return 0; });
    lua_call(question_state, 0, 0);
  }
  budget.SetStopNamer([this] { return NameStoppedScript(); });
  OpenLibraries(seed);
}

// The clock may stop the duel between two of the core's steps, where no script runs: the card whose functions spent the
// most of the action is named then.
std::string ScriptHost::NameStoppedScript() {
  ScriptOwner owner = owners.Running();
  if (!owner.known()) owner = budget.TopSpenderOfAction();
  stopped_card_ = owner.card;
  return owners.Name(owner);
}

ScriptHost::~ScriptHost() { budget.Close(main_state); }

void ScriptHost::OpenLibraries(uint32_t seed) {
  OpenStandardLibraries(main_state);
  SeedScriptRandom(main_state, seed);
  KeepScriptRandomSteady(main_state);
  OpenCardLibrary(main_state);
  OpenEffectLibrary(main_state);
  OpenGroupLibrary(main_state);
  OpenDuelLibrary(main_state);
  OpenDebugLibrary(main_state);
  MakeLibraryFunctionsObjects(main_state);
  card_library_ = RefToGlobal(main_state, "Card");
  effect_library_ = RefToGlobal(main_state, "Effect");
  group_library_ = RefToGlobal(main_state, "Group");
}

ScriptHost::Runnable ScriptHost::FindRunnableState() const {
  // Lua allows no calls on a suspended thread. The main thread never yields, nor does the questions' own.
  lua_State* state = budget.in_host_query()                                               ? question_state
                     : current_state == main_state || lua_status(current_state) == LUA_OK ? current_state
                                                                                          : main_state;
  return {.state = state, .room = lua_checkstack(state, kWorkingSlots) != 0};
}

bool ScriptHost::StartsSilenced(ScriptRef function) {
  if (function == 0 || !budget.SilencesAny() || FindCoroutine(function) != coroutines_.end()) return false;
  lua_State* state = RunnableState();
  if (PushRefOrNil(state, function) != LUA_TFUNCTION) {
    lua_pop(state, 1);
    return false;
  }
  const bool silenced = budget.IsSilenced(SpenderAt(state, function));
  lua_pop(state, 1);
  return silenced;
}

void ScriptHost::ChargeAbsent(ScriptRef function, int64_t instructions) {
  lua_State* state = RunnableState();
  if (function != 0 && PushRefOrNil(state, function) == LUA_TFUNCTION) {
    budget.SpendFor(SpenderAt(state, function), instructions);
    lua_pop(state, 1);
    return;
  }
  if (function != 0) lua_pop(state, 1);
  budget.SpendFor(std::nullopt, instructions);
}

ScriptFunction ScriptHost::SpenderAt(lua_State* state, ScriptRef function) const {
  const ScriptOwner owner = owners.OfRef(function);
  return budget.FunctionAt(state, -1, owner.known() ? owner : owners.Running());
}

void ScriptHost::LoadSharedScripts() {
  for (const char* name : {"./script/constant.lua", "./script/utility.lua", "./script/procedure.lua"}) LoadScript(name);
  FreezeSharedTables(main_state);
}

bool ScriptHost::LoadScript(const std::string& name) {
  const std::optional<std::string> text = CallScriptLoader(name);
  if (!text) return false;
  lua_State* state = RunnableState();
  lua_State* outer_state = std::exchange(current_state, state);
  ++no_op_count;
  EnterScripts();
  bool ran = false;
  const ScriptOwner owner = card_scripts_loading_ > 0 ? card_script_owner_ : owners.ForFile(name);
  {
    const ScriptOwners::Scope running(owners, owner);
    const ScriptBudget::Run run(budget, state, ScriptFunction{.owner = owners.Running()});
    // Named as a file, which no chunk that a script loads can be (see ChargedLoad).
    ran = LoadChunk(state, *text, ("@" + name).c_str()) == LUA_OK;
    if (ran) {
      lua_pushcfunction(state, NoteErrorPlace);
      lua_insert(state, -2);
      ran = lua_pcall(state, 0, 0, -2) == LUA_OK;
      lua_remove(state, ran ? -1 : -2);
    }
  }
  if (!ran) {
    // Its error counts among its owner's lines.
    const ScriptOwners::Scope running(owners, owner);
    LogErrorOnStack(state);
  }
  LeaveScripts();
  --no_op_count;
  current_state = outer_state;
  return ran;
}

void ScriptHost::LoadCardScript(lua_State* state, uint32_t code, const DuelCard* card) {
  if (const auto loaded = card_scripts_.find(code); loaded != card_scripts_.end()) {
    PushRefOrNil(state, loaded->second);
    return;
  }
  const std::string name = "c" + std::to_string(code);
  PushNewCardScriptTable(state, card_library_);
  card_scripts_.emplace(code, MakeScriptRef(state, -1));
  for (const char* global : {name.c_str(), "self_table"}) {
    lua_pushvalue(state, -1);
    PopIntoGlobal(state, global);
  }
  lua_pushinteger(state, code);
  PopIntoGlobal(state, "self_code");
  ++card_scripts_loading_;
  card_script_owner_ = {.card = card, .code = code};
  LoadScript("./script/" + name + ".lua");
  --card_scripts_loading_;
  ClearGlobal(state, "self_table");
  ClearGlobal(state, "self_code");
  lua_pushvalue(state, -1);
  {
    const ScriptOwners::Scope owner(owners, {.card = card, .code = code});
    const ScriptBudget::Run run(budget, state, ScriptFunction{.owner = owners.Running()});
    if (!FreezeCardScript(state, name.c_str())) lua_pushnil(state);
  }
  PopIntoGlobal(state, name.c_str());
}

void ScriptHost::PushHandle(lua_State* state, ScriptObject& object) {
  const ScriptBudget::CoreAllocation core_allocation(budget);
  object.handle_ = new (lua_newuserdatauv(state, sizeof(ScriptHandle), 0))
      ScriptHandle{&object, object.object_kind(), SerialOf(object)};
  object.script_ref = MakeScriptRef(state, -1);
}

void ScriptHost::Register(ScriptObject& object, ScriptRef metatable) {
  lua_State* state = RunnableState();
  PushHandle(state, object);
  PushRefOrNil(state, metatable);
  PopIntoMetatable(state);
  lua_pop(state, 1);
}

void ScriptHost::Unregister(ScriptObject& object) {
  std::exchange(object.handle_, nullptr)->object = nullptr;
  ++object.generation_;
  ReleaseRef(object.script_ref);
}

void ScriptHost::RegisterCard(DuelCard* card) {
  lua_State* state = RunnableState();
  PushHandle(state, *card);
  // A variant, such as another artwork, shares the script of the card it varies.
  log_lines_.NoteScriptOfCard(card->GetOriginalCode());
  LoadCardScript(state, card->GetOriginalCode(), card);
  PopIntoMetatable(state);
  lua_pop(state, 1);
  card->RunInitialEffect();
}

void ScriptHost::RegisterEffect(DuelEffect* effect) { Register(*effect, effect_library_); }

void ScriptHost::RegisterGroup(DuelGroup* group) { Register(*group, group_library_); }

void ScriptHost::UnregisterCard(DuelCard* card) {
  ReleaseRef(card->unique_function);
  Unregister(*card);
}

void ScriptHost::UnregisterEffect(DuelEffect* effect) {
  for (ScriptRef* function : {&effect->condition, &effect->cost, &effect->target, &effect->operation}) {
    ReleaseRef(*function);
  }
  effect->SetValue(0);
  Unregister(*effect);
}

void ScriptHost::UnregisterGroup(DuelGroup* group) { Unregister(*group); }

namespace {

// What of an effect the registry holds for it: its handle, then its functions.
std::vector<ScriptRef*> RefsOf(DuelEffect& effect) {
  std::vector<ScriptRef*> refs = {&effect.script_ref, &effect.condition, &effect.cost, &effect.target,
                                  &effect.operation};
  if (effect.IsValueFunction()) refs.push_back(&effect.value);
  return refs;
}

}  // namespace

std::vector<DuelEffect*> ScriptHost::EffectsNoScriptReaches(const std::vector<DuelEffect*>& effects) {
  std::vector<DuelEffect*> weighed;
  for (DuelEffect* effect : effects) {
    // The host's questions take references of their own, which they let go of as they end.
    if (std::ranges::all_of(RefsOf(*effect), [](const ScriptRef* ref) { return *ref >= 0; })) weighed.push_back(effect);
  }
  if (weighed.empty()) return {};
  lua_State* state = RunnableState();
  {
    const ScriptBudget::CoreAllocation core_allocation(budget);
    // Each handle keeps the table of its effect's handle and functions alive, and nothing else does.
    lua_createtable(state, 0, static_cast<int>(weighed.size()));
    lua_createtable(state, 0, 1);
    lua_pushliteral(state, "k");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    for (DuelEffect* effect : weighed) {
      const std::vector<ScriptRef*> refs = RefsOf(*effect);
      lua_rawgeti(state, LUA_REGISTRYINDEX, effect->script_ref);
      lua_createtable(state, static_cast<int>(refs.size()), 0);
      for (size_t at = 0; at < refs.size(); ++at) {
        if (*refs[at] == 0) continue;
        lua_rawgeti(state, LUA_REGISTRYINDEX, *refs[at]);
        lua_rawseti(state, -2, static_cast<lua_Integer>(at + 1));
        lua_pushboolean(state, 0);
        lua_rawseti(state, LUA_REGISTRYINDEX, *refs[at]);
      }
      lua_rawset(state, -3);
    }
  }
  budget.CollectOffCalls(state);
  std::unordered_set<const ScriptObject*> reached;  // Only looked up.
  lua_pushnil(state);
  while (lua_next(state, -2) != 0) {
    const ScriptHandle* handle = ToScriptHandle(state, -2);
    auto* effect = static_cast<DuelEffect*>(handle->object);
    reached.insert(effect);
    const std::vector<ScriptRef*> refs = RefsOf(*effect);
    for (size_t at = 0; at < refs.size(); ++at) {
      if (*refs[at] == 0) continue;
      lua_rawgeti(state, -1, static_cast<lua_Integer>(at + 1));
      lua_rawseti(state, LUA_REGISTRYINDEX, *refs[at]);
    }
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  std::vector<DuelEffect*> unreached;
  for (DuelEffect* effect : weighed) {
    if (reached.contains(effect)) continue;
    // The handle went with the collection: nothing of it is left to mark.
    effect->handle_ = nullptr;
    ++effect->generation_;
    for (ScriptRef* ref : RefsOf(*effect)) ReleaseRef(*ref);
    effect->property &= ~EFP_VALUE_IS_FUNCTION;
    effect->value = 0;
    unreached.push_back(effect);
  }
  return unreached;
}

ScriptRef ScriptHost::CloneRef(ScriptRef ref) {
  if (ref == 0) return 0;
  lua_State* state = RunnableState();
  const ScriptBudget::CoreAllocation core_allocation(budget);
  PushRefOrNil(state, ref);
  if (InHostQuery()) return TakeQuestionRef(state);
  const ScriptRef copy = luaL_ref(state, LUA_REGISTRYINDEX);
  owners.NoteCopiedRef(ref, copy, duel.KeeperOfNewObjects());
  return copy;
}

void ScriptHost::EndQuestionRefs() {
  // A question's errors are named again in the next: each stands apart from the duel, which a replay plays without it.
  named_for_errors_[1].clear();
  const ScriptBudget::CoreAllocation core_allocation(budget);
  lua_pushboolean(main_state, 0);
  lua_rawsetp(main_state, LUA_REGISTRYINDEX, &kQuestionRefsKey);
}

void ScriptHost::ReleaseRef(ScriptRef& ref) {
  if (ref == 0) return;
  owners.ForgetRef(ref);
  budget.NoteLetGo();
  lua_State* state = RunnableState();
  if (ref > 0) return luaL_unref(state, LUA_REGISTRYINDEX, std::exchange(ref, 0));
  if (lua_rawgetp(state, LUA_REGISTRYINDEX, &kQuestionRefsKey) == LUA_TTABLE) {
    luaL_unref(state, -1, -std::exchange(ref, 0));
  }
  ref = 0;
  lua_pop(state, 1);
}

namespace {

bool SameOwner(const ScriptOwner& one, const ScriptOwner& other) {
  return one.code == other.code && one.file == other.file;
}

template <typename Map, typename Key>
std::optional<typename Map::mapped_type> Find(const Map& map, const Key& key) {
  const auto found = map.find(key);
  return found == map.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace

void ScriptHost::NoteCauseOfCall(const ScriptFunction& function) {
  if (InHostQuery()) return;
  const ScriptOwner running = owners.Running();
  if (!running.known()) return;
  const ScriptOwner causer = owners.Causer();
  const ScriptOwnerId cause(!SameOwner(causer, running) ? causer
                            : owners.AnswersTheRules()  ? ScriptOwners::Rules()
                                                        : ScriptOwner());
  const NotedCause noted{.function = function, .cause = cause};
  if (last_noted_cause_ && last_noted_cause_->function == function && last_noted_cause_->cause.code == cause.code &&
      last_noted_cause_->cause.file == cause.file) {
    return;
  }
  last_noted_cause_ = noted;
  const auto note = [&](CauseOfCalls& calls, bool added) {
    if (!added && !SameOwner(calls.cause, cause.owner())) calls.mixed = true;
  };
  // Past the most, a function's record is its card's or file's: a script that makes a function for each call, as a
  // filter, holds no more of the process for the log than that.
  const FunctionKey key = KeyOf(function);
  if (const auto found = causes_of_calls_.find(key); found != causes_of_calls_.end()) {
    note(found->second, false);
  } else if (causes_of_calls_.size() < kMostFunctionsWithCauses) {
    causes_of_calls_.emplace(key, CauseOfCalls{cause.owner()});
    most_functions_with_causes_ = std::max(most_functions_with_causes_, causes_of_calls_.size());
  }
  const auto [of_owner, owner_added] =
      causes_of_owners_calls_.try_emplace({running.code, running.file}, CauseOfCalls{cause.owner()});
  note(of_owner->second, owner_added);
}

// A runaway that another card or file set off, by an event that the core answers or a value that it asks for the
// other's operation, is traced to that other on its line: either of the two may be the hostile one. A function that a
// bound silenced beside the running call, or after its own calls ended, is traced so only where one other led to all
// its calls of the action, as a card or file silenced as a whole is where one other led to all of its calls: a card
// whose honest function answers one card and whose other answers another names the other for that one.
std::string ScriptHost::CauseOfSilencing(const ScriptRunaways::Silenced& silenced,
                                         const std::optional<ScriptFunction>& running_function) const {
  ScriptOwner cause;
  const bool running_owner = SameOwner(silenced.owner, owners.Running());
  if (running_owner && (!running_function || silenced.whole_owner || *running_function == silenced.function)) {
    cause = owners.Causer();
    if (SameOwner(cause, silenced.owner) && owners.AnswersTheRules()) return kByTheRules;
  } else if (!InHostQuery()) {
    std::optional<CauseOfCalls> noted;
    if (!silenced.whole_owner) noted = Find(causes_of_calls_, KeyOf(silenced.function));
    if (silenced.whole_owner || (!noted && causes_of_calls_.size() >= kMostFunctionsWithCauses)) {
      noted = Find(causes_of_owners_calls_, std::pair{silenced.owner.code, silenced.owner.file});
    }
    if (noted && !noted->mixed && ScriptOwners::IsRules(noted->cause)) return kByTheRules;
    if (noted && !noted->mixed) cause = noted->cause;
  }
  if (!cause.known() || SameOwner(cause, silenced.owner)) return {};
  return kInACallOf + owners.Name(cause) + kLedTo;
}

std::string ScriptHost::SilencingLine(const ScriptRunaways::Silenced& silenced, bool too,
                                      const std::optional<ScriptFunction>& running_function) const {
  const bool question = InHostQuery();
  const char* says = silenced.for_holding   ? (too        ? kSilencedForHoldingAlso
                                               : question ? kSilencedForHoldingInQuestions
                                                          : kSilencedForHolding)
                     : silenced.whole_owner ? (too        ? kSilencedWholeAlso
                                               : question ? kSilencedWholeInQuestions
                                                          : kSilencedWhole)
                                            : (too        ? kSilencedAlso
                                               : question ? kSilencedInQuestions
                                                          : kSilenced);
  // One silenced for another's request held what it holds over the duel: what led to its calls of the action is not
  // what silenced it.
  return owners.Name(silenced.owner) + says +
         (silenced.for_another ? std::string() : CauseOfSilencing(silenced, running_function));
}

// The text of an error is chosen where it is raised: by the innermost function of Lua's on the stack, whose script a
// copier's function that it copied from another card is, where that raises it. Not by the function that the core
// called, which may be an honest card's that calls what the caller gave it, as a method of the caller's own card. A
// function of a chunk that a script made is its maker's, and one of a shared script nobody's.
ScriptOwner ScriptHost::WriterAtError(lua_State* state, int innermost_level) {
  return ScriptBudget::Of(state).WriterAt(state, innermost_level);
}

// When the error silenced the function that ran away, its one line says so, and names its card or puzzle, and the
// other whose call led to it.
void ScriptHost::LogErrorOnStack(lua_State* state, const std::optional<ScriptFunction>& failed) {
  const std::string place = std::exchange(raised_place_, {});
  const bool stopped_in_allocator = budget.TakeStopInAllocator();
  const ScriptOwner raised_by = std::exchange(raised_by_, {});
  std::vector<ScriptRunaways::Silenced> silenced = budget.TakeNewlySilenced();
  const bool logs_error = budget.ShouldLogError();
  if (!logs_error && silenced.empty()) {
    lua_pop(state, 1);
    return;
  }
  // Turning a number into text allocates, and no protected call would catch a refusal here.
  const ScriptBudget::CoreAllocation core_allocation(budget);
  size_t length = 0;
  const char* message = lua_tolstring(state, -1, &length);
  // The log keeps the start of the message only, which a script may make megabytes long: it is not copied whole.
  std::string line = message ? std::string(message, std::min(length, kLongestKeptMessage))
                             : std::string("(error object is a ") + luaL_typename(state, -1) + " value)";
  lua_pop(state, 1);
  if (stopped_in_allocator && line == kNotEnoughMemory) line = ScriptBudget::SpentText();
  const ScriptOwner running = owners.Running();
  const auto own = std::ranges::find_if(
      silenced, [&](const ScriptRunaways::Silenced& one) { return SameOwner(one.owner, running); });
  // A card or file silenced for its own request, refused as another's script ran for it, as a copy does, is named with
  // where a refused request was made. One silenced as the top holder for another's request, which may yet be granted,
  // is not: whatever the asker's call then fails with, by whatever text, is the asker's own error.
  const auto holder = std::ranges::find_if(
      silenced, [](const ScriptRunaways::Silenced& one) { return one.for_holding && !one.for_another; });
  const bool for_others = std::ranges::all_of(silenced, &ScriptRunaways::Silenced::for_another);
  if (own == silenced.end() && for_others) {
    // The error is the running call's own, whatever its text says, and the silenced are named apart.
    for (const ScriptRunaways::Silenced& one : silenced)
      LogSilencing(one.owner, SilencingLine(one, /*too=*/false, failed));
    if (!logs_error) return;
    logged_place_ = place;
    duel.Log(LogKind::kScriptError, line);
    logged_place_ = {};
    return;
  }
  // The error's text goes with the running call's own function, when that is among the silenced: else with the first
  // that a bound silenced as it stopped the call.
  const auto front = own != silenced.end() ? own
                     : holder != silenced.end()
                         ? holder
                         : std::ranges::find(silenced, false, &ScriptRunaways::Silenced::for_another);
  std::rotate(silenced.begin(), front, front + 1);
  const ScriptRunaways::Silenced& first = silenced.front();
  if (own == silenced.end() && first.for_holding && line.find(kNotEnoughMemory) != std::string::npos) {
    const std::string_view at = std::string_view(place).substr(place.starts_with('@') ? 1 : 0);
    line = SilencingLine(first, /*too=*/false, failed) +
           (at.empty() ? kRefusedInACallOf + owners.Name(running) + "'s" : kRefusedAt + std::string(at));
    LogSilencing(first.owner, line);
  } else {
    const char* suffix = first.whole_owner ? (InHostQuery() ? kSilencedWholeSuffixInQuestions : kSilencedWholeSuffix)
                                           : (InHostQuery() ? kSilencedSuffixInQuestions : kSilencedSuffix);
    // The text is the script's that raised it, which chose it, and the line says so where that is another card's
    // than the silenced one: either of the two may be the hostile one, the one that wrote the function as one that the
    // other copied, or the one that runs it, as one that cloned the other's effect.
    const bool by_another = SameOwner(first.owner, running) && raised_by.known() && !SameOwner(raised_by, running);
    const std::string in = by_another ? kInAFunctionOf + owners.Name(raised_by) + kThatItRan : ": ";
    line = owners.Name(first.owner) + in + line + suffix + CauseOfSilencing(first, failed);
    LogSilencing(first.owner, line);
  }
  for (size_t other = 1; other < silenced.size(); ++other) {
    LogSilencing(silenced[other].owner, SilencingLine(silenced[other], /*too=*/true, failed));
  }
}

DuelInstance& GetDuelOfState(lua_State* state) { return **static_cast<DuelInstance**>(lua_getextraspace(state)); }

int PushRefOrNil(lua_State* state, ScriptRef ref) {
  if (ref == 0) {
    lua_pushnil(state);
    return LUA_TNIL;
  }
  if (ref > 0) return lua_rawgeti(state, LUA_REGISTRYINDEX, ref);
  // A reference that outlived its question finds nothing.
  if (lua_rawgetp(state, LUA_REGISTRYINDEX, &kQuestionRefsKey) != LUA_TTABLE) {
    lua_pop(state, 1);
    lua_pushnil(state);
    return LUA_TNIL;
  }
  const int type = lua_rawgeti(state, -1, -static_cast<lua_Integer>(ref));
  lua_remove(state, -2);
  return type;
}

void PushCardObject(lua_State* state, const DuelCard* card) { PushScriptObject(state, card); }

void PushEffectObject(lua_State* state, const DuelEffect* effect) { PushScriptObject(state, effect); }

void PushScriptObject(lua_State* state, const ScriptObject* object) {
  if (!object || object->IsDeleted()) {
    lua_pushnil(state);
    return;
  }
  if (!object->handed_out && !object->duel.script_host.InHostQuery()) object->handed_out = true;
  PushRefOrNil(state, object->script_ref);
}

void PushGroupObject(lua_State* state, const DuelGroup* group) { PushScriptObject(state, group); }

ScriptRef MakeScriptRef(lua_State* state, int index) {
  if (lua_isnoneornil(state, index)) return 0;
  lua_pushvalue(state, index);
  DuelInstance& duel = GetDuelOfState(state);
  if (duel.script_host.InHostQuery()) return TakeQuestionRef(state);
  ScriptRef ref = 0;
  {
    const ScriptBudget::SharedTableWrite write(ScriptBudget::Of(state), lua_topointer(state, LUA_REGISTRYINDEX));
    ref = luaL_ref(state, LUA_REGISTRYINDEX);
  }
  duel.script_host.owners.NoteNewRef(ref, duel.KeeperOfNewObjects());
  return ref;
}

namespace {

// Far longer than any numeral that means a number: Lua itself reads no fraction of more than 200 characters.
constexpr size_t kLongestNumeral = 256;

bool IsTooLongForANumeral(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TSTRING && lua_rawlen(state, index) > kLongestNumeral;
}

}  // namespace

int64_t ToInteger(lua_State* state, int index) {
  return IsTooLongForANumeral(state, index) ? 0 : lua_tointeger(state, index);
}

double ToNumber(lua_State* state, int index) {
  return IsTooLongForANumeral(state, index) ? 0 : lua_tonumber(state, index);
}

int32_t ToTruncatedInt(lua_State* state, int index) {
  if (lua_isinteger(state, index)) return static_cast<int32_t>(lua_tointeger(state, index));
  if (lua_isboolean(state, index)) return lua_toboolean(state, index);
  const lua_Number whole = std::trunc(ToNumber(state, index));
  lua_Integer integer = 0;
  return lua_numbertointeger(whole, &integer) ? static_cast<int32_t>(integer) : 0;
}

}  // namespace vantor
