/*
 * Turns the arguments of a script's call into typed C++ values. The ReadArg overload is picked by
 * parameter type, and those for objects, strings and functions check the kind first and raise on a
 * mismatch. Objects go through ReadHandle, to which ReadLiveObject adds the test for deletion.
 * Function and rest arguments are kept as stack positions, so they are good only while the call's
 * arguments stay in place.
 */
#include "core/scriptlib/script_args.h"

namespace vantor {
namespace {

// Null when the object was deleted.
template <typename Object>
Object* ReadHandle(const ScriptCall& call, int position) {
  // The cast below relies on this check: it raises unless the argument is a handle of Object's own
  // kind.
  call.CheckArgType(Object::kParamKind, position);
  return static_cast<Object*>(ToScriptHandle(call.state, position)->object);
}

template <typename Object>
Object* ReadLiveObject(const ScriptCall& call, int position) {
  Object* object = ReadHandle<Object>(call, position);
  if (!object) call.Raise("Parameter %d refers to a deleted object.", position);
  return object;
}

}  // namespace

CardSet CardsArg::ToSet() const { return group ? group->cards : CardSet{card}; }

bool ExclusionArg::Excludes(const DuelCard* candidate) const {
  return candidate == card || (group && group->cards.contains(candidate));
}

std::vector<uint32_t> RestArgs::Integers() const {
  std::vector<uint32_t> integers;
  // A nil still takes a place, as 0, so the results line up with the argument positions.
  for (const int position : Positions()) integers.push_back(static_cast<uint32_t>(ToInteger(state, position)));
  return integers;
}

bool RestArgs::Contains(uint32_t wanted) const {
  // AnyOf skips nil, so a nil argument does not count as containing 0.
  return AnyOf([wanted](uint32_t value) { return value == wanted; });
}

void ReadArg(const ScriptCall& call, int position, bool& out) {
  out = position <= call.arg_count && lua_toboolean(call.state, position);
}

void ReadArg(const ScriptCall& call, int position, std::string_view& out) {
  call.CheckArgType(SPARAM_STRING, position);
  size_t length = 0;
  const char* text = lua_tolstring(call.state, position, &length);
  // This views the interpreter's own buffer, so it must not outlive the argument on the stack.
  out = std::string_view(text, length);
}

void ReadArg(const ScriptCall& call, int position, DuelCard*& out) { out = ReadLiveObject<DuelCard>(call, position); }

void ReadArg(const ScriptCall& call, int position, DuelEffect*& out) {
  out = ReadLiveObject<DuelEffect>(call, position);
}

void ReadArg(const ScriptCall& call, int position, DuelGroup*& out) {
  out = ReadLiveObject<DuelGroup>(call, position);
  // Every function that is given a group is charged as if it walked it.
  call.duel.ChargeScriptWork(static_cast<int64_t>(out->cards.size()) * kGroupMemberWork);
}

void ReadArg(const ScriptCall& call, int position, GlancedGroup& out) {
  out.group = ReadLiveObject<DuelGroup>(call, position);
}

void ReadArg(const ScriptCall& call, int position, PlayerArg& out) {
  // Read at 32 bits so that the test sees the whole number: cut to 8 bits first, 256 would pass as
  // player 0.
  const auto number = call.Arg<uint32_t>(position);
  out = static_cast<PlayerArg>(IsPlayer(number) ? number : PLAYER_NONE);
}

void ReadArg(const ScriptCall&, int position, AnyArg& out) { out.position = position; }

void ReadArg(const ScriptCall& call, int position, FunctionArg& out) {
  call.CheckArgType(SPARAM_FUNCTION, position);
  out.position = position;
}

void ReadArg(const ScriptCall& call, int position, CardsArg& out) {
  // ExclusionArg leaves both pointers null for a wrong kind, which becomes an error here. A group
  // is charged on the way.
  const auto [card, group] = call.Arg<ExclusionArg>(position);
  if (!card && !group) call.Raise("Parameter %d should be \"Card\" or \"Group\".", position);
  out = {card, group};
}

void ReadArg(const ScriptCall& call, int position, ExclusionArg& out) {
  if (call.IsArgType(SPARAM_CARD, position)) ReadArg(call, position, out.card);
  if (call.IsArgType(SPARAM_GROUP, position)) ReadArg(call, position, out.group);
}

void ReadArg(const ScriptCall& call, int position, MaybeDeletedEffect& out) {
  out.effect = ReadHandle<DuelEffect>(call, position);
}

// The rest are copied, or walked, one by one.
void ReadArg(const ScriptCall& call, int position, RestArgs& out) {
  // With 5 arguments and position 4, the count is 5 - 4 + 1 = 2. With 2 arguments it would be -1,
  // hence the floor of 0.
  out = {call.state, position, std::max(call.arg_count - position + 1, 0)};
  call.duel.ChargeScriptWork(out.count);
}

}  // namespace vantor
