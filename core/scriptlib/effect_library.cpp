// The `Effect` library, with which a script describes an effect and asks about others.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/constants/effects.h"
#include "core/constants/event_codes.h"
#include "core/scriptlib/binding.h"
#include "core/scriptlib/flag_effects.h"
#include "core/scriptlib/libraries.h"

namespace vantor {
namespace {

// Gives scripts a table of functions that create an effect, shape it field by field and read it
// back. The setters write straight into the DuelEffect, and some write more than their own field,
// so the order of calls counts: SetType may overwrite the range and the code, and SetTargetRange
// and SetAbsoluteRange undo each other's flag. Conditions, costs, targets, operations and function
// values are kept as script references, which the getters turn back into functions. Getters that
// take a MaybeDeletedEffect also answer for an effect that no longer exists. The entries that
// alter an effect are marked kChangesDuel in the table.
DuelEffect* MakeEffect(DuelCard* owner, uint8_t owner_player) {
  DuelEffect* effect = owner->duel.CreateEffect();
  effect->owner = owner;
  effect->owner_player = owner_player;
  return effect;
}

// Does nothing for an effect that lacks an owner or a handler; otherwise the field discards it.
void Reset(DuelEffect* effect) {
  if (effect->owner && effect->handler) effect->field().DiscardEffect(effect);
}

// The member is a template parameter, so that each instance is a plain function that Bind can
// take. The cast goes to the field's own type: a field narrower than 32 bits keeps just the low
// bits of the number.
template <auto kMember>
void SetNumber(DuelEffect* effect, uint32_t number) {
  effect->*kMember = static_cast<std::remove_reference_t<decltype(effect->*kMember)>>(number);
}

// Replaces the whole type instead of adding to it. The script's own EFT_HAS_ACTION is dropped and
// worked out again from the other bits, so a script can neither force it nor forget it.
void SetType(DuelEffect* effect, uint16_t given) {
  uint32_t type = given & ~EFT_HAS_ACTION;
  if (type & (EFT_CHAINING_MASK | EFT_CONTINUOUS)) type |= EFT_HAS_ACTION;
  // What a player may choose to activate is found through the field's registry.
  if (type & (EFT_CARD_ACTIVATION | EFT_IGNITION | EFT_QUICK_MASK)) type |= EFT_AREA;
  // Overwrites whatever range was set before, so a script that wants another range for a card
  // activation has to call SetRange after SetType.
  if (type & EFT_CARD_ACTIVATION) effect->range = ZONE_HAND | ZONE_SPELL | ZONE_FIELD_SPELL;
  // A flip effect gets its code here, replacing an earlier SetCode. It becomes forced unless the
  // script asked for an optional trigger: EFT_ON_FLIP alone ends with EFT_TRIGGER_FORCED as well,
  // while EFT_ON_FLIP with EFT_TRIGGER_OPTIONAL gains nothing here.
  if (type & EFT_ON_FLIP) {
    effect->code = EVC_FLIP;
    if (!(type & EFT_TRIGGER_OPTIONAL)) type |= EFT_TRIGGER_FORCED;
  }
  effect->type = type;
}

void SetProperty(DuelEffect* effect, uint32_t property, Counted<uint32_t> property2) {
  // The bits in EFP_CORE_MASK keep their present state, whatever the script passes for them; the
  // others are replaced. If the mask were 0xF0, a stored 0x35 and a given 0x4A would make 0x3A.
  // `property2` has no such protected part.
  effect->property = (effect->property & EFP_CORE_MASK) | (property & ~EFP_CORE_MASK);
  effect->property2 = property2;
}

// These ranges are relative, so the flag of an earlier SetAbsoluteRange has to go, or the new
// ranges would be read as player 0's view.
void SetTargetRange(DuelEffect* effect, uint16_t own, uint16_t opponent) {
  effect->target_range_own = own;
  effect->target_range_opponent = opponent;
  effect->property &= ~EFP_ABSOLUTE_RANGE;
}

// The ranges are given as `player` sees them, and stored as player 0 does.
void SetAbsoluteRange(DuelEffect* effect, uint32_t player, uint16_t own, uint16_t opponent) {
  // For player 1, an own range of 4 and an opponent range of 8 are stored as 8 and 4.
  if (player != 0) std::swap(own, opponent);
  SetTargetRange(effect, own, opponent);
  // Must come after SetTargetRange, which clears this very flag.
  effect->property |= EFP_ABSOLUTE_RANGE;
}

void SetCountLimit(DuelEffect* effect, uint32_t count, Counted<uint32_t> code) {
  effect->property |= EFP_COUNT_LIMITED;
  // A count of 0 is raised to 1, and a new limit starts with all its uses left.
  effect->count_left = effect->count_max = static_cast<uint8_t>(std::max(count, 1u));
  // This compares the whole code and does not test a bit: COUNT_PER_CHAIN by itself gains
  // COUNT_PER_CARD, while a code that combines it with other bits is stored as given.
  effect->count_code = code == COUNT_PER_CHAIN ? COUNT_PER_CHAIN | COUNT_PER_CARD : code.value;
}

void SetHintTiming(DuelEffect* effect, uint32_t own, Counted<uint32_t> opponent) {
  effect->hint_timing_own = own;
  // An opponent timing that the script leaves out takes the value of its own timing.
  effect->hint_timing_opponent = opponent.Or(own);
}

// More than any script keeps with one effect, and few enough that what an effect costs the scripts' memory covers them.
constexpr int kMostLabels = 32;

void SetLabel(ScriptCall& call, DuelEffect* effect, OneOrMoreArgs labels) {
  // Checked before the assignment, so that a call with 33 labels raises and leaves the earlier
  // labels in place.
  if (labels.count > kMostLabels) call.Raise("An effect keeps at most %d labels.", kMostLabels);
  effect->labels = labels.Integers();
}

// One argument may be any of three object types, so its type is tested before it is read as one.
// Each call replaces the previous object, whatever its type was, and nil clears it.
void SetLabelObject(ScriptCall& call, DuelEffect* effect, AnyArg object) {
  if (call.IsNil(object.position)) {
    effect->label_object = nullptr;
  } else if (call.IsArgType(SPARAM_CARD, object.position)) {
    effect->label_object = call.Arg<DuelCard*>(object.position);
  } else if (call.IsArgType(SPARAM_EFFECT, object.position)) {
    effect->label_object = call.Arg<DuelEffect*>(object.position);
  } else if (call.IsArgType(SPARAM_GROUP, object.position)) {
    effect->label_object = call.Arg<DuelGroup*>(object.position);
  } else {
    call.Raise("Parameter %d should be \"Card\" or \"Effect\" or \"Group\".", object.position);
  }
}

template <ScriptRef EffectData::*kMember, typename Argument = FunctionArg>
void SetFunction(ScriptCall& call, DuelEffect* effect, Argument argument) {
  // Both kinds of argument end up as a FunctionArg here. Only SetOperation is bound with the kind
  // that also takes nil.
  const FunctionArg function = argument;
  // The old reference has to be released before the field is overwritten, since nothing else here
  // remembers it and the script's function would stay referenced.
  call.duel.script_host.ReleaseRef(effect->*kMember);
  // Arguments are numbered from 1, so position 0 means that no function was given, and no new
  // reference is made.
  if (function.position != 0) effect->*kMember = MakeScriptRef(call.state, function.position);
  // One set aside for a silenced function may answer again with another, unless it is a flag reset meanwhile.
  if (call.field().DiscardsFlagResetWhileAside(effect)) return;
  call.field().effects_by_kind.Restore(effect);
  // An effect without a handler has no card to be restored to.
  if (effect->handler) effect->handler->RestoreEffect(effect);
}

// A function and a number go through different setters, because both end up in the effect's one
// `value` and the effect has to know which it holds.
void SetValue(ScriptCall& call, DuelEffect* effect, AnyArg value) {
  if (call.IsArgType(SPARAM_FUNCTION, value.position)) {
    effect->SetValueFunction(MakeScriptRef(call.state, value.position));
  } else {
    effect->SetValue(ToTruncatedInt(call.state, value.position));
  }
}

void GetValue(ScriptCall& call, DuelEffect* effect) {
  // `value` may be a script reference, and just IsValueFunction tells. Without this test a script
  // would receive the bare reference as if it were the effect's number.
  if (effect->IsValueFunction()) return call.Push(FunctionParam{effect->value});
  call.Push(effect->value);
}

template <ScriptRef EffectData::*kMember>
FunctionParam GetFunction(DuelEffect* effect) {
  return {effect->*kMember};
}

// A card's reason effect may be gone by the time a script asks what it was. The plain descriptions then give no value
// and the plain tests fail, where everything else raises.
template <uint32_t EffectData::*kMember>
std::optional<uint32_t> GetNumber(MaybeDeletedEffect subject) {
  return subject.effect ? std::optional(subject.effect->*kMember) : std::nullopt;
}

template <uint32_t EffectData::*kMember>
bool HasAnyBit(MaybeDeletedEffect subject, uint32_t bits) {
  // One shared bit is enough, and asking for no bits always gives false. IsHasProperty treats 0
  // the other way.
  return subject.effect && (subject.effect->*kMember & bits) != 0;
}

void GetProperty(ScriptCall& call, MaybeDeletedEffect subject) {
  if (subject.effect) call.Push(subject.effect->property, subject.effect->property2);
}

void GetLabel(ScriptCall& call, MaybeDeletedEffect subject) {
  if (!subject.effect) return;
  // An effect without labels answers 0, while a deleted one gives no value at all. With several
  // labels the script receives them all.
  if (subject.effect->labels.empty()) return call.Push(0);
  call.Push(subject.effect->labels);
}

// A property of 0 makes no demand, so asking for 0 and 0 is true for any effect that still exists.
// Both halves must hold when both are given.
bool IsHasProperty(MaybeDeletedEffect subject, uint32_t property, Counted<uint32_t> property2) {
  return subject.effect && (property == 0 || subject.effect->HasProperty(property)) &&
         (property2 == 0 || subject.effect->HasProperty2(property2));
}

bool IsActivatable(DuelEffect* effect, PlayerArg player, Counted<bool> ignore_location, Counted<bool> ignore_target) {
  // The handler is tested first, so an effect without one is never asked the rest. The question is
  // put with a default-built event, not with one that took place.
  return effect->GetHandler() &&
         effect->IsActivatable(player, RaisedEvent{}, {.target = ignore_target, .hand_permit = ignore_location});
}

void UseCountLimit(DuelEffect* effect, uint8_t player, Counted<uint32_t, 1> count, Counted<bool> oath_only) {
  // With `oath_only`, an effect whose count code lacks COUNT_OATH is not charged at all.
  if (oath_only && !(effect->count_code & COUNT_OATH)) return;
  // This many use up any limit, where a count of -1 would stall the duel for minutes.
  constexpr uint32_t kLargestLimit = std::numeric_limits<decltype(effect->count_max)>::max();
  // Each use is a separate call, so that the effect does its own bookkeeping every time: a count
  // of 3 makes three calls, and 0 makes none.
  for (uint32_t left = std::min(count.value, kLargestLimit); left > 0; --left) effect->UseCountLimit(player);
}

// CreateEffect takes the field's present `reason_player` as the owner's player, whereas
// GlobalEffect belongs to the field's `temp_card` and player 0.
constexpr LibraryFunction kFunctions[] = {
    {"CreateEffect", [](DuelCard* card) { return MakeEffect(card, card->field().reason_player); }, kChangesDuel},
    {"GlobalEffect", [](ScriptCall& call) { return MakeEffect(call.field().temp_card, 0); }, kChangesDuel},
    {"Clone", Bind<&DuelEffect::Clone>, kChangesDuel},
    {"Reset", Bind<Reset>, kChangesDuel},

    {"SetDescription", Bind<SetNumber<&EffectData::description>>, kChangesDuel},
    {"SetCode", Bind<SetNumber<&EffectData::code>>, kChangesDuel},
    {"SetRange", Bind<SetNumber<&EffectData::range>>, kChangesDuel},
    {"SetCategory", Bind<SetNumber<&EffectData::category>>, kChangesDuel},
    {"SetType", Bind<SetType>, kChangesDuel},
    {"SetProperty", Bind<SetProperty>, kChangesDuel},
    {"SetTargetRange", Bind<SetTargetRange>, kChangesDuel},
    {"SetAbsoluteRange", Bind<SetAbsoluteRange>, kChangesDuel},
    {"SetCountLimit", Bind<SetCountLimit>, kChangesDuel},
    {"SetReset",
     [](DuelEffect* effect, uint32_t flags, Counted<uint16_t> count) {
       ScriptReset(flags, count).ApplyTo(effect);
       // ApplyTo has just overwritten both reset fields, so the limits that a copy carries are put
       // back on top of them, and a script cannot outlast them by setting a longer reset.
       if (effect->copy_reset_flags == 0) return;
       effect->reset_flags |= effect->copy_reset_flags;
       // The shorter count wins: a script that asks for 3 on a copy limited to 1 gets 1.
       effect->reset_count = std::min(effect->reset_count, effect->copy_reset_count);
     },
     kChangesDuel},
    {"SetHintTiming", Bind<SetHintTiming>, kChangesDuel},
    {"SetLabel", Bind<SetLabel>, kChangesDuel},
    {"SetLabelObject", Bind<SetLabelObject>, kChangesDuel},
    {"SetCondition", Bind<SetFunction<&EffectData::condition>>, kChangesDuel},
    {"SetCost", Bind<SetFunction<&EffectData::cost>>, kChangesDuel},
    {"SetTarget", Bind<SetFunction<&EffectData::target>>, kChangesDuel},
    {"SetOperation", Bind<SetFunction<&EffectData::operation, OrNil<FunctionArg>>>, kChangesDuel},
    {"SetValue", Bind<SetValue>, kChangesDuel},
    {"SetOwnerPlayer", [](DuelEffect* effect, Counted<PlayerArg> player) { effect->owner_player = player.value; },
     kChangesDuel},
    {"SetCostCheck", [](DuelEffect* effect, bool checked) { effect->cost_checked = checked; }, kChangesDuel},

    {"GetFieldID", [](DuelEffect* effect) { return effect->field_id; }},
    {"GetDescription", Bind<GetNumber<&EffectData::description>>},
    {"GetCode", Bind<GetNumber<&EffectData::code>>},
    {"GetType", Bind<GetNumber<&EffectData::type>>},
    {"GetCategory", Bind<GetNumber<&EffectData::category>>},
    {"GetProperty", Bind<GetProperty>},
    {"GetLabel", Bind<GetLabel>},
    {"GetLabelObject", Bind<&DuelEffect::GetLabelObject>},
    {"GetOwner", Bind<&DuelEffect::GetOwner>},
    {"GetHandler", Bind<&DuelEffect::GetHandler>},
    {"GetOwnerPlayer", Bind<&DuelEffect::GetOwnerPlayer>},
    {"GetHandlerPlayer", Bind<&DuelEffect::GetHandlerPlayer>},
    {"GetCondition", Bind<GetFunction<&EffectData::condition>>},
    {"GetCost", Bind<GetFunction<&EffectData::cost>>},
    {"GetTarget", Bind<GetFunction<&EffectData::target>>},
    {"GetOperation", Bind<GetFunction<&EffectData::operation>>},
    {"GetValue", Bind<GetValue>},
    {"GetActiveType", Bind<&DuelEffect::GetActiveType>},
    {"GetActivateLocation", [](DuelEffect* effect) { return effect->activate_location; }},
    {"GetActivateSequence", [](DuelEffect* effect) { return effect->activate_sequence; }},

    {"IsActiveType", [](DuelEffect* effect, uint32_t types) { return (effect->GetActiveType() & types) != 0; }},
    {"IsHasType", Bind<HasAnyBit<&EffectData::type>>},
    {"IsHasCategory", Bind<HasAnyBit<&EffectData::category>>},
    {"IsHasProperty", Bind<IsHasProperty>},
    {"IsActivated", [](DuelEffect* effect) { return effect->HasType(EFT_CHAINING_MASK); }},
    {"IsActivatable", Bind<IsActivatable>},
    {"IsCostChecked", [](DuelEffect* effect) { return effect->cost_checked; }},
    {"CheckCountLimit", Bind<&DuelEffect::CheckCountLimit>},
    {"UseCountLimit", Bind<UseCountLimit>, kChangesDuel},
};

}  // namespace

void OpenEffectLibrary(lua_State* state) { OpenLibrary(state, "Effect", LibraryUse::kMetatable, {kFunctions}); }

}  // namespace vantor
