/*
 * Checks a call's arguments, makes room for its results, and supplies the common continuations.
 * The checks raise through Raise, which does not return, so code after them may rely on what they
 * tested. Results go on the same stack, above the arguments, and are counted as they are pushed,
 * since Finish hands that count to the interpreter.
 */
#include "core/scriptlib/script_call.h"

namespace vantor {
namespace {

const char* KindName(ScriptParamKind kind) {
  switch (kind) {
    case SPARAM_STRING: return "String";
    case SPARAM_CARD: return "Card";
    case SPARAM_GROUP: return "Group";
    case SPARAM_EFFECT: return "Effect";
    default: return "Function";
  }
}

bool IsHandleOf(lua_State* state, int position, ObjectKind kind) {
  const ScriptHandle* handle = ToScriptHandle(state, position);
  return handle && handle->kind == kind;
}

}  // namespace

void ScriptCall::CheckArgCount(int count) const {
  // A nil that was passed counts as an argument.
  if (arg_count < count) Raise("%d Parameters are needed.", count);
}

void ScriptCall::CheckArgType(ScriptParamKind kind, int position) const {
  if (!IsArgType(kind, position)) Raise("Parameter %d should be \"%s\".", position, KindName(kind));
}

// ActingCall runs this in its constructor, before the body can queue anything. If it raises, the
// ScriptCall base is still destroyed and restores the outer call's state.
void ScriptCall::CheckActionAllowed() const {
  // A comparison of table.sort, for one, runs inside a coroutine and still cannot yield: its unit would be left behind.
  if (duel.script_host.no_op_count != 0 || !lua_isyieldable(state)) RefuseAction();
}

void ScriptCall::RefuseAction() const { Raise("Action is not allowed here."); }

bool ScriptCall::IsArgType(ScriptParamKind kind, int position) const {
  // Beyond the arguments the stack may already hold pushed results, which must not be taken for
  // arguments.
  if (position > arg_count) return false;
  switch (kind) {
    case SPARAM_STRING: return lua_isstring(state, position);
    case SPARAM_CARD: return IsHandleOf(state, position, ObjectKind::kCard);
    case SPARAM_GROUP: return IsHandleOf(state, position, ObjectKind::kGroup);
    case SPARAM_EFFECT: return IsHandleOf(state, position, ObjectKind::kEffect);
    case SPARAM_FUNCTION: return lua_isfunction(state, position);
    default: return false;
  }
}

lua_State* ScriptCall::NextResult() {
  // The interpreter gives every function some free slots; half are left to whatever makes the values.
  if (++result_count_ > LUA_MINSTACK / 2) luaL_checkstack(state, LUA_MINSTACK / 2, "too many results");
  return state;
}

void ScriptCall::PushValue(const RaisedEvent& event) {
  // The order here is the order in which a script receives the six results.
  Push(event.cards, event.event_player, event.value, event.reason_effect, event.reason, event.reason_player);
}

int32_t ReplyIntContinuation(ScriptCall& call) { return call.field().reply.Int(); }

bool ReplyBoolContinuation(ScriptCall& call) { return call.field().reply.Int() != 0; }

// Returned as a CardSet, the choice reaches the script as one group; a vector would become one
// result per card.
CardSet ChosenCardsContinuation(ScriptCall& call) { return ToCardSet(call.field().ChosenCards()); }

}  // namespace vantor
