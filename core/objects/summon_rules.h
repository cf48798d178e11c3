// The rules that the checks before a summon and the units that carry it out have in common.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"

namespace vantor {

// A monster that was summoned, set or repositioned this turn stays as it is.
inline constexpr uint32_t kPositionSettledThisTurn =
    CSTAT_SUMMON_TURN | CSTAT_FLIP_SUMMON_TURN | CSTAT_SPSUMMON_TURN | CSTAT_POSITION_CHANGED;

// What tells a normal summon from a monster set, which otherwise follow the same rules.
struct HandSummonRules {
  bool is_set;
  uint32_t prohibition_code;
  uint32_t cost_code;
  uint32_t procedure_code;
  uint32_t only_procedure_code;
  uint32_t extra_code;
  uint32_t reduction_code;
  uint8_t tribute_kind;  // The position that the tributes are wanted for.

  bool IsPermitted(uint32_t summon_type, uint8_t player, DuelCard* card, uint8_t to_player) const;
  TributeRequirement GetTributeRequirement(DuelCard* card) const;
  // The requirement of a summon without a procedure, given what the player may do and the least the caller demands.
  // Impossible when `max` is below `min`.
  TributeRequirement GetPlainTributes(DuelCard* card, uint8_t player, int min_tributes) const;
  // Each card's first few procedures that may be used, asked on one walk (see CardShares).
  PlainSummon CollectProcedures(DuelCard* card, uint8_t player, EffectList& list, bool ignore_count, int min_tributes,
                                uint32_t zone) const;
  // A procedure whose value is silenced may not be used.
  bool CheckProcedure(DuelCard* card, DuelEffect* procedure, uint8_t player, bool ignore_count, int min_tributes,
                      uint32_t zone) const;
  // The same, asked on the walk `asked`: all its calls are on the procedure's account.
  bool CheckProcedure(AskedValues& asked, DuelCard* card, DuelEffect* procedure, uint8_t player, bool ignore_count,
                      int min_tributes, uint32_t zone) const;
  // Whether the player has a summon of the turn left for the card, an additional one included.
  bool HasCountLeft(DuelCard* card, uint8_t player) const;
  // The oldest additional summon or set that applies to the card and whose value names terms: not one whose value is
  // silenced or whose call fails by an error, since what a failed call returns grants nothing, even where its terms are
  // not asked. Only each card's first few are asked, as for a summon from the hand.
  DuelEffect* GrantingExtra(DuelCard* card) const;
  // The same, while the player has not used one this turn.
  DuelEffect* UsableExtra(DuelCard* card, uint8_t player) const;
};

inline constexpr HandSummonRules kNormalSummonRules{.is_set = false,
                                                    .prohibition_code = EFC_CANNOT_SUMMON,
                                                    .cost_code = EFC_SUMMON_COST,
                                                    .procedure_code = EFC_SUMMON_PROC,
                                                    .only_procedure_code = EFC_ONLY_SUMMON_PROC,
                                                    .extra_code = EFC_EXTRA_SUMMON,
                                                    .reduction_code = EFC_DECREASE_TRIBUTE,
                                                    .tribute_kind = FACE_UP_ATTACK};
inline constexpr HandSummonRules kMonsterSetRules{.is_set = true,
                                                  .prohibition_code = EFC_CANNOT_MSET,
                                                  .cost_code = EFC_MSET_COST,
                                                  .procedure_code = EFC_SET_PROC,
                                                  .only_procedure_code = EFC_ONLY_SET_PROC,
                                                  .extra_code = EFC_EXTRA_SET,
                                                  .reduction_code = EFC_DECREASE_TRIBUTE_SET,
                                                  .tribute_kind = FACE_DOWN_DEFENSE};

// The terms on which a monster is normal summoned or set.
struct SummonTerms {
  // These terms, tightened by an effect that grants an additional summon or set, asked on the walk `asked`: nothing
  // when its value is silenced or its call fails by an error, since what a failed call returns names no terms of its
  // card's, and would grant the summon on the ordinary ones.
  std::optional<SummonTerms> WithExtraSummon(AskedValues& asked, DuelEffect* extra, DuelCard* card) const;
  // Whether `test` holds on the terms of the additional summon, with the calls of both on its account; nothing when it
  // names no terms.
  template <typename Test>
  std::optional<bool> TestExtraSummon(AskedValues& asked, DuelEffect* extra, DuelCard* card, const Test& test) const {
    const auto tested = asked.Ask(*extra, [&]() -> std::optional<bool> {
      const auto values = extra->EvaluateListForCard(card);
      if (!values) return std::nullopt;
      return test(TightenedBy(*values));
    });
    return tested.value_or(std::nullopt);
  }
  // These terms, tightened by the values of an additional summon.
  SummonTerms TightenedBy(const std::vector<int32_t>& values) const;

