// Finding the effects that apply to a card. Nearly every rule query comes through here, so nothing allocates.
#include <algorithm>
#include <optional>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/flow/effect_walk_charges.h"
#include "core/objects/card.h"
#include "core/objects/duel.h"
#include "core/objects/effect.h"

namespace vantor {
namespace {

enum class Source { kOwn, kEquipCard, kTargetingCard, kOverlayMaterial, kField };

// An effect that may reach a card, and how.
struct Offer {
  DuelEffect* effect;
  Source source;
  DuelCard* giver;  // Null for the field.
};

// The walks below stop at, and return, the first effect for which `visit` answers true. `visit` may run scripts that
// add or remove effects, targets and materials.
template <typename Visit>
DuelEffect* VisitContainer(DuelCard* giver, const EffectsByCode& effects, uint32_t code, Source source, Visit& visit) {
  if (effects.empty()) return nullptr;
  for (DuelEffect* effect : EffectsWithCode(effects, code)) {
    // A material's area effects work through the field.
    if (source == Source::kOverlayMaterial && effect->HasType(EFT_AREA)) continue;
    if (giver->effect_index.contains(effect) && visit(Offer{effect, source, giver})) return effect;
  }
  return nullptr;
}

template <typename Visit>
DuelEffect* VisitGivers(const CardSet& givers, EffectsByCode DuelCard::*effects, uint32_t code, Source source,
                        Visit& visit) {
  if (givers.empty()) return nullptr;
  for (DuelCard* giver = *givers.begin(); giver; giver = CardAfter(givers, giver)) {
    if (DuelEffect* found = VisitContainer(giver, giver->*effects, code, source, visit)) return found;
  }
  return nullptr;
}

template <typename Visit>
DuelEffect* VisitCardSources(DuelCard* card, uint32_t code, Visit visit) {
  DuelEffect* found = VisitContainer(card, card->single_effects, code, Source::kOwn, visit);
  if (!found) found = VisitGivers(card->equipped_cards, &DuelCard::equip_effects, code, Source::kEquipCard, visit);
  if (!found) found = VisitGivers(card->targeted_by, &DuelCard::target_effects, code, Source::kTargetingCard, visit);
  for (size_t index = 0; !found && index < card->overlay_materials.size(); ++index) {
    DuelCard* material = card->overlay_materials[index];
    found = VisitContainer(material, material->material_effects, code, Source::kOverlayMaterial, visit);
  }
  return found;
}

template <typename Visit>
DuelEffect* VisitAllSources(DuelCard* card, uint32_t code, Visit visit) {
  if (DuelEffect* found = VisitCardSources(card, code, visit)) return found;
  for (DuelEffect* effect : card->field().effects_by_kind.Find(EffectKind::kPassive, code)) {
    if (visit(Offer{effect, Source::kField, nullptr})) return effect;
  }
  return nullptr;
}

// Effects from a distance choose their cards; the others reach whatever they are attached to.
bool IsAimedAt(const Offer& offer, DuelCard* card) {
  return (offer.source != Source::kTargetingCard && offer.source != Source::kField) || offer.effect->AffectsCard(card);
}

bool Applies(const Offer& offer, DuelCard* card) {
  DuelEffect* effect = offer.effect;
  if (offer.source == Source::kField && effect->HasProperty(EFP_TARGETS_PLAYERS)) return false;
  if (effect->field().SetsAsideSilenced(effect) || !effect->IsInForce() || !IsAimedAt(offer, card)) return false;
  // What has been put on the card for good is past its immunity.
  const bool lasting = offer.source == Source::kOwn && !effect->HasProperty(EFP_NEEDS_RANGE);
  return lasting || card->IsSubjectToEffect(effect);
}

// Meets an offer in a walk. An effect from the field that a silenced target aims at no card any more, and one whose
// value the walk's asker calls and that is silenced answers nothing: beyond the walk's share of its card's it leaves
// the walks (see DuelField::LeavesTheWalks). Answers whether it left.
bool Leaves(EffectWalkCharges& charges, const Offer& offer, WalkCalls calls = WalkCalls::kTarget) {
  if (offer.source == Source::kField) return offer.effect->field().LeavesTheWalks(charges, offer.effect, calls);
  charges.Visit(offer.effect);
  return false;
}

}  // namespace

// A script can register any number of effects of one code, so a script's question that walks them is charged for
// each, once it knows how many there were, and the calls for those beyond the asker's share of their card's, such as
// the targets of the field's, are their card's.
void DuelCard::CollectEffects(uint32_t code, EffectList& list, bool sort) {
  EffectWalkCharges charges(duel);
  VisitAllSources(this, code, [&](const Offer& offer) {
    if (Leaves(charges, offer, WalkCalls::kTargetAndValue)) return false;
    const auto account = charges.CallsFor(*offer.effect);
    if (Applies(offer, this)) list.Add(offer.effect);
    return false;
  });
  charges.ChargeTheQuestion();
  if (sort) list.Sort();
}

DuelEffect* DuelCard::AskEffects(uint32_t code, WalkCalls calls, void* context, bool (*ask)(void*, DuelEffect&)) {
  EffectList applying;
  EffectWalkCharges charges(duel);
  const WalkCalls walk_calls = calls == WalkCalls::kValue ? WalkCalls::kTargetAndValue : WalkCalls::kTarget;
  VisitAllSources(this, code, [&](const Offer& offer) {
    if (Leaves(charges, offer, walk_calls)) return false;
    const auto account = charges.CallsFor(*offer.effect);
    if (Applies(offer, this)) applying.Add(offer.effect);
    return false;
  });
  return AskOldestFirst(charges, applying, calls,
                        [&](DuelEffect& effect, const auto& counts) { return ask(context, effect) && counts(); });
}

EffectList DuelCard::CollectEffects(std::initializer_list<uint32_t> codes) {
  EffectList list;
  for (const uint32_t code : codes) CollectEffects(code, list, false);
  list.Sort();
  return list;
}

void DuelCard::CollectEffectsUnchecked(uint32_t code, EffectList& list, bool sort) {
  VisitCardSources(this, code, [&](const Offer& offer) {
    if (IsAimedAt(offer, offer.giver)) list.Add(offer.effect);
    return false;
  });
  if (sort) list.Sort();
}

DuelEffect* DuelCard::GetAffectingEffect(uint32_t code) {
  EffectWalkCharges charges(duel);
  DuelEffect* found = VisitAllSources(this, code, [&](const Offer& offer) {
    if (Leaves(charges, offer)) return false;
    const auto account = charges.CallsFor(*offer.effect);
    return Applies(offer, this);
  });
  charges.ChargeTheQuestion();
  return found;
}

DuelEffect* DuelCard::GetAffectingEffectWithTarget(uint32_t code, DuelCard* other) {
  EffectWalkCharges charges(duel);
  DuelEffect* found = VisitAllSources(this, code, [&](const Offer& offer) {
    if (Leaves(charges, offer)) return false;
    const auto account = charges.CallsFor(*offer.effect);
    return Applies(offer, this) && offer.effect->EvaluateIntForCard(other) != 0;
  });
  charges.ChargeTheQuestion();
  return found;
}

bool DuelCard::IsSubjectToEffect(DuelEffect* effect) {
  if (!effect) return true;
  // A monster whose summon may still be negated has not arrived: only what protects the summon reaches it.
  const bool protects_summon = effect->code == EFC_CANNOT_NEGATE_SUMMON || effect->code == EFC_CANNOT_NEGATE_SPSUMMON;
  if (TestStatus(CSTAT_SUMMONING) && !protects_summon) return false;
  return effect->HasProperty(EFP_PIERCES_IMMUNITY) || !effect->IsCardImmune(this);
}

// A script can give a card any number of immunities, and have the card refreshed over and over.
void DuelCard::RefreshImmunityCache() {
  immunity_effects.clear();
  EffectWalkCharges charges(duel);
  VisitAllSources(this, EFC_IMMUNE, [&](const Offer& offer) {
    if (field().LeavesTheWalks(charges, offer.effect)) return false;
    const auto account = charges.CallsFor(*offer.effect);
    if (IsAimedAt(offer, this)) immunity_effects.push_back(offer.effect);
    return false;
  });
  charges.Charge();
  std::stable_sort(immunity_effects.begin(), immunity_effects.end(), EffectIdLess());
}

// A lock on the card's control leaves out the effects older than it.
uint32_t DuelCard::OldestControlThatCounts() {
  const bool locked = field().control_lock_present && GetAffectingEffect(EFC_CONTROL_LOCK);
  return locked ? field().control_lock_id : 0;
}

DuelEffect* DuelCard::GetDecidingControlEffect() {
  const uint32_t oldest_that_counts = OldestControlThatCounts();
  const EffectList effects = CollectEffects(EFC_SET_CONTROL);
  return !effects.empty() && effects.back()->field_id >= oldest_that_counts ? effects.back() : nullptr;
}

// The newest decides. One whose value fails names no player, and is read as though it did not apply: what its failed
// call returns would hand the card to the first player.
ResolvedControl DuelCard::ResolveControler() {
  const uint32_t oldest_that_counts = OldestControlThatCounts();
  const EffectList effects = CollectEffects(EFC_SET_CONTROL);
  for (auto effect = effects.end(); effect != effects.begin() && (*(effect - 1))->field_id >= oldest_that_counts;) {
    DuelEffect* control = *--effect;
    if (const std::optional<int32_t> player = control->TryEvaluateInt(this)) {
      return {static_cast<uint8_t>(*player), control};
    }
  }
  return {owner, nullptr};
}

}  // namespace vantor
