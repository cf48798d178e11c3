// Whether and how a card can be special summoned, and what it remembers of the effect that did it.
#include <algorithm>
#include <optional>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/summon_rules.h"
#include "core/operations/listed_shares.h"

namespace vantor {
namespace {

bool IsFaceUpInExtraDeck(const DuelCard* card) {
  return card->IsLocation(ZONE_EXTRA) && card->IsPosition(FACE_UP) && card->HasPrintedType(CTYPE_PENDULUM);
}

bool IsHeldByReviveLimit(const DuelCard* card, bool ignore_condition) {
  return card->IsLocation(ReviveLimitedLocations(ignore_condition)) || IsFaceUpInExtraDeck(card);
}

bool PassesConditionsForRunningEffect(DuelCard* card, uint32_t summon_type) {
  const DuelField& field = card->field();
  return PassesSpecialSummonConditions(card, field.reason_effect, field.reason_player, summon_type, 0, 0);
}

// A procedure that belongs to the summoned card's nature is not the effect of any card.
bool IsInherentProcedure(const DuelEffect* effect) {
  return (effect->code == EFC_SPSUMMON_PROC || effect->code == EFC_SPSUMMON_GROUP_PROC) &&
         effect->HasProperty(EFP_UNDISABLEABLE) && effect->HasProperty(EFP_NEVER_COPIED);
}

CardSnapshot DescribeLinkHandler(const ChainLink& link) {
  CardSnapshot source = link.handler_state.snapshot;
  source.type = link.effect->card_type;
  if (DuelCard* handler = link.effect->GetHandler()) source.set_codes = handler->GetAddedSetCodes();
  source.reason_effect = link.effect;
  source.reason_player = link.triggering_player;
  return source;
}

CardSnapshot DescribeHandler(DuelEffect* effect, DuelCard* handler) {
  CardSnapshot source;
  source.reason_effect = effect;
  source.reason_player = effect->GetHandlerPlayer();
  if (!handler) return source;
  source.code = handler->GetCode();
  source.second_code = handler->GetSecondCode();
  source.type = handler->GetType();
  source.level = handler->GetLevel();
  source.rank = handler->GetRank();
  source.attribute = handler->GetAttribute();
  source.race = handler->GetRace();
  const AttackDefense values = handler->CalculateAttackDefense();
  source.attack = values.attack;
  source.defense = values.defense;
  source.set_codes = handler->GetAddedSetCodes();
  return source;
}

CardSnapshot DescribeSummonSource(DuelEffect* effect) {
  if (!effect || IsInherentProcedure(effect)) return {};
  DuelCard* handler = effect->GetHandler();
  const WaitingLinkVector& chain = effect->field().flow.chain;
  // A handler that has moved on, or has just become a trap monster, is no longer what it was when it was activated.
  if (effect->HasType(EFT_CHAINING_MASK) && !chain.empty() &&
      (!handler || !handler->IsRelateToChain(chain.back()) || (handler->GetType() & CTYPE_TRAP_MONSTER))) {
    return DescribeLinkHandler(chain.back());
  }
  return DescribeHandler(effect, handler);
}

// Asked on the walk `asked`, with all its calls on the procedure's account. One whose value is silenced may not be
// used.
bool IsProcedureUsable(AskedValues& asked, DuelCard* card, DuelEffect* procedure, uint8_t player, uint32_t wanted_type,
                       const ProcedureMaterialArgs& args) {
  DuelField& field = card->field();
  const auto [to_player, positions] = GetProcedurePlacement(procedure, player);
  if (!procedure->IsInForce() || !procedure->CheckCountLimit(player)) return false;
  return asked
      .Ask(*procedure,
           [&] {
             if (!card->CheckSpecialSummonProcedure(procedure, args)) return false;
             if (!(positions & FACE_DOWN) && field.CheckUniqueOnField(card, to_player, ZONE_MONSTER)) return false;
             // One whose value fails names no summon type, and is no way to summon.
             const std::optional<int32_t> named = procedure->TryEvaluateInt(card);
             if (!named) return false;
             const auto summon_type = static_cast<uint32_t>(*named);
             if (wanted_type != 0 && summon_type != wanted_type) return false;
             DuelEffect* reason = field.reason_effect ? field.reason_effect : procedure;
             return field.IsPlayerCanSpecialSummonCard(reason, summon_type, positions, player, to_player, card);
           })
      .value_or(false);
}

}  // namespace

void DuelCard::SaveSpecialSummonInfo(DuelEffect* effect) { special_summon = DescribeSummonSource(effect); }

bool DuelCard::CheckSpecialSummonProcedure(DuelEffect* procedure, const ProcedureMaterialArgs& args) {
  const ReasonScope scope(field(), procedure, current.controller);
  bool holds = false;
  const auto ask = [&](const auto&... materials) { holds = procedure->CallCondition(this, materials...); };
  if (!VisitMaterialArgs(args, MaterialKinds::kFirst, ask)) ask();
  return holds;
}

void DuelCard::CollectSpecialSummonProcedures(uint8_t player, EffectList& list, uint32_t summon_type,
                                              const ProcedureMaterialArgs& args) {
  AskedValues asked(duel);
  CardShares shares(duel.script_host.owners);
  for (DuelEffect* procedure : EffectsWithCode(field_effects, EFC_SPSUMMON_PROC)) {
    if (!effect_index.contains(procedure) || !shares.Admits(*procedure)) continue;
    if (IsProcedureUsable(asked, this, procedure, player, summon_type, args)) list.Add(procedure);
  }
  asked.Charge();
}

void DuelCard::CollectFieldSpecialSummonProcedures(uint8_t player, EffectList& list) {
  AskedValues asked(duel);
  CardShares shares(duel.script_host.owners);
  for (DuelEffect* procedure : EffectsWithCode(field_effects, EFC_SPSUMMON_GROUP_PROC)) {
    if (!effect_index.contains(procedure) || !procedure->IsInForce() || !procedure->CheckCountLimit(player)) continue;
    if (player != current.controller && !procedure->HasProperty(EFP_EITHER_PLAYER)) continue;
    if (!shares.Admits(*procedure)) continue;
    if (asked.Ask(*procedure, [&] { return CheckSpecialSummonProcedure(procedure, {}); }).value_or(false)) {
      list.Add(procedure);
    }
  }
  asked.Charge();
}

bool DuelCard::IsSpecialSummonableCard() {
  if (!HasPrintedType(CTYPE_MONSTER)) return false;
  if (LacksProperSummon(this) && IsHeldByReviveLimit(this, true)) return false;
  return PassesConditionsForRunningEffect(this, SUMT_SPECIAL);
}

bool DuelCard::IsFusionSummonableCard(uint32_t summon_type) {
  return HasPrintedType(CTYPE_FUSION) && !IsFaceUpInExtraDeck(this) &&
         PassesConditionsForRunningEffect(this, summon_type | SUMT_FUSION);
}

bool DuelCard::IsSpecialSummonable(uint8_t player, uint32_t summon_type, const ProcedureMaterialArgs& args) {
  if (player >= PLAYER_NONE || !HasPrintedType(CTYPE_MONSTER) || GetAffectingEffect(EFC_CANNOT_SPSUMMON)) return false;
  if (TestStatus(CSTAT_FORBIDDEN) || !CheckCostEffectsWithType(EFC_SPSUMMON_COST, player, summon_type)) return false;
  EffectList procedures;
  CollectSpecialSummonProcedures(player, procedures, summon_type, args);
  return !procedures.empty();
}

bool DuelCard::IsCanBeSpecialSummoned(DuelEffect* effect, uint32_t summon_type, uint8_t positions,
                                      uint8_t summoning_player, uint8_t target_player, bool ignore_condition,
                                      bool ignore_revive_limit, uint32_t zone) {
  if (effect && effect->GetHandler() == this) effect->status |= DuelEffect::kSummonsOwnCard;
  if (IsLocation(ZONE_MONSTER) || (IsLocation(ZONE_REMOVED) && IsPosition(FACE_DOWN))) return false;
  if (LacksProperSummon(this) && !ignore_revive_limit && IsHeldByReviveLimit(this, ignore_condition)) return false;
  if (IsFaceUpInExtraDeck(this) &&
      (summon_type == SUMT_FUSION || summon_type == SUMT_SYNCHRO || summon_type == SUMT_XYZ)) {
    return false;
  }
  positions = field().LiftForbiddenFaceDown(summoning_player, positions);
  if (!(positions & FACE_DOWN) && field().CheckUniqueOnField(this, target_player, ZONE_MONSTER)) return false;
  summon_type |= SUMT_SPECIAL;
  if (summoning_player < PLAYER_NONE &&
      !field().IsPlayerCanSpecialSummonCard(effect, summon_type, positions, summoning_player, target_player, this)) {
    return false;
  }
  if (GetAffectingEffect(EFC_CANNOT_SPSUMMON) || TestStatus(CSTAT_FORBIDDEN)) return false;
  if (zone != ZMASK_ANY_SLOT &&
      (target_player >= PLAYER_NONE ||
       field().GetLocationCount(this, target_player, ZONE_MONSTER, summoning_player, ZONE_USE_PLACE, zone) <= 0)) {
    return false;
  }
  if (!CheckCostEffectsWithType(EFC_SPSUMMON_COST, summoning_player, summon_type)) return false;
  return ignore_condition ||
         (HasPrintedType(CTYPE_MONSTER) &&
          PassesSpecialSummonConditions(this, effect, summoning_player, summon_type, positions, target_player));
}

uint8_t DuelCard::FilterSummonPositions(DuelEffect* effect, uint32_t summon_type, uint8_t positions, uint8_t player,
                                        uint8_t target_player) {
  if (HasPrintedType(CTYPE_LINK | CTYPE_TOKEN)) positions &= FACE_UP;
  uint8_t allowed = 0;
  for (const uint8_t position : {FACE_UP_ATTACK, FACE_DOWN_ATTACK, FACE_UP_DEFENSE, FACE_DOWN_DEFENSE}) {
    if (!(positions & position)) continue;
    const auto forbids = [&](DuelEffect& limit) {
      return limit.target != 0 && limit.CallTarget(this, player, summon_type, position, target_player, effect);
    };
    if (!AskPlayerEffects(field(), player, EFC_SUMMON_POSITION_LIMIT, WalkCalls::kTarget, forbids)) {
      allowed |= position;
    }
  }
  return allowed;
}

}  // namespace vantor
