// Whether a card can be normal summoned, set or flip summoned now, and whether its summon can be negated.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/summon_rules.h"

namespace vantor {
namespace {

// Decides whether a card may be normal summoned, set or flip summoned at this moment, and whether
// its summon can be negated. The public checks first look at the card, the turn's count and the
// bans, then at the costs and at the ways to bring the card out. Tributes and procedures are left
// to two rule objects with the same interface, one for summons and one for sets, and
// HasWayFromHand works with either. Costs and conditions are scripts, so they run inside a
// ReasonScope that names the effect being asked.
constexpr uint32_t kNeverNormalSummoned =
    CTYPE_EXTRA_DECK | CTYPE_RITUAL | CTYPE_TRAP_MONSTER | CTYPE_TOKEN | CTYPE_SPECIAL_SUMMON;

template <typename... Extra>
bool CanPayCosts(DuelCard* card, uint32_t code, uint8_t player, const Extra&... extra) {
  DuelField& field = card->field();
  // Costs can lie on the player as well as on the card, so both are collected into one list.
  EffectList costs;
  field.FilterPlayerEffects(player, code, costs, false);
  card->CollectEffects(code, costs);
  // All of them have to be payable, and the first that is not ends the search. Without any cost
  // the answer is yes.
  return std::ranges::all_of(costs, [&](DuelEffect* cost) {
    const ReasonScope scope(field, cost, player);
    return cost->CallCost(card, player, extra...);
  });
}

// By the given procedure, or without one in any way at all.
bool HasWayFromHand(const HandSummonRules& rules, DuelCard* card, uint8_t player, bool ignore_count,
                    DuelEffect* procedure, int min_tributes, uint32_t zone) {
  EffectList usable;
  const PlainSummon plain = rules.CollectProcedures(card, player, usable, ignore_count, min_tributes, zone);
  // With no procedure named, either a usable procedure or the plain way will do.
  if (!procedure) return !usable.empty() || plain == PlainSummon::kPossible;
  // The enumerators of PlainSummon are compared by order: a result below kImpossible rules out the
  // named procedure too, while kImpossible itself only closes the plain way.
  return plain >= PlainSummon::kImpossible &&
         rules.CheckProcedure(card, procedure, player, ignore_count, min_tributes, zone);
}

// The effect that protects a summon of that type from negation; 0 for no summon at all.
uint32_t ProtectionCodeOf(uint32_t summon_type) {
  // The types are tested as bits and the first match wins, so the order of these lines decides for
  // a type with more than one of them.
  if (summon_type & SUMT_NORMAL) return EFC_CANNOT_NEGATE_SUMMON;
  if (summon_type & SUMT_FLIP) return EFC_CANNOT_NEGATE_FLIP_SUMMON;
  return summon_type & SUMT_SPECIAL ? EFC_CANNOT_NEGATE_SPSUMMON : 0;
}

}  // namespace

bool DuelCard::CheckCostEffects(uint32_t code, uint8_t player) { return CanPayCosts(this, code, player); }

bool DuelCard::CheckCostEffectsWithType(uint32_t code, uint8_t player, uint32_t summon_type) {
  return CanPayCosts(this, code, player, summon_type);
}

// Summon and set differ only in the rule object that is asked; this holds for the procedure
// methods below as well.
TributeRequirement DuelCard::GetTributeRequirement() { return kNormalSummonRules.GetTributeRequirement(this); }

TributeRequirement DuelCard::GetSetTributeRequirement() { return kMonsterSetRules.GetTributeRequirement(this); }

// Fills the list with the procedures that can be used, while the result speaks only of the summon
// without one.
PlainSummon DuelCard::CollectSummonProcedures(uint8_t player, EffectList& list, bool ignore_count, int min_tributes,
                                              uint32_t zone) {
  return kNormalSummonRules.CollectProcedures(this, player, list, ignore_count, min_tributes, zone);
}

PlainSummon DuelCard::CollectSetProcedures(uint8_t player, EffectList& list, bool ignore_count, int min_tributes,
                                           uint32_t zone) {
  return kMonsterSetRules.CollectProcedures(this, player, list, ignore_count, min_tributes, zone);
}

bool DuelCard::CheckSummonProcedure(DuelEffect* procedure, uint8_t player, bool ignore_count, int min_tributes,
                                    uint32_t zone) {
  return kNormalSummonRules.CheckProcedure(this, procedure, player, ignore_count, min_tributes, zone);
}

bool DuelCard::CheckSetProcedure(DuelEffect* procedure, uint8_t player, bool ignore_count, int min_tributes,
                                 uint32_t zone) {
  return kMonsterSetRules.CheckProcedure(this, procedure, player, ignore_count, min_tributes, zone);
}

bool DuelCard::CheckProcedureCondition(DuelEffect* procedure, int min_tributes, uint32_t zone,
                                       uint32_t release_filter) {
  const ReasonScope scope(field(), procedure, current.controller);
  // The zone and the filter are passed as arguments and also left on the field, where code that
  // the condition calls can read them.
  field().procedure_zone = zone;
  field().procedure_release_filter = release_filter;
  const bool holds = procedure->CallCondition(this, min_tributes, zone, release_filter);
  // Cleared before returning, so that a later check does not work with the limits of this one;
  // this is why the answer is kept in a variable.
  field().procedure_zone = 0;
  field().procedure_release_filter = 0;
  return holds;
}

bool DuelCard::IsSummonableCard() const {
  // Goes by the printed type, so an effect that changes the type for a while makes no difference.
  return HasPrintedType(CTYPE_MONSTER) && !HasPrintedType(kNeverNormalSummoned);
}

// Covers the summon from the hand and the second summon of a monster on the field. The procedure,
// the tributes and the zone matter only for the first.
bool DuelCard::IsSummonable(uint8_t player, bool ignore_count, DuelEffect* procedure, int min_tributes, uint32_t zone) {
  if (player >= PLAYER_NONE || !IsSummonableCard()) return false;
  // Asked before the costs, so no cost script runs once the count is used up.
  if (!ignore_count && !kNormalSummonRules.HasCountLeft(this, player)) return false;
  if (TestStatus(CSTAT_FORBIDDEN) || !CheckCostEffects(EFC_SUMMON_COST, player)) return false;
  if (IsLocation(ZONE_HAND)) {
    return !GetAffectingEffect(EFC_CANNOT_SUMMON) &&
           HasWayFromHand(kNormalSummonRules, this, player, ignore_count, procedure, min_tributes, zone);
  }
  // For a card that is neither in the hand nor in a monster zone, the general checks above are the
  // whole answer.
  if (!IsLocation(ZONE_MONSTER)) return true;
  // On the field only a face-up monster still waiting for its second summon qualifies, and the
  // player must be allowed that kind of summon.
  return IsPosition(FACE_UP) && AwaitsSecondSummon(this) &&
         field().IsPlayerCanSummon(SUMT_DUAL, player, this, player) && !GetAffectingEffect(EFC_CANNOT_SUMMON);
}

bool DuelCard::IsMSetable(uint8_t player, bool ignore_count, DuelEffect* procedure, int min_tributes, uint32_t zone) {
  // Unlike a summon, a set starts from the hand and nowhere else.
  if (player >= PLAYER_NONE || !IsSummonableCard() || !IsLocation(ZONE_HAND)) return false;
  if (TestStatus(CSTAT_FORBIDDEN) || GetAffectingEffect(EFC_CANNOT_MSET)) return false;
  if (!ignore_count && !kMonsterSetRules.HasCountLeft(this, player)) return false;
  return CheckCostEffects(EFC_MSET_COST, player) &&
         HasWayFromHand(kMonsterSetRules, this, player, ignore_count, procedure, min_tributes, zone);
}

bool DuelCard::IsSSetable(uint8_t player, bool ignore_location) {
  const uint8_t side = current.controller;
  // A field spell needs no free spell zone, so it skips the count. Any other card needs a
  // controller and at least one open zone there, unless the caller ignores the location.
  if (!ignore_location && !HasPrintedType(CTYPE_FIELD) &&
      (side >= PLAYER_NONE || field().GetLocationCount(this, side, ZONE_SPELL, side, ZONE_USE_PLACE) <= 0)) {
    return false;
  }
  // A monster can go to the spell zones only while an effect lets it be set as a spell or trap.
  if (HasPrintedType(CTYPE_MONSTER) && !GetAffectingEffect(EFC_SET_AS_SPELL_TRAP)) return false;
  return !TestStatus(CSTAT_FORBIDDEN) && !GetAffectingEffect(EFC_CANNOT_SSET) &&
         field().IsPlayerCanSSet(player, this) && CheckCostEffects(EFC_SSET_COST, player);
}

bool DuelCard::IsCanBeFlipSummoned(uint8_t player) {
  // A monster whose position is settled for this turn, or that has announced an attack, has to
  // stay as it is.
  if (TestStatus(kPositionSettledThisTurn) || attack_announce_count != 0) return false;
  if (!IsLocation(ZONE_MONSTER) || !IsPosition(FACE_DOWN)) return false;
  // Turning the card face up could break a rule that allows only one such card on the field, so a
  // conflict found there refuses the summon.
  if (field().CheckUniqueOnField(this, player, ZONE_MONSTER) || !field().IsPlayerCanFlipSummon(player, this)) {
    return false;
  }
  // A flip summon also changes the position, so a ban on position changes stops it as well.
  return !TestStatus(CSTAT_FORBIDDEN) && !GetAffectingEffect(EFC_CANNOT_FLIP_SUMMON) &&
         !GetAffectingEffect(EFC_CANNOT_CHANGE_POSITION) && CheckCostEffects(EFC_FLIP_SUMMON_COST, player);
}

bool DuelCard::IsSummonNegatable(uint32_t summon_type, DuelEffect* effect) {
  const uint32_t protection = ProtectionCodeOf(summon_type);
  // A type that is no summon at all has no protection code and can't be negated.
  if (protection == 0 || GetAffectingEffect(protection)) return false;
  // Other normal and special summons need no further test once nothing protects them.
  if (summon_type != SUMT_DUAL && !(summon_type & SUMT_FLIP)) return true;
  // The monster was on the field before, so its immunities hold.
  return TestStatus(CSTAT_SUMMONING_IN_PLACE) && IsSubjectToEffect(effect) &&
         (summon_type != SUMT_DUAL || AwaitsSecondSummon(this));
}

}  // namespace vantor
