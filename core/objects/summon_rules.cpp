/*
 * Decides whether a monster may be normal summoned or set, by which procedures and for how many
 * tributes; a HandSummonRules value supplies the effect codes that differ between the two.
 * CollectProcedures is the widest path: it runs CheckProcedure over the card's procedures and may
 * then try the plain way, and both end in IsWayOpen, which picks the terms that the final test
 * sees. A function that opens an AskedValues of its own asks the effects through it and calls
 * Charge before it returns. The last functions settle a procedure's placement and the conditions
 * of special summons.
 */
#include "core/objects/summon_rules.h"

#include <algorithm>
#include <optional>

#include "core/field/asked_player_effects.h"
#include "core/operations/listed_shares.h"

namespace vantor {
namespace {

// The lowest levels that need one and two tributes: level 4 needs none, levels 5 and 6 need one,
// level 7 and above need two.
constexpr uint32_t kOneTributeLevel = 5;
constexpr uint32_t kTwoTributesLevel = 7;

// Once the ordinary summons are used up, a way is open only on the terms of some additional summon.
template <typename Test>
bool IsWayOpen(const HandSummonRules& rules, DuelCard* card, uint8_t player, bool ignore_count,
               const SummonTerms& terms, const Test& test) {
  DuelField& field = card->field();
  // No count is refused here: with the additional summon already used, the terms are tested
  // unchanged, and it is HasCountLeft that says no.
  if (ignore_count || field.extra_summon_used[player] || HasOrdinarySummonLeft(field, player)) return test(terms);
  AskedValues asked(card->duel);
  CardShares shares(card->duel.script_host.owners);
  // One additional summon whose terms pass is enough. An effect that names no terms counts as a
  // failed test, so the search goes on to the next.
  const bool open = std::ranges::any_of(card->CollectEffects(rules.extra_code), [&](DuelEffect* extra) {
    return shares.Admits(*extra) && terms.TestExtraSummon(asked, extra, card, test).value_or(false);
  });
  asked.Charge();
  return open;
}

// Whether one of the procedures that the card may only be summoned by holds it to that: not one whose value is silenced
// or fails by an error, since what its failed call returns is no answer of its card's, and would forbid every other
// summon. (One whose condition is silenced is in force no more.) As in the list of those that may be used, only each
// card's first few are asked, so that its clones by the thousands cost the asker no more calls than a real card's.
bool AnyLimits(DuelCard* card, const EffectList& only) {
  CardShares shares(card->duel.script_host.owners);
  // A value that is a plain number cannot fail, so it limits the card without a call. For a
  // function only the success of the call matters; the number it returns is ignored here.
  return AskAnyOf(card->duel, only, WalkCalls::kValue, [&](DuelEffect& procedure) {
           return shares.Admits(procedure) &&
                  (!procedure.IsValueFunction() || procedure.TryEvaluateInt(card).has_value());
         }) != nullptr;
}

// A face-down monster clashes with no other.
bool MayArrive(const HandSummonRules& rules, uint32_t summon_type, uint8_t player, DuelCard* card, uint8_t to_player) {
  return rules.IsPermitted(summon_type, player, card, to_player) &&
         (rules.is_set || !card->field().CheckUniqueOnField(card, to_player, ZONE_MONSTER));
}

// The way without a procedure. An additional summon may raise the least number of tributes and
// narrow the zones, but the most stays as computed here, since the test takes it from `tributes`
// and not from the terms.
bool IsPlainWayOpen(const HandSummonRules& rules, DuelCard* card, uint8_t player, bool ignore_count, int min_tributes,
                    uint32_t zone) {
  if (!MayArrive(rules, SUMT_NORMAL, player, card, player)) return false;
  const TributeRequirement tributes = rules.GetPlainTributes(card, player, min_tributes);
  // Ends the check before any additional summon is asked. A level 5 monster whose player may not
  // tribute summon gets {1, 0} and stops here.
  if (tributes.max < tributes.min) return false;
  return IsWayOpen(rules, card, player, ignore_count, {tributes.min, zone}, [&](const SummonTerms& terms) {
    return card->field().CheckTribute(card, terms.min_tributes, tributes.max, nullptr, card->current.controller,
                                      terms.zone, terms.release_filter, rules.tribute_kind);
  });
}

}  // namespace

bool HandSummonRules::IsPermitted(uint32_t summon_type, uint8_t player, DuelCard* card, uint8_t to_player) const {
  DuelField& field = card->field();
  return is_set ? field.IsPlayerCanMSet(summon_type, player, card, to_player)
                : field.IsPlayerCanSummon(summon_type, player, card, to_player);
}

TributeRequirement HandSummonRules::GetTributeRequirement(DuelCard* card) const {
  const int by_level = TributesForLevel(card->GetLevel());
  if (by_level == 0) return {};
  // Both bounds start from the level, and each reduction lowers them separately. At level 7 they
  // are {2, 2}; a reduction with the value 1 makes them {1, 2}, so one or two tributes will do.
  TributeRequirement needed{by_level, by_level};
  TributeReductions reductions(card);
  for (DuelEffect* effect : card->CollectEffects(reduction_code)) {
    if (effect->IsUsedUp()) continue;
    if (const auto reduction = reductions.Read(effect)) {
      needed.min -= reduction->min;
      needed.max -= reduction->max;
    }
  }
  reductions.Charge();
  // Reductions add up and may pass zero, so the least is clamped first and the most is then raised
  // to it. At level 7, a reduction of 1 and 2 gives {1, 0}, which becomes {1, 1}.
  needed.min = std::max(needed.min, 0);
  needed.max = std::max(needed.max, needed.min);
  return needed;
}

TributeRequirement HandSummonRules::GetPlainTributes(DuelCard* card, uint8_t player, int min_tributes) const {
  const TributeRequirement needed = GetTributeRequirement(card);
  // Without leave to tribute summon the most drops to 0. That still allows a summon whose least is
  // 0, while any higher least makes the result impossible.
  return {std::max(needed.min, min_tributes), IsPermitted(SUMT_TRIBUTE, player, card, player) ? needed.max : 0};
}

PlainSummon HandSummonRules::CollectProcedures(DuelCard* card, uint8_t player, EffectList& list, bool ignore_count,
                                               int min_tributes, uint32_t zone) const {
  // Adds to `list` without clearing it, and tells whether this call added something. Each call is
  // a walk of its own, with fresh shares and its own charge.
  const auto append_usable = [&](const EffectList& procedures) {
    bool any = false;
    AskedValues asked(card->duel);
    CardShares shares(card->duel.script_host.owners);
    for (DuelEffect* procedure : procedures) {
      if (!shares.Admits(*procedure)) continue;
      if (!CheckProcedure(asked, card, procedure, player, ignore_count, min_tributes, zone)) continue;
      list.Add(procedure);
      any = true;
    }
    asked.Charge();
    return any;
  };
  // The limiting procedures come first because they can rule out everything below. If none is
  // usable but one of them still holds the card to it, the answer is that no way exists; if none
  // does, the card is treated like one without them.
  if (const EffectList only = card->CollectEffects(only_procedure_code); !only.empty()) {
    if (append_usable(only)) return PlainSummon::kLimitedToProcedures;
    if (AnyLimits(card, only)) return PlainSummon::kLimitedAndNoProcedure;
  }
  append_usable(card->CollectEffects(procedure_code));
  // The result speaks of the plain way alone. Even on kImpossible, `list` may hold usable
  // procedures.
  return IsPlainWayOpen(*this, card, player, ignore_count, min_tributes, zone) ? PlainSummon::kPossible
                                                                               : PlainSummon::kImpossible;
}

bool HandSummonRules::CheckProcedure(DuelCard* card, DuelEffect* procedure, uint8_t player, bool ignore_count,
                                     int min_tributes, uint32_t zone) const {
  AskedValues asked(card->duel);
  const bool usable = CheckProcedure(asked, card, procedure, player, ignore_count, min_tributes, zone);
  asked.Charge();
  return usable;
}

bool HandSummonRules::CheckProcedure(AskedValues& asked, DuelCard* card, DuelEffect* procedure, uint8_t player,
                                     bool ignore_count, int min_tributes, uint32_t zone) const {
  // The count limit is tested outside the walk, so a procedure that is used up costs no call.
  if (!procedure->CheckCountLimit(player)) return false;
  const uint8_t to_player = GetProcedurePlacement(procedure, player).player;
  return asked
      .Ask(*procedure,
           [&] {
             // One whose value fails names no summon type, and is no way to summon.
             const std::optional<int32_t> summon_type = procedure->TryEvaluateInt(card);
             // The value is the summon type, and permission is asked for that type and for the
             // field the procedure names, which may be the opponent's.
             if (!summon_type || !MayArrive(*this, *summon_type, player, card, to_player)) return false;
             return IsWayOpen(*this, card, player, ignore_count, {min_tributes, zone}, [&](const SummonTerms& terms) {
               return card->CheckProcedureCondition(procedure, terms.min_tributes, terms.zone, terms.release_filter);
             });
           })
      .value_or(false);
}

bool HandSummonRules::HasCountLeft(DuelCard* card, uint8_t player) const {
  DuelField& field = card->field();
  if (HasOrdinarySummonLeft(field, player)) return true;
  if (field.extra_summon_used[player]) return false;
  // From the hand, the way's own test asks the additional summon's terms after this; in place, none are asked.
  if (card->IsLocation(ZONE_HAND)) {
    return card->AskEffects(extra_code, WalkCalls::kValue, [](const DuelEffect&) { return true; }) != nullptr;
  }
  return GrantingExtra(card) != nullptr;
}

DuelEffect* HandSummonRules::GrantingExtra(DuelCard* card) const {
  CardShares shares(card->duel.script_host.owners);
  return card->AskEffects(extra_code, WalkCalls::kValue, [&](DuelEffect& extra) {
    return shares.Admits(extra) && extra.EvaluateListForCard(card).has_value();
  });
}

DuelEffect* HandSummonRules::UsableExtra(DuelCard* card, uint8_t player) const {
  // The flag is looked at first, so no effect is asked once the player has used the additional
  // summon.
  return card->field().extra_summon_used[player] ? nullptr : GrantingExtra(card);
}

std::optional<SummonTerms> SummonTerms::WithExtraSummon(AskedValues& asked, DuelEffect* extra, DuelCard* card) const {
  const auto values = asked.Ask(*extra, [&] { return extra->EvaluateListForCard(card); });
  // Two layers can be empty: the outer one when the walk gives no answer, the inner one when the
  // call yields no list.
  if (!values || !*values) return std::nullopt;
  return TightenedBy(**values);
}

SummonTerms SummonTerms::TightenedBy(const std::vector<int32_t>& values) const {
  const auto value_or = [&](size_t index, int32_t missing) { return index < values.size() ? values[index] : missing; };
  // A negative filter names the zones that are left out.
  const int32_t filter = value_or(2, kAnyTributeZone);
  // Missing values leave the least and the zones as they were. Terms can only get stricter in
  // those two, but the release filter is replaced, not combined. A filter of -4 wraps around to
  // kAnyTributeZone minus 4.
  return {.min_tributes = std::max(min_tributes, value_or(0, 0)),
          .zone = zone & static_cast<uint32_t>(value_or(1, ZMASK_MAIN_MONSTER)),
          .release_filter = static_cast<uint32_t>(filter) + (filter < 0 ? kAnyTributeZone : 0)};
}

bool HasOrdinarySummonLeft(DuelField& field, uint8_t player) {
  return field.summon_count[player] < field.GetSummonCountLimit(player);
}

bool AwaitsSecondSummon(DuelCard* card) {
  return card->GetAffectingEffect(EFC_DUAL_SUMMONABLE) && !card->GetAffectingEffect(EFC_DUAL_ENABLED);
}

int TributesForLevel(uint32_t level) {
  if (level < kOneTributeLevel) return 0;
  return level < kTwoTributesLevel ? 1 : 2;
}

std::optional<TributeRequirement> TributeReductions::Read(DuelEffect* reduction) {
  // One whose call fails lowers nothing either.
  const auto asked = asked_.Ask(*reduction, [&] { return reduction->EvaluateListForCard(card_); });
  if (!asked || !*asked) return std::nullopt;
  const std::vector<int32_t>& values = **asked;
  // Only a positive second value is a key. Reductions without one all count, however many there
  // are.
  if (values.size() > 1 && values[1] > 0) {
    if (std::ranges::count(keys_, values[1]) != 0) return std::nullopt;
    keys_.push_back(values[1]);
  }
  const int32_t halves = values.empty() ? 0 : values[0];
  // The low 16 bits lower the least and the high 16 bits the most: 0x00020001 lowers them by 1 and
  // 2. The shift keeps the sign, so a negative value raises the most.
  return TributeRequirement{static_cast<uint16_t>(halves), halves >> 16};
}

SummonPlacement GetProcedurePlacement(const DuelEffect* procedure, uint8_t player, uint8_t positions) {
  // With this property the target ranges do not describe cards: a nonzero opponent range sends the
  // monster to the other player's field, and the own range holds the positions, replacing the
  // `positions` passed in.
  if (!procedure || !procedure->HasProperty(EFP_NOT_ON_CARDS)) return {player, positions};
  return {static_cast<uint8_t>(procedure->target_range_opponent != 0 ? 1 - player : player),
          static_cast<uint8_t>(procedure->target_range_own)};
}

bool LacksProperSummon(DuelCard* card) {
  return card->GetAffectingEffect(EFC_NEEDS_PROPER_SUMMON) && !card->TestStatus(CSTAT_SUMMONED_PROPERLY);
}

bool PassesSpecialSummonConditions(DuelCard* card, DuelEffect* effect, uint8_t player, uint32_t summon_type,
                                   uint8_t positions, uint8_t to_player) {
  // One whose value is silenced forbids nothing.
  return AskAllOf(
      card->duel, card->CollectEffects(EFC_SPSUMMON_CONDITION), WalkCalls::kValue,
      [&](DuelEffect& condition) { return condition.EvaluateBool(effect, player, summon_type, positions, to_player); });
}

}  // namespace vantor
