// One call from a script into a library function: its arguments, its results, and its way to wait for the duel.
//
// A library function is plain C++ whose signature is its contract; binding.h turns it into a Lua function.
//
//   bool IsReleasable(DuelCard* card, Counted<uint32_t, WHY_COST> reason) { ... }
//
//   void RemoveOverlayCard(ActingCall& call, DuelCard* card, PlayerArg player, uint16_t min, uint16_t max) {
//     call.field().QueueRemoveOverlay(...);
//     call.Yield<ReplyIntContinuation>();
//   }
//
// Before the body runs, and in this order: the action rule is checked, if the first parameter is an `ActingCall&` (it
// may also be a `ScriptCall&`, or neither); every argument up to the last required one must have been passed; each is
// checked and read by its type (script_args.h); and a PlayerArg that names no player ends the call without a result.
//
// The results are what the body pushes, followed by what it returns; see ScriptCall::Push.
//
// Errors and yields unwind as exceptions of the interpreter, so nothing between here and a script may catch all.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "core/field/field.h"
#include "core/objects/duel.h"

namespace vantor {

// Defined in binding.h.
template <auto Function>
int Bind(lua_State* state);

class ScriptCall {
 public:
  explicit ScriptCall(lua_State* calling_state)
      : state(calling_state), duel(GetDuelOfState(calling_state)), arg_count(lua_gettop(calling_state)) {
    duel.script_host.budget.ChargeLibraryCall(calling_state);
    duel.ChargeActionOutput(calling_state);
    duel.script_host.ChargeFailedCalls();
    outer_call_state_ = std::exchange(duel.library_call_state, calling_state);
  }
  // Runs also when the call raises or yields: the interpreter unwinds both as exceptions.
  ~ScriptCall() { duel.library_call_state = outer_call_state_; }
  ScriptCall(const ScriptCall&) = delete;
  ScriptCall& operator=(const ScriptCall&) = delete;

  DuelField& field() const { return *duel.field; }

  // The checks, for a body that learns only as it runs what it needs. Positions count from 1.
  void CheckArgCount(int count) const;
  void CheckArgType(ScriptParamKind kind, int position) const;
  // Refuses inside a condition, filter or value function, while a script loads, and wherever it could not yield.
  void CheckActionAllowed() const;
  [[noreturn]] void RefuseAction() const;
  // The quiet form of CheckArgType. A deleted object still has its kind; reading it raises.
  bool IsArgType(ScriptParamKind kind, int position) const;
  // An absent argument is nil too.
  bool IsNil(int position) const { return position > arg_count || lua_isnil(state, position); }

  // Checks and reads one argument as a parameter of that type would be (script_args.h).
  template <typename T>
  T Arg(int position) const;

  // Raises a script error. The format knows %d and %s.
  template <typename... Args>
  [[noreturn]] void Raise(const char* format, Args... args) const {
    luaL_error(state, format, args...);
    std::abort();
  }

  // Adds results. Push after the last filter has run, since filters find their extra arguments on top of the stack.
  //   bool, integers       as they are: unsigned types never turn negative
  //   card, effect, group  its handle; nil when it is null or deleted, as for `nullptr`
  //   CardSet              a new temporary group
  //   FunctionParam        the function, or nil
  //   RaisedEvent          its six values
  //   std::optional        nothing at all when it is empty
  //   pair, tuple, vector  one result after another (so a CardVector is several cards: see ToCardSet)
  template <typename... Values>
  void Push(Values&&... values) {
    (PushValue(std::forward<Values>(values)), ...);
  }

  // Suspends the script, once the body has returned, until the units it queued have finished. The continuation then
  // gives the results. It is a library function of its own, and may declare the call's arguments to read them again.
  template <auto Continuation>
  void Yield() {
    Yield();
    continuation_ = [](lua_State* resumed, int, lua_KContext) { return Bind<Continuation>(resumed); };
  }
  // Without a continuation, the results are the pending parameters that the finished unit leaves with the script host.
  void Yield() { yields_ = true; }

  // Ends the call: yields if the body asked to, else returns the number of results.
  int Finish() const { return yields_ ? lua_yieldk(state, 0, 0, continuation_) : result_count_; }

  lua_State* const state;
  DuelInstance& duel;
  const int arg_count;

 private:
  // Makes room for one more result, counts it, and returns the state to push it on.
  lua_State* NextResult();

  template <std::same_as<bool> Bool>
  void PushValue(Bool flag) {
    lua_pushboolean(NextResult(), flag);
  }
  template <typename Integer>
  requires(std::is_enum_v<Integer> ||
           (std::integral<Integer> && !std::same_as<Integer, bool>)) void PushValue(Integer integer) {
    lua_pushinteger(NextResult(), static_cast<lua_Integer>(integer));
  }
  void PushValue(const ScriptObject* object) { PushScriptObject(NextResult(), object); }
  void PushValue(FunctionParam function) { PushRefOrNil(NextResult(), function.function); }
  // The members were gathered one by one, and go into a group of their own.
  void PushValue(CardSet cards) {
    duel.ChargeScriptWork(static_cast<int64_t>(cards.size()) * kGroupMemberWork);
    PushValue(duel.CreateGroupOfSet(std::move(cards)));
  }
  void PushValue(const RaisedEvent& event);
  template <typename T>
  void PushValue(std::optional<T> value) {
    if (value) PushValue(std::move(*value));
  }
  template <typename First, typename Second>
  void PushValue(std::pair<First, Second> pair) {
    Push(std::move(pair.first), std::move(pair.second));
  }
  template <typename... Values>
  void PushValue(std::tuple<Values...> tuple) {
    std::apply([this](Values&... values) { this->Push(std::move(values)...); }, tuple);
  }
  template <typename T>
  void PushValue(const std::vector<T>& values) {
    for (const T& value : values) PushValue(value);
  }

  lua_State* outer_call_state_ = nullptr;
  int result_count_ = 0;
  bool yields_ = false;
  lua_KFunction continuation_ = nullptr;
};

// The call of a function that changes the duel or asks a player.
class ActingCall : public ScriptCall {
 public:
  explicit ActingCall(lua_State* calling_state) : ScriptCall(calling_state) { CheckActionAllowed(); }
};

template <typename Cards>
CardSet ToCardSet(const Cards& cards) {
  return {cards.begin(), cards.end()};
}

// The common continuations: the reply word as a number, the same as a truth value, and the cards a card prompt chose.
int32_t ReplyIntContinuation(ScriptCall& call);
bool ReplyBoolContinuation(ScriptCall& call);
CardSet ChosenCardsContinuation(ScriptCall& call);

}  // namespace vantor