  int min_tributes = 0;
  uint32_t zone = ZMASK_MAIN_MONSTER;
  uint32_t release_filter = kAnyTributeZone;
};

// Whether the player's ordinary normal summons of the turn are not used up.
bool HasOrdinarySummonLeft(DuelField& field, uint8_t player);
// Whether the monster is one that is summoned a second time, and has not been yet.
bool AwaitsSecondSummon(DuelCard* card);
int TributesForLevel(uint32_t level);

// Reads the effects that lower a card's tributes, as one walk. Of those that name the same key, only the first counts.
class TributeReductions {
 public:
  explicit TributeReductions(DuelCard* card) : card_(card), asked_(card->duel) {}

  // By how much the effect lowers the least and the most tributes; nothing when its key has been seen, or its value is
  // silenced, which lowers nothing and claims no key.
  std::optional<TributeRequirement> Read(DuelEffect* reduction);
  // Once the reductions are read.
  void Charge() const { asked_.Charge(); }

 private:
  DuelCard* card_;
  AskedValues asked_;
  std::vector<int32_t> keys_;
};

// On whose field, and in which positions, a procedure puts its monster.
struct SummonPlacement {
  uint8_t player = 0;
  uint8_t positions = 0;
};
// `procedure` may be null. One that names no placement leaves the monster with `player`, in `positions`.
SummonPlacement GetProcedurePlacement(const DuelEffect* procedure, uint8_t player, uint8_t positions = FACE_UP);

// Whether the card must first be summoned by its own procedure, and has not been.
bool LacksProperSummon(DuelCard* card);
// Where such a card cannot be special summoned from.
constexpr uint32_t ReviveLimitedLocations(bool ignore_condition) {
  return ZONE_SPELL | ZONE_GRAVE | ZONE_REMOVED | (ignore_condition ? 0 : ZONE_DECK | ZONE_HAND);
}
// Asks the card's own conditions for being special summoned. `effect` may be null.
bool PassesSpecialSummonConditions(DuelCard* card, DuelEffect* effect, uint8_t player, uint32_t summon_type,
                                   uint8_t positions, uint8_t to_player);

enum class MaterialKinds { kFirst, kAll };

// Calls `use` with the values that a procedure's functions receive for the synchro, xyz or link part that is filled.
// Returns whether there was one.
template <typename Use>
bool VisitMaterialArgs(const ProcedureMaterialArgs& args, MaterialKinds kinds, const Use& use) {
  bool found = false;
  const auto offer = [&](int32_t min, int32_t max, const auto*... objects) {
    if ((!objects && ...) || (found && kinds == MaterialKinds::kFirst)) return;
    found = true;
    if (min != 0) {
      use(objects..., min, max);
    } else {
      use(objects...);
    }
  };
  offer(args.synchro_min, args.synchro_max, args.synchro_card, args.synchro_group);
  offer(args.xyz_min, args.xyz_max, args.xyz_group);
  offer(args.link_min, args.link_max, args.link_group, args.link_card);
  return found;
}

}  // namespace vantor
