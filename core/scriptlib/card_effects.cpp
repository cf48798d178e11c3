// The `Card` functions that put effects, flags and status on a card, and ask about them.
#include <cstdint>
#include <optional>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/constants/effects.h"
#include "core/constants/event_codes.h"
#include "core/constants/turn.h"
#include "core/flow/effect_walk_charges.h"
#include "core/flow/prompt_texts.h"
#include "core/script/library_bounds.h"
#include "core/scriptlib/card_library.h"
#include "core/scriptlib/flag_effects.h"

namespace vantor {
namespace {

constexpr int64_t kAlreadyRegistered = -1;

std::optional<int64_t> RegisterEffect(DuelCard* card, DuelEffect* effect, Counted<bool> forced) {
  DuelField& field = card->field();
  if (effect->owner == field.temp_card) return std::nullopt;  // An effect of the whole duel belongs on no card.
  // A refused effect is deleted when the turn is over, which must never strike one that is at work somewhere.
  if (!forced && !card->IsSubjectToEffect(field.reason_effect)) {
    if (!effect->handler) field.flow.removed_effects.insert(effect);
    return std::nullopt;
  }
  if (effect->handler) return kAlreadyRegistered;
  field.flow.removed_effects.erase(effect);
  return card->RegisterEffect(effect);
}

// With a player, only the effects whose count limit is not used up for that player. Each result costs what an element
// that a library function hands back does, and for the effects of a card beyond the asker's share that card pays, so
// that a hoard of clones weighs on its maker and not on the card that asks.
void IsHasEffect(ScriptCall& call, DuelCard* card, uint32_t code, Counted<uint8_t, PLAYER_NONE> player) {
  EffectList effects = card->CollectEffects(code);
  if (IsPlayer(player)) effects.RemoveIf([&](const DuelEffect* effect) { return !effect->CheckCountLimit(player); });
  if (effects.empty()) return call.Push(nullptr);
  EffectWalkCharges charges(call.duel, kScriptElementCost);
  charges.NextEvent();
  for (DuelEffect* effect : effects) charges.Visit(effect);
  charges.ChargeTheQuestion();
  for (const DuelEffect* effect : effects) call.Push(effect);
}

void ResetNegateEffect(DuelCard* card, OneOrMoreArgs owner_codes) {
  for (const uint32_t code : owner_codes.Integers()) card->ApplyReset(code, RSTF_KIND_CARD);
}

EffectVector GetActivateEffect(DuelCard* card) {
  EffectWalkCharges charges(card->duel);
  EffectVector activations;
  for (const auto& [code, effect] : card->field_effects) {
    if (charges.Visit(effect)->HasType(EFT_CARD_ACTIVATION)) activations.push_back(effect);
  }
  charges.ChargeTheQuestion();
  return activations;
}

// The first of the card's activations that could be used now, and on request the event that it would answer.
void CheckActivateEffect(ScriptCall& call, DuelCard* card, bool skip_condition, bool skip_cost, bool with_event) {
  DuelField& field = call.field();
  if (!IsPlayer(field.reason_player)) return;
  RaisedEvent event;
  for (DuelEffect* effect : GetActivateEffect(card)) {
    if (!field.CheckActivateEffect(effect, field.reason_player, skip_condition, skip_cost, with_event, &event))
      continue;
    call.Push(effect);
    if (with_event && effect->code != EVC_FREE_CHAIN) call.Push(event);
    return;
  }
}

template <auto kCopy>
int32_t TakeEffectsOf(DuelCard* card, uint32_t code, uint32_t reset_flags, Counted<uint16_t> reset_count) {
  const ScriptReset reset(reset_flags, reset_count);
  return (card->*kCopy)(code, reset.flags, reset.count);
}

DuelEffect* RegisterFlagEffect(DuelCard* card, uint32_t flag, uint32_t reset_flags, uint32_t property,
                               uint16_t reset_count, Counted<uint32_t> label, Counted<uint32_t> description) {
  DuelEffect* effect = card->duel.CreateOwnCardEffect(card, FlagEffectCode(flag), property | EFP_UNDISABLEABLE);
  effect->owner_player = ReasonPlayer(card);
  effect->labels = {label};
  effect->description = description;
  ScriptReset(reset_flags, reset_count).ApplyTo(effect);
  card->RegisterEffect(effect);
  return effect;
}

EffectsWithCode FlagsOf(const DuelCard* card, uint32_t flag) { return {card->single_effects, FlagEffectCode(flag)}; }

// A copy takes over another card's effects, but not the conditions of that card's summon, nor its status.
bool IsCopying(const DuelCard* card) { return card->TestStatus(CSTAT_COPYING_EFFECTS); }

void SetStatus(DuelCard* card, uint32_t bits, bool on) {
  if (!IsCopying(card)) card->SetStatus(bits, on);
}

void EnableReviveLimit(DuelCard* card) {
  if (IsCopying(card)) return;
  card->RegisterEffect(
      card->duel.CreateOwnCardEffect(card, EFC_NEEDS_PROPER_SUMMON, EFP_UNDISABLEABLE | EFP_NEVER_COPIED));
}

void SetSPSummonOnce(DuelCard* card, uint32_t code) {
  if (IsCopying(card)) return;
  card->spsummon_once_code = code;
  card->field().global_flags |= GFLAG_SPECIAL_SUMMON_ONCE;
}

void EnableDualState(DuelCard* card) {
  DuelEffect* effect = card->duel.CreateOwnCardEffect(card, EFC_DUAL_ENABLED, EFP_UNDISABLEABLE | EFP_SHOW_HINT,
                                                      RSTF_KIND_EVENT | RSTF_STANDARD);
  effect->description = kTextDualSummoned;
  card->RegisterEffect(effect);
}

// Gives a spell or trap card the properties of a monster. They have to survive its move to the monster zone.
void AddMonsterAttribute(DuelCard* card, int32_t type, Counted<int32_t> attribute, Counted<int32_t> race,
                         Counted<int32_t> level, Counted<int32_t> attack, Counted<int32_t> defense) {
  constexpr uint32_t kReset = RSTF_KIND_EVENT | RSTF_TURN_SET | RSTF_TO_PILE | RSTF_TEMP_REMOVED | RSTF_OVERLAY;
  const auto give = [card](uint32_t code, int32_t value, uint32_t reset_flags) {
    DuelEffect* effect = card->duel.CreateOwnCardEffect(card, code, EFP_UNDISABLEABLE, reset_flags);
    effect->SetValue(value);
    card->RegisterEffect(effect);
  };
  card->SetStatus(CSTAT_NO_PRINTED_STATS, false);
  give(EFC_ACTS_AS_MONSTER, type, kReset | RSTF_CHAIN_END);
  const std::pair<uint32_t, int32_t> properties[] = {{EFC_ADD_ATTRIBUTE, attribute},
                                                     {EFC_ADD_RACE, race},
                                                     {EFC_CHANGE_LEVEL, level},
                                                     {EFC_SET_BASE_ATTACK, attack},
                                                     {EFC_SET_BASE_DEFENSE, defense}};
  for (const auto& [code, value] : properties) {
    if (value != 0) give(code, value, kReset);
  }
}

// `rule` is the code of which there may be only one, or a function that says which cards count.
void SetUniqueOnField(ScriptCall& call, DuelCard* card, uint8_t own_side, uint8_t opponent_side, AnyArg rule,
                      Counted<uint32_t, ZONE_ONFIELD> locations) {
  card->unique_own = own_side != 0;
  card->unique_opponent = opponent_side != 0;
  if (call.IsArgType(SPARAM_FUNCTION, rule.position)) {
    card->unique_code = DuelCard::kUniqueByFunction;
    call.duel.script_host.ReleaseRef(card->unique_function);
    card->unique_function = MakeScriptRef(call.state, rule.position);
  } else {
    card->unique_code = call.Arg<uint32_t>(rule.position);
  }
  card->unique_location = locations & ZONE_ONFIELD;
  DuelEffect* effect = call.duel.CreateOwnCardEffect(card, EFC_UNIQUE_CHECK, EFP_FOLLOWS_COPY);
  card->RegisterEffect(effect);
  card->unique_effect = effect;
  if (card->IsLocation(card->unique_location)) call.field().AddUniqueCard(card);
}

bool CheckUniqueOnField(DuelCard* card, PlayerArg player, Counted<uint32_t, ZONE_ONFIELD> locations,
                        Counted<ExclusionArg> ignored) {
  return !card->field().CheckUniqueOnField(card, player, locations & ZONE_ONFIELD, ignored.value.card);
}

constexpr LibraryFunction kFunctions[] = {
    {"RegisterEffect", Bind<RegisterEffect>, kChangesDuel},
    {"IsHasEffect", Bind<IsHasEffect>},
    {"GetEffectCount", [](DuelCard* card, uint32_t code) { return card->CollectEffects(code).size(); }},
    {"ResetEffect", Bind<&DuelCard::ApplyReset>, kChangesDuel},
    {"ResetNegateEffect", Bind<ResetNegateEffect>, kChangesDuel},
    {"GetActivateEffect", Bind<GetActivateEffect>},
    {"CheckActivateEffect", Bind<CheckActivateEffect>},
    {"CopyEffect", Bind<TakeEffectsOf<&DuelCard::CopyEffect>>, kChangesDuel},
    {"ReplaceEffect", Bind<TakeEffectsOf<&DuelCard::ReplaceEffect>>, kChangesDuel},

    {"RegisterFlagEffect", Bind<RegisterFlagEffect>, kChangesDuel},
    {"GetFlagEffect", [](DuelCard* card, uint32_t flag) { return card->single_effects.count(FlagEffectCode(flag)); }},
    {"ResetFlagEffect", [](DuelCard* card, uint32_t flag) { card->ApplyReset(FlagEffectCode(flag), RSTF_KIND_CODE); },
     kChangesDuel},
    {"SetFlagEffectLabel",
     [](DuelCard* card, uint32_t flag, uint32_t label) { return SetFirstFlagLabel(FlagsOf(card, flag), label); },
     kChangesDuel},
    {"GetFlagEffectLabel",
     [](ScriptCall& call, DuelCard* card, uint32_t flag) { PushFlagLabels(call, FlagsOf(card, flag)); }},

    {"SetStatus", Bind<SetStatus>, kChangesDuel},
    {"IsStatus", Bind<&DuelCard::TestStatus>},
    {"IsDisabled", Bind<HasStatus<CSTAT_DISABLED>>},
    {"IsForbidden", Bind<HasStatus<CSTAT_FORBIDDEN>>},
    {"CompleteProcedure", [](DuelCard* card) { card->SetStatus(CSTAT_SUMMONED_PROPERLY, true); }, kChangesDuel},
    {"EnableReviveLimit", Bind<EnableReviveLimit>, kChangesDuel},
    {"SetSPSummonOnce", Bind<SetSPSummonOnce>, kChangesDuel},
    {"IsDualState", [](DuelCard* card) { return card->GetAffectingEffect(EFC_DUAL_ENABLED) != nullptr; }},
    {"EnableDualState", Bind<EnableDualState>, kChangesDuel},

    {"AddMonsterAttribute", Bind<AddMonsterAttribute>, kChangesDuel},
    {"AssumeProperty", Bind<&DuelCard::AssumeProperty>, kChangesDuel},
    {"SetUniqueOnField", Bind<SetUniqueOnField>, kChangesDuel},
    {"CheckUniqueOnField", Bind<CheckUniqueOnField>},
};

}  // namespace

LibraryTable CardEffectFunctions() { return kFunctions; }

}  // namespace vantor
