// The parameter types of library functions, and how each is read from a script's argument. Besides the types below:
//   any integer type   never checked: what is no whole number reads as 0, and the rest is cut to the type's width
//   bool               never checked: only nil and false read as false
//   std::string_view   a string or a number, whole, with any zero bytes in it
//   DuelCard*, DuelEffect*, DuelGroup*   a live object of that kind, never null
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <ranges>
#include <string_view>
#include <vector>

#include "core/scriptlib/script_call.h"

namespace vantor {

// Player 0 or 1; with any other number the function does not run. ScriptCall::Arg reads those as PLAYER_NONE.
enum PlayerArg : uint8_t {};

inline bool IsPlayer(uint32_t number) { return number <= 1; }

// Has to be passed, but may be anything: the body looks at it.
struct AnyArg {
  int position = 0;
};

// A function. It stays on the stack, where filters are called from; MakeScriptRef keeps it beyond the call.
struct FunctionArg {
  int position = 0;  // 0 for an optional one that was left out.
};

// A card or a group. Anything else raises.
struct CardsArg {
  CardSet ToSet() const;

  DuelCard* card = nullptr;  // Exactly one of the two is set.
  DuelGroup* group = nullptr;
};

// The card or the group to leave out. Anything else leaves out nothing.
struct ExclusionArg {
  bool Excludes(const DuelCard* candidate) const;

  DuelCard* card = nullptr;
  DuelGroup* group = nullptr;
};

// A group for a function that looks at a member or two, or at its size, and so is not charged as a walk through it.
struct GlancedGroup {
  DuelGroup* group = nullptr;
  DuelGroup* operator->() const { return group; }
};

// An effect, for the few questions that have an answer even when it was deleted.
struct MaybeDeletedEffect {
  DuelEffect* effect = nullptr;  // Null when it was.
};

// This argument and all after it, of which there may be none: a filter's extra arguments, or a list of values.
struct RestArgs {
  auto Positions() const { return std::views::iota(first, first + count); }
  // Nil reads as 0.
  std::vector<uint32_t> Integers() const;
  // Whether one of the integers passes the test. Nil is skipped.
  template <typename Test>
  bool AnyOf(Test test) const {
    return std::ranges::any_of(Positions(), [&](int position) {
      return !lua_isnil(state, position) && test(static_cast<uint32_t>(ToInteger(state, position)));
    });
  }
  bool Contains(uint32_t wanted) const;

  lua_State* state = nullptr;
  int first = 0;
  int count = 0;
};

// The same, but the first has to be passed.
struct OneOrMoreArgs : RestArgs {};

enum class Presence { kCounted, kNilAble, kRequiredOrNil };

// An argument that may be left out. It converts to T, which is then `kDefault`: 0, false or null unless stated.
template <typename T, Presence kPresence, T kDefault>
struct OptionalArg {
  operator T() const { return value; }
  // For a default that is known only when the function runs.
  template <typename Fallback>
  T Or(Fallback fallback) const {
    return given ? value : static_cast<T>(fallback);
  }

  T value = kDefault;
  bool given = false;
};

// Read whenever the call has that many arguments: nil is then 0 or false, or of the wrong kind.
template <typename T, T kDefault = T{}>
using Counted = OptionalArg<T, Presence::kCounted, kDefault>;
// Left out when it is absent or nil.
template <typename T, T kDefault = T{}>
using NilAble = OptionalArg<T, Presence::kNilAble, kDefault>;
// Has to be passed, but may be nil.
template <typename T, T kDefault = T{}>
using OrNil = OptionalArg<T, Presence::kRequiredOrNil, kDefault>;

// For the field's searches. A filter that was left out accepts every card.
inline CardFilter MakeCardFilter(FunctionArg function, ExclusionArg excluded, const RestArgs& extra) {
  return {function.position, extra.count, excluded.card, excluded.group};
}

// One overload for each parameter type; another type needs no more than another overload.
template <std::integral Integer>
void ReadArg(const ScriptCall& call, int position, Integer& out) {
  out = position <= call.arg_count ? static_cast<Integer>(ToInteger(call.state, position)) : Integer{0};
}
void ReadArg(const ScriptCall& call, int position, bool& out);
void ReadArg(const ScriptCall& call, int position, std::string_view& out);
void ReadArg(const ScriptCall& call, int position, DuelCard*& out);
void ReadArg(const ScriptCall& call, int position, DuelEffect*& out);
void ReadArg(const ScriptCall& call, int position, DuelGroup*& out);
void ReadArg(const ScriptCall& call, int position, GlancedGroup& out);
void ReadArg(const ScriptCall& call, int position, PlayerArg& out);
void ReadArg(const ScriptCall& call, int position, AnyArg& out);
void ReadArg(const ScriptCall& call, int position, FunctionArg& out);
void ReadArg(const ScriptCall& call, int position, CardsArg& out);
void ReadArg(const ScriptCall& call, int position, ExclusionArg& out);
void ReadArg(const ScriptCall& call, int position, MaybeDeletedEffect& out);
void ReadArg(const ScriptCall& call, int position, RestArgs& out);

template <typename T, Presence kPresence, T kDefault>
void ReadArg(const ScriptCall& call, int position, OptionalArg<T, kPresence, kDefault>& out) {
  out.given = kPresence == Presence::kCounted ? position <= call.arg_count : !call.IsNil(position);
  if (out.given) ReadArg(call, position, out.value);
}

template <typename T>
T ScriptCall::Arg(int position) const {
  T value{};
  ReadArg(*this, position, value);
  return value;
}

}  // namespace vantor
