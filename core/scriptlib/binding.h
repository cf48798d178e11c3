// Turns the C++ functions that script_call.h describes into Lua functions, and tables of them into libraries.
//
//   constexpr LibraryFunction kFunctions[] = {
//       {"GetLevel", Bind<&DuelCard::GetLevel>},                     // A method: its object is the first argument.
//       {"IsReleasable", Bind<IsReleasable>},                        // A function.
//       {"GetOwner", [](DuelCard* card) { return card->owner; }},    // A lambda without captures.
//       {"SetLP", Bind<SetLP>, kChangesDuel},                        // One that changes the duel.
//   };
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/scriptlib/script_args.h"
#include "core/scriptlib/script_call.h"

namespace vantor {
namespace binding {

// What a parameter is read as: itself, without const and reference.
template <typename Param>
using ArgTypeOf = std::conditional_t<std::is_pointer_v<Param>, std::remove_cvref_t<std::remove_pointer_t<Param>>*,
                                     std::remove_cvref_t<Param>>;

template <typename T>
inline constexpr bool kIsRequired = !std::same_as<T, RestArgs>;
template <typename T, Presence kPresence, T kDefault>
inline constexpr bool kIsRequired<OptionalArg<T, kPresence, kDefault>> = kPresence == Presence::kRequiredOrNil;

template <typename... Params>
constexpr int RequiredCount() {
  constexpr std::array<bool, sizeof...(Params)> kRequired = {kIsRequired<Params>...};
  int count = sizeof...(Params);
  while (count > 0 && !kRequired[count - 1]) --count;
  return count;
}

template <typename T>
bool IsInRange(const T&) {
  return true;
}
inline bool IsInRange(PlayerArg player) { return IsPlayer(player); }
template <Presence kPresence, PlayerArg kDefault>
bool IsInRange(const OptionalArg<PlayerArg, kPresence, kDefault>& player) {
  return !player.given || IsPlayer(player.value);
}

template <typename... Params, int... kIndexes>
std::tuple<Params...> ReadArgs([[maybe_unused]] const ScriptCall& call, std::integer_sequence<int, kIndexes...>) {
  return {call.Arg<Params>(kIndexes + 1)...};  // Braces keep the order, so the first bad argument is the one reported.
}

// Reads `Params` from the call, runs the function with `leading` in front of them, and delivers its results.
template <typename... Params, typename Function, typename... Leading>
int Run(ScriptCall& call, Function function, Leading&... leading) {
  constexpr int kRequiredCount = RequiredCount<Params...>();
  call.CheckArgCount(kRequiredCount);
  const std::tuple<Params...> args = ReadArgs<Params...>(call, std::make_integer_sequence<int, sizeof...(Params)>());
  std::apply(
      [&](const Params&... values) {
        if (!(IsInRange(values) && ...)) return;
        if constexpr (std::is_void_v<std::invoke_result_t<Function, Leading&..., Params...>>) {
          std::invoke(function, leading..., values...);
        } else {
          call.Push(std::invoke(function, leading..., values...));
        }
      },
      args);
  return call.Finish();
}

template <typename Result, typename... Params>
int Invoke(lua_State* state, Result (*function)(Params...)) {
  ScriptCall call(state);
  return Run<ArgTypeOf<Params>...>(call, function);
}

template <typename Result, std::derived_from<ScriptCall> Call, typename... Params>
int Invoke(lua_State* state, Result (*function)(Call&, Params...)) {
  Call call(state);
  return Run<ArgTypeOf<Params>...>(call, function, call);
}

template <typename Result, typename Object, typename... Params>
int Invoke(lua_State* state, Result (Object::*method)(Params...)) {
  ScriptCall call(state);
  return Run<Object*, ArgTypeOf<Params>...>(call, method);
}

template <typename Result, typename Object, typename... Params>
int Invoke(lua_State* state, Result (Object::*method)(Params...) const) {
  ScriptCall call(state);
  return Run<Object*, ArgTypeOf<Params>...>(call, method);
}

}  // namespace binding

template <auto Function>
int Bind(lua_State* state) {
  return binding::Invoke(state, Function);
}

// What a library function does to the duel. A host asks about the duel at moments of its own (a room describes the
// cards to its players and watchers), and the value functions that its questions run are never run by a replay: a
// function that changes the duel is refused there (see CheckDuelMayChange), whatever the card that calls it. Each entry
// that changes anything a later step of the duel could see, its cards, effects, flags, labels, messages or randomness,
// says so.
enum class DuelUse : uint8_t { kReads, kChanges };
inline constexpr DuelUse kChangesDuel = DuelUse::kChanges;

struct LibraryFunction {
  constexpr LibraryFunction(const char* script_name, lua_CFunction bound, DuelUse duel_use = DuelUse::kReads)
      : name(script_name), function(bound), use(duel_use) {}
  template <typename Lambda>
  requires std::is_class_v<Lambda>
  constexpr LibraryFunction(const char* script_name, Lambda, DuelUse duel_use = DuelUse::kReads)
      : name(script_name),
        function([](lua_State* state) { return binding::Invoke(state, +Lambda{}); }),
        use(duel_use) {}

  const char* name;
  lua_CFunction function;
  DuelUse use;
};

// The functions of one topic. A library is made of one or more.
using LibraryTable = std::span<const LibraryFunction>;

enum class LibraryUse { kPlain, kMetatable };

// Publishes the functions as a global table. A metatable is also its own `__index`.
void OpenLibrary(lua_State* state, const char* name, LibraryUse use, std::initializer_list<LibraryTable> topics);

}  // namespace vantor
