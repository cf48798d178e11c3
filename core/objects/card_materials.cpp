// A card as material for a summon, and as a fusion monster that asks for materials.
#include <algorithm>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/objects/card.h"

namespace vantor {
namespace {

// In the flags of a fusion check: the materials are for a special summon that is no fusion summon.
constexpr uint32_t kNotAFusionSummon = 0x200;

// Asks the effects with the summoned card and whatever else the kind of summon passes on; one
// value other than 0 is enough.
template <typename... Extra>
bool AnyAccepts(DuelInstance& duel, const EffectList& effects, DuelCard* summoned, const Extra&... extra) {
  return AskAnyOf(duel, effects, WalkCalls::kValue,
                  [&](DuelEffect& effect) { return effect.EvaluateIntForCard(summoned, extra...) != 0; });
}

// An effect without a value lets its card play the role for every monster.
bool PlaysRole(DuelCard* material, uint32_t code, DuelCard* summoned) {
  // The value is tested for 0 first, so an effect without one is accepted with nothing to
  // evaluate.
  return AskAnyOf(material->duel, material->CollectEffects(code), WalkCalls::kValue,
                  [&](DuelEffect& role) { return role.value == 0 || role.EvaluateIntForCard(summoned) != 0; });
}

DuelEffect* GetFusionRecipe(const DuelCard* monster) {
  const EffectsWithCode recipes(monster->single_effects, EFC_FUSION_MATERIAL);
  // If a monster has several recipes, only the first in its container is used.
  return recipes.empty() ? nullptr : *recipes.begin();
}

// A copy of the candidates without those that the fusion monster refuses.
DuelGroup* NarrowFusionCandidates(DuelCard* monster, const DuelGroup* candidates, uint32_t check_flags,
                                  bool not_material) {
  // No group stays no group and does not become an empty one, so the recipe can tell the two
  // apart.
  if (!candidates) return nullptr;
  // The cards are copied, which leaves the caller's group as it was.
  CardSet cards = candidates->cards;
  if (!not_material) {
    const EffectList limits = monster->CollectEffects(EFC_FUSION_MATERIAL_LIMIT);
    const uint32_t summon_type = check_flags & kNotAFusionSummon ? SUMT_SPECIAL : SUMT_FUSION;
    std::erase_if(cards, [&](DuelCard* card) {
      // A candidate stays only if every limit accepts it, so a single refusal is enough to drop
      // it.
      return !AskAllOf(monster->duel, limits, WalkCalls::kValue,
                       [&](DuelEffect& limit) { return limit.EvaluateBool(card, monster, summon_type); });
    });
  }
  return monster->duel.CreateGroupOfSet(std::move(cards));
}

}  // namespace

bool DuelCard::IsCanBeFusionMaterial(DuelCard* fusion_card, uint32_t summon_type) {
  // Tested before the exemption below, so a forbidden card is refused in that case too.
  if (TestStatus(CSTAT_FORBIDDEN)) return false;
  // CheckFusionMaterial sets this while it runs a recipe's condition for cards that are not used
  // as material; the bans below then do not count.
  if (field().fusion_not_material) return true;
  if (AnyAccepts(duel, CollectEffects(EFC_CANNOT_BE_FUSION_MATERIAL), fusion_card, summon_type)) return false;
  const EffectList sources = CollectEffects(EFC_EXTRA_FUSION_SOURCE);
  // A card without such an effect passes. One that has it must find at least one that accepts this
  // fusion monster.
  return sources.empty() || AnyAccepts(duel, sources, fusion_card);
}

bool DuelCard::IsCanBeSynchroMaterial(DuelCard* synchro_card, DuelCard* tuner) {
  // Xyz and link monsters are ruled out by their printed type, whereas being a monster is judged
  // by the type that counts for a synchro summon.
  if (HasPrintedType(CTYPE_XYZ | CTYPE_LINK) || !(GetSynchroType() & CTYPE_MONSTER) || TestStatus(CSTAT_FORBIDDEN)) {
    return false;
  }
  // The flag is tested first, which spares the search for an effect when no such exclusion has
  // been announced.
  if (tuner && (field().global_flags & GFLAG_SYNCHRO_EXCLUSION) &&
      GetAffectingEffectWithTarget(EFC_SYNCHRO_EXCLUDES_PARTNERS, tuner)) {
    return false;
  }
  if (AnyAccepts(duel, CollectEffects(EFC_CANNOT_BE_SYNCHRO_MATERIAL), synchro_card)) return false;
  // Without a particular synchro monster there is no player to compare with, so the checks of
  // place and loan are left out.
  if (!synchro_card) return true;
  const uint8_t player = synchro_card->current.controller;
  if (IsLocation(ZONE_MONSTER) && current.controller == player) return true;
  const EffectList loans = CollectEffects(EFC_EXTRA_SYNCHRO_MATERIAL);
  // A card outside the player's own monster zones passes if it has no loan effect at all. If it
  // has some, one and the same loan must have uses left and accept the synchro monster.
  return loans.empty() || AskAnyOf(duel, loans, WalkCalls::kValue, [&](DuelEffect& loan) {
           return loan.CheckCountLimit(player) && loan.EvaluateIntForCard(synchro_card) != 0;
         });
}

bool DuelCard::IsCanBeRitualMaterial(DuelCard* ritual_card) {
  if (!(GetType() & CTYPE_MONSTER)) return false;
  // Only a card in the graveyard needs an effect that allows it; from other places being a monster
  // will do.
  return !IsLocation(ZONE_GRAVE) || AnyAccepts(duel, CollectEffects(EFC_EXTRA_RITUAL_MATERIAL), ritual_card);
}

bool DuelCard::IsCanBeXyzMaterial(DuelCard* xyz_card) {
  // Tokens are refused here by their printed type; the link check below has no such test.
  return !HasPrintedType(CTYPE_TOKEN) && (GetXyzType() & CTYPE_MONSTER) && !TestStatus(CSTAT_FORBIDDEN) &&
         !AnyAccepts(duel, CollectEffects(EFC_CANNOT_BE_XYZ_MATERIAL), xyz_card);
}

bool DuelCard::IsCanBeLinkMaterial(DuelCard* link_card) {
  return (GetLinkType() & CTYPE_MONSTER) && !TestStatus(CSTAT_FORBIDDEN) &&
         !AnyAccepts(duel, CollectEffects(EFC_CANNOT_BE_LINK_MATERIAL), link_card);
}

bool DuelCard::CheckFusionSubstitute(DuelCard* fusion_card) {
  return PlaysRole(this, EFC_FUSION_SUBSTITUTE, fusion_card);
}

bool DuelCard::IsTuner(DuelCard* synchro_card) {
  return (GetSynchroType() & CTYPE_TUNER) || PlaysRole(this, EFC_COUNTS_AS_TUNER, synchro_card);
}

bool DuelCard::IsNotTuner(DuelCard* synchro_card) {
  // Not the opposite of IsTuner: a tuner with EFC_COUNTS_AS_NONTUNER passes both, so a recipe can
  // use it in either role.
  return !(GetSynchroType() & CTYPE_TUNER) || PlaysRole(this, EFC_COUNTS_AS_NONTUNER, synchro_card);
}

bool DuelCard::CheckFusionMaterial(DuelGroup* candidates, DuelCard* must_use, uint32_t check_flags, bool not_material) {
  DuelGroup* usable = NarrowFusionCandidates(this, candidates, check_flags, not_material);
  DuelEffect* recipe = GetFusionRecipe(this);
  // A monster without a recipe, or with one that has no condition, can't be made from any
  // materials.
  if (!recipe || recipe->condition == 0) return false;
  const ReasonScope scope(field(), recipe, recipe->GetHandlerPlayer());
  // Set only around the call below, because IsCanBeFusionMaterial reads it when the recipe's
  // condition asks about single cards.
  field().fusion_not_material = not_material;
  const bool possible = recipe->CallCondition(usable, must_use, check_flags);
  field().fusion_not_material = 0;
  return possible;
}

// Only queues the choice, so the materials are not known yet when this returns. The candidates are
// narrowed as in CheckFusionMaterial, so the player is offered the cards that the check counted
// on.
void DuelCard::SelectFusionMaterial(uint8_t player, DuelGroup* candidates, DuelCard* must_use, uint32_t check_flags,
                                    bool not_material) {
  DuelGroup* usable = NarrowFusionCandidates(this, candidates, check_flags, not_material);
  field().QueueChooseFusionMaterial(GetFusionRecipe(this), player, usable, must_use, static_cast<uint16_t>(check_flags),
                                    not_material);
}

}  // namespace vantor
