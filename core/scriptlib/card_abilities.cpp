// The `Card` functions that ask whether something could be done to a card: summon it, move it, use it as material.
// The rules are the card's and the field's; these fill in the player, the effect and the defaults.
#include <cstdint>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/constants/effects.h"
#include "core/scriptlib/card_library.h"

namespace vantor {
namespace {

// A summon needs somebody to make it, and none can begin inside a damage calculation that a script asked for.
bool HasSummoner(const DuelCard* card) { return IsPlayer(ReasonPlayer(card)); }
// IsNormalSummonable and HasUsableProcedure pass through here. IsSSetable and IsSpecialSummonable
// ask for the summoner alone, so a damage calculation that a script asked for does not by itself
// turn them down.
bool MaySummonNow(const DuelCard* card) {
  return HasSummoner(card) && card->field().flow.scripted_damage_calc == ScriptedDamageCalc::kNone;
}

// `kCheck` is the method of DuelCard that knows the rule. The function table instantiates this
// once with IsSummonable and once with IsMSetable, so both methods must go on taking the same five
// arguments in the same order.
template <auto kCheck>
bool IsNormalSummonable(DuelCard* card, bool ignore_count, OrNil<DuelEffect*> procedure, Counted<uint8_t> min_tributes,
                        Counted<uint32_t, ZMASK_MAIN_MONSTER> zone) {
  // The guard stands first so that the rule is never asked on behalf of a reason player who is not
  // a player.
  return MaySummonNow(card) && (card->*kCheck)(ReasonPlayer(card), ignore_count, procedure, min_tributes, zone);
}

bool IsSSetable(DuelCard* card, Counted<bool> ignore_field) {
  return HasSummoner(card) && card->IsSSetable(ReasonPlayer(card), ignore_field);
}

// Asks about a summon type alone, without materials; the three kinds that a script can ask about
// with materials go through HasUsableProcedure.
bool IsSpecialSummonable(DuelCard* card, Counted<uint32_t> summon_type) {
  return HasSummoner(card) && card->IsSpecialSummonable(ReasonPlayer(card), summon_type);
}

// Each caller names only the fields of `materials` that belong to its own kind of summon; the
// others keep the values that the struct gives them.
bool HasUsableProcedure(DuelCard* card, uint32_t summon_type, const ProcedureMaterialArgs& materials) {
  return MaySummonNow(card) && card->IsSpecialSummonable(ReasonPlayer(card), summon_type, materials);
}

// These three read their further arguments only for a monster of their kind, so that they can filter any card.
bool IsSynchroSummonable(ScriptCall& call, DuelCard* card, AnyArg) {
  // `&&` keeps the reads behind the type check: for any other card the function answers false and
  // arguments 2 to 5 are never looked at, so what a script passed there cannot raise an error. The
  // card is argument 1, as the call object in front of it is not counted, and the AnyArg only
  // marks place 2, which is read here by its real type.
  return card->HasPrintedType(CTYPE_SYNCHRO) && HasUsableProcedure(card, SUMT_SYNCHRO,
                                                                   {.synchro_card = call.Arg<NilAble<DuelCard*>>(2),
                                                                    .synchro_group = call.Arg<NilAble<DuelGroup*>>(3),
                                                                    .synchro_min = call.Arg<int32_t>(4),
                                                                    .synchro_max = call.Arg<int32_t>(5)});
}

// One argument shorter than the synchro and link forms: there is a group but no single card, so
// the bounds are arguments 3 and 4.
bool IsXyzSummonable(ScriptCall& call, DuelCard* card, AnyArg) {
  return card->HasPrintedType(CTYPE_XYZ) && HasUsableProcedure(card, SUMT_XYZ,
                                                               {.xyz_group = call.Arg<NilAble<DuelGroup*>>(2),
                                                                .xyz_min = call.Arg<int32_t>(3),
                                                                .xyz_max = call.Arg<int32_t>(4)});
}

// The group comes before the card here, the reverse of the synchro form, which takes its card as
// argument 2 and its group as argument 3. Scripts pass these by position, so the two orders must
// not be made alike.
bool IsLinkSummonable(ScriptCall& call, DuelCard* card, AnyArg) {
  return card->HasPrintedType(CTYPE_LINK) && HasUsableProcedure(card, SUMT_LINK,
                                                                {.link_group = call.Arg<NilAble<DuelGroup*>>(2),
                                                                 .link_card = call.Arg<NilAble<DuelCard*>>(3),
                                                                 .link_min = call.Arg<int32_t>(4),
                                                                 .link_max = call.Arg<int32_t>(5)});
}

// The parameters stand in the order in which scripts pass them, which is not the order of the
// card's method: the positions, for one, come before the player there. As `player` is a PlayerArg,
// the binding does not run this function at all for a number that is no player.
bool IsCanBeSpecialSummoned(DuelCard* card, DuelEffect* effect, uint32_t summon_type, PlayerArg player,
                            bool ignore_condition, bool ignore_revive_limit, Counted<uint8_t, FACE_UP> positions,
                            Counted<PlayerArg> target_player, Counted<uint32_t, ZMASK_ANY_SLOT> zone) {
  // A summon goes to the summoning player's own side unless the script names another: with player
  // 1 and no target player, both are 1.
  return card->IsCanBeSpecialSummoned(effect, summon_type, positions, player, target_player.Or(player),
                                      ignore_condition, ignore_revive_limit, zone);
}

std::pair<int, int> GetTributeRequirement(DuelCard* card) {
  const auto [min, max] = card->GetTributeRequirement();
  return {min, max};
}

// Without a player from the script, the question is asked for the reason player, as
// ForReasonPlayer's entries in the table below are.
bool IsAbleToHand(DuelCard* card, Counted<uint8_t> player) { return card->IsAbleToHand(player.Or(ReasonPlayer(card))); }

bool IsAbleToRemove(DuelCard* card, Counted<uint8_t> player, Counted<uint8_t, FACE_UP> position,
                    Counted<uint32_t, WHY_EFFECT> reason) {
  return card->IsAbleToRemove(player.Or(ReasonPlayer(card)), position, reason);
}

bool IsAbleToDeckOrExtraAsCost(DuelCard* card) {
  // The printed type picks the one deck that is asked about. A card of the extra deck that cannot
  // return there gets false, without a second try at the main deck.
  return card->HasPrintedType(CTYPE_EXTRA_DECK) ? card->IsAbleToExtraAsCost(ReasonPlayer(card))
                                                : card->IsAbleToDeckAsCost(ReasonPlayer(card));
}

bool IsAbleToRemoveAsCost(DuelCard* card, Counted<uint8_t, FACE_UP> position) {
  return card->IsAbleToRemoveAsCost(ReasonPlayer(card), position);
}

bool IsReleasable(DuelCard* card, Counted<uint32_t, WHY_COST> reason) {
  return card->IsReleasable(ReasonPlayer(card), reason);
}

bool IsReleasableByEffect(DuelCard* card) {
  // Both must hold: the card can be released for the reason WHY_EFFECT, and the effect now being
  // carried out may release it. IsReleasable alone, with its default reason, asks about a cost
  // instead.
  return card->IsReleasable(ReasonPlayer(card), WHY_EFFECT) &&
         card->IsReleasableByEffect(ReasonPlayer(card), card->field().reason_effect);
}

bool IsDiscardable(DuelCard* card, Counted<uint32_t, WHY_COST> reason) {
  // The comparison is with the whole reason, not with one bit of it. A script that leaves the
  // reason out gets WHY_COST and so meets this test; one that passes WHY_EFFECT skips it.
  if (reason == WHY_COST && card->GetAffectingEffect(EFC_NO_USE_AS_COST)) return false;
  DuelField& field = card->field();
  return field.IsCardDiscardable(field.reason_player, card, field.reason_effect, reason);
}

bool IsDestructable(DuelCard* card, Counted<DuelEffect*> effect) {
  // Whether the script passed an effect chooses between two different rules: destruction by that
  // effect at the reason player's hands, or destruction in general.
  return effect.given ? card->IsEffectDestructable(effect, ReasonPlayer(card)) : card->IsDestructable();
}

bool IsStillAttacking(DuelField& field, DuelCard* attacker) {
  // The null check must come first, as there may be no attacker. The last comparison is of field
  // ids and not of pointers, so the same card object under a new id no longer counts as the
  // attacker of this battle.
  return attacker && !attacker->TestStatus(CSTAT_BATTLE_DESTROYED) &&
         attacker->current.controller == field.turn_player &&
         attacker->real_field_id == field.flow.battle_relation_ids[0];
}

// Asks about the current attacker, whichever card it is called on. A limit of 0 allows any number of attacks.
constexpr int32_t kSecondAttack = 2;
// `card` serves only to reach the field; every test after that is of the attacker. The cheap
// refusals come first, and the targets are gathered only when an attack is still possible.
bool IsChainAttackable(DuelCard* card, Counted<int32_t, kSecondAttack> attack_limit, Counted<bool> monsters_only) {
  DuelField& field = card->field();
  DuelCard* attacker = field.attacker;
  if (!IsStillAttacking(field, attacker) || !attacker->IsChainAttackable(attacker->current.controller)) return false;
  // With the default limit of 2, an attacker that has declared one attack passes and one that has
  // declared two is refused. A limit of 3 lets the second through as well, and 0 skips the test.
  if (attack_limit != 0 && attacker->attacks_declared >= attack_limit) return false;
  // "A second attack" adds nothing to a monster that has one anyway.
  if (attack_limit == kSecondAttack && attacker->GetAffectingEffect(EFC_EXTRA_ATTACK)) return false;
  CardVector targets;
  field.GetAttackTargets(attacker, targets, /*chain_attack=*/true);
  // With no monster to attack, a direct attack is still enough, unless the script asked for
  // monsters only.
  return !targets.empty() || (!monsters_only && attacker->direct_attack_ok);
}

bool IsControlerCanBeChanged(DuelCard* card, Counted<bool> ignore_zone, Counted<uint32_t, ZMASK_ANY_SLOT> zone) {
  return card->IsControlerCanBeChanged(ignore_zone, zone);
}

bool IsCanBeFusionMaterial(DuelCard* card, NilAble<DuelCard*> fusion_card, Counted<uint32_t, SUMT_FUSION> summon_type) {
  return card->IsCanBeFusionMaterial(fusion_card, summon_type);
}

bool IsCanBeSynchroMaterial(DuelCard* card, Counted<DuelCard*> synchro_card, Counted<DuelCard*> tuner) {
  return card->IsCanBeSynchroMaterial(synchro_card, tuner);
}

// Serves the ritual, Xyz and link checks, which differ only in the method called. Fusion and
// synchro materials take further arguments and have functions of their own.
template <auto kCheck>
bool IsCanBeMaterial(DuelCard* card, OrNil<DuelCard*> summoned) {
  return (card->*kCheck)(summoned);
}

bool CheckFusionMaterial(DuelCard* card, NilAble<DuelGroup*> candidates, NilAble<DuelCard*> must_use,
                         Counted<uint32_t, PLAYER_NONE> check_flags, Counted<bool> not_material) {
  return card->CheckFusionMaterial(candidates, must_use, check_flags, not_material);
}

// The least and the most non-tuners that a tuner's rule allows.
std::pair<int, int> NonTunerBounds(const DuelEffect* rule) {
  constexpr int kNoMaximum = 99;
  // The two target ranges are read as bounds only when the rule has this property. Any other rule
  // sets no bounds, which is told as 0 to 99.
  if (!rule->HasProperty(EFP_NOT_ON_CARDS)) return {0, kNoMaximum};
  const int max = rule->target_range_opponent;
  // A maximum outside 1 to 98 means none: ranges of 1 and 2 give {1, 2}, while 1 and 0, or 1 and
  // 120, give {1, 99}. The least is passed on as it stands.
  return {rule->target_range_own, max > 0 && max < kNoMaximum ? max : kNoMaximum};
}

// Pushes its results itself, as their number varies: nothing when no rule affects the card,
// otherwise the rule's function, its value or nil, and the bounds.
void GetTunerLimit(ScriptCall& call, DuelCard* card) {
  const DuelEffect* rule = card->GetAffectingEffect(EFC_NONTUNER_MATERIAL_RULE);
  if (!rule) return;
  call.Push(rule, FunctionParam{rule->target});
  if (rule->value != 0) {
    call.Push(rule->value);
  } else {
    // The nil holds the value's place, so that the bounds after it stay where scripts expect them.
    call.Push(nullptr);
  }
  call.Push(NonTunerBounds(rule));
}

// The effect that lets a monster on the field take its synchro partners from the hand, if it has one.
DuelEffect* FindHandSynchroRule(DuelCard* card) {
  // A card outside the monster zone has no such rule, whatever affects it. On the field, the
  // effect made for this purpose wins over the general rule for non-tuners.
  if (!card->IsLocation(ZONE_MONSTER)) return nullptr;
  if (DuelEffect* rule = card->GetAffectingEffect(EFC_SYNCHRO_FROM_HAND)) return rule;
  DuelEffect* rule = card->GetAffectingEffect(EFC_NONTUNER_MATERIAL_RULE);
  // The rule's value is taken as a set of zones, and only one that includes the hand counts. A
  // value of 0, which GetTunerLimit reports as nil, names no zone and so gives nothing here.
  return rule && (rule->value & ZONE_HAND) != 0 ? rule : nullptr;
}

void GetHandSynchro(ScriptCall& call, DuelCard* card) {
  const DuelEffect* rule = FindHandSynchroRule(card);
  // Unlike GetTunerLimit, this puts no value between the function and the bounds. Without a rule
  // nothing is pushed.
  if (rule) call.Push(rule, FunctionParam{rule->target}, NonTunerBounds(rule));
}

bool IsCanBeDisabledByEffect(DuelCard* card, DuelEffect* effect, Counted<bool, true> monster_effect) {
  return card->IsCanBeDisabledByEffect(effect, monster_effect);
}

bool IsCanBeEffectTarget(DuelCard* card, Counted<DuelEffect*> effect) {
  // Without an effect from the script, the question is about the one now being carried out.
  return card->IsCanBeEffectTarget(effect.Or(card->field().reason_effect), ReasonPlayer(card));
}

// No entry is marked kChangesDuel, so PushFunction registers each as a plain function, without the
// check that refuses changes during a host's question. An entry added here that changes the duel
// must carry that mark.
constexpr LibraryFunction kFunctions[] = {
    {"IsSummonableCard", Bind<&DuelCard::IsSummonableCard>},
    {"IsSpecialSummonableCard", Bind<&DuelCard::IsSpecialSummonableCard>},
    {"IsFusionSummonableCard",
     [](DuelCard* card, Counted<uint32_t> summon_type) { return card->IsFusionSummonableCard(summon_type); }},
    {"IsSummonable", Bind<IsNormalSummonable<&DuelCard::IsSummonable>>},
    {"IsMSetable", Bind<IsNormalSummonable<&DuelCard::IsMSetable>>},
    {"IsSSetable", Bind<IsSSetable>},
    {"IsSpecialSummonable", Bind<IsSpecialSummonable>},
    {"IsSynchroSummonable", Bind<IsSynchroSummonable>},
    {"IsXyzSummonable", Bind<IsXyzSummonable>},
    {"IsLinkSummonable", Bind<IsLinkSummonable>},
    {"IsCanBeSpecialSummoned", Bind<IsCanBeSpecialSummoned>},
    {"GetTributeRequirement", Bind<GetTributeRequirement>},

    {"IsAbleToHand", Bind<IsAbleToHand>},
    {"IsAbleToGrave", Bind<ForReasonPlayer<&DuelCard::IsAbleToGrave>>},
    {"IsAbleToDeck", [](DuelCard* card) { return card->IsAbleToDeck(ReasonPlayer(card)); }},
    {"IsAbleToExtra", Bind<ForReasonPlayer<&DuelCard::IsAbleToExtra>>},
    {"IsAbleToRemove", Bind<IsAbleToRemove>},
    {"IsAbleToHandAsCost", Bind<ForReasonPlayer<&DuelCard::IsAbleToHandAsCost>>},
    {"IsAbleToGraveAsCost", Bind<ForReasonPlayer<&DuelCard::IsAbleToGraveAsCost>>},
    {"IsAbleToDeckAsCost", Bind<ForReasonPlayer<&DuelCard::IsAbleToDeckAsCost>>},
    {"IsAbleToExtraAsCost", Bind<ForReasonPlayer<&DuelCard::IsAbleToExtraAsCost>>},
    {"IsAbleToDeckOrExtraAsCost", Bind<IsAbleToDeckOrExtraAsCost>},
    {"IsAbleToRemoveAsCost", Bind<IsAbleToRemoveAsCost>},
    {"IsReleasable", Bind<IsReleasable>},
    {"IsReleasableByEffect", Bind<IsReleasableByEffect>},
    {"IsDiscardable", Bind<IsDiscardable>},
    {"IsDestructable", Bind<IsDestructable>},

    {"IsAttackable", Bind<&DuelCard::IsAttackable>},
    {"IsChainAttackable", Bind<IsChainAttackable>},
    {"IsCanBeBattleTarget", Bind<&DuelCard::IsCanBeBattleTarget>},
    {"IsCanChangePosition", Bind<&DuelCard::IsCanChangePosition>},
    {"IsCanTurnSet", Bind<ForReasonPlayer<&DuelCard::IsCanTurnSet>>},
    {"IsAbleToChangeControler", Bind<&DuelCard::IsAbleToChangeControler>},
    {"IsControlerCanBeChanged", Bind<IsControlerCanBeChanged>},

    {"IsCanOverlay", Bind<ForPlayer<&DuelCard::IsCanOverlay>>},
    {"IsCanBeFusionMaterial", Bind<IsCanBeFusionMaterial>},
    {"IsCanBeSynchroMaterial", Bind<IsCanBeSynchroMaterial>},
    {"IsCanBeRitualMaterial", Bind<IsCanBeMaterial<&DuelCard::IsCanBeRitualMaterial>>},
    {"IsCanBeXyzMaterial", Bind<IsCanBeMaterial<&DuelCard::IsCanBeXyzMaterial>>},
    {"IsCanBeLinkMaterial", Bind<IsCanBeMaterial<&DuelCard::IsCanBeLinkMaterial>>},
    {"CheckFusionMaterial", Bind<CheckFusionMaterial>},
    {"CheckFusionSubstitute", Bind<&DuelCard::CheckFusionSubstitute>},
    {"IsTuner", Bind<&DuelCard::IsTuner>},
    {"IsNotTuner", Bind<&DuelCard::IsNotTuner>},
    {"GetTunerLimit", Bind<GetTunerLimit>},
    {"GetHandSynchro", Bind<GetHandSynchro>},

    {"IsImmuneToEffect", [](DuelCard* card, DuelEffect* effect) { return !card->IsSubjectToEffect(effect); }},
    {"IsCanBeDisabledByEffect", Bind<IsCanBeDisabledByEffect>},
    {"IsCanBeEffectTarget", Bind<IsCanBeEffectTarget>},
};

}  // namespace

// The result is a view of the constant array above, not a copy; it stays valid because the array
// lasts as long as the program.
LibraryTable CardAbilityFunctions() { return kFunctions; }

}  // namespace vantor
