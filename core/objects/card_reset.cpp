// A card's effects coming into force and going out of it, and what the card forgets when something happens to it.
#include <map>
#include <ranges>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/flow/effect_walk_charges.h"
#include "core/objects/card.h"
#include "core/objects/effect.h"

namespace vantor {
namespace {

// Which events end what.
constexpr uint32_t kEndsChainRelations = RSTF_TO_PILE | RSTF_TEMP_REMOVED | RSTF_OVERLAY | RSTF_FIELD_MOVE;
// Being turned face-down ends counters but is not named among the ends of attack records below,
// while leaving the field is named there and not here.
constexpr uint32_t kEndsCounters = kEndsChainRelations | RSTF_TO_FIELD | RSTF_TURN_SET;
constexpr uint32_t kEndsAttackRecords = kEndsChainRelations | RSTF_TO_FIELD | RSTF_LEAVE_FIELD;
constexpr uint32_t kEndsUsesAndBattles = kEndsAttackRecords | RSTF_TURN_SET;
constexpr uint32_t kEndsChosenZones = RSTF_STANDARD | RSTF_CONTROL;

// A unique_code of 0 means no such rule. Registering and unregistering both ask this, so the
// card's location must still be the old one when its effects are taken off.
bool CarriesUniqueRuleHere(const DuelCard& card) {
  return card.unique_code != 0 && (card.unique_location & card.current.location) != 0;
}

// Effects that come into force are the newest.
void RenewEffectIds(DuelCard& card) {
  const auto renew = [&](const EffectsByCode& effects, auto applies) {
    for (DuelEffect* effect : card.EffectsOf(effects)) {
      if (applies(effect)) effect->field_id = card.field().NewFieldId();
    }
  };
  const auto in_range = [&](const DuelEffect* effect) { return effect->CoversCardLocation(&card); };
  // A single effect that does not need a range keeps its old id, and with it its place in the age
  // order.
  renew(card.single_effects,
        [&](const DuelEffect* effect) { return effect->HasProperty(EFP_NEEDS_RANGE) && in_range(effect); });
  renew(card.field_effects, in_range);
  renew(card.equip_effects, [&](const DuelEffect*) { return card.IsLocation(ZONE_SPELL); });
  renew(card.target_effects, in_range);
}

void ForgetAttacks(DuelCard& card) {
  card.indestructible_counts.clear();
  card.attack_targets_tally.clear();
  card.attacked_tally.clear();
  card.attack_announce_count = 0;
  card.attacks_declared = 0;
  card.attacked_count = 0;
  card.attack_all_usable = true;
}

void ForgetUsesAndBattles(DuelCard& card) {
  card.battled_tally.clear();
  // The index is keyed by effect, so this reaches the card's effects of every kind.
  for (DuelEffect* effect : std::views::keys(card.effect_index)) effect->RestoreCountLimit();
  for (DuelEffect* effect : EffectsWithCode(card.field_effects, EFC_DISABLE_ZONES)) {
    // A stored number is wiped, but a value that a script function computes must stay, or the
    // function would be lost.
    if (!effect->IsValueFunction()) effect->value = 0;
  }
}

// These effects keep the number of zones to disable in the low half of their value, and the choice in the high half.
void ForgetChosenZones(DuelCard& card) {
  for (const uint32_t code : {EFC_DISABLE_MONSTER_ZONES, EFC_DISABLE_SPELL_ZONES}) {
    for (DuelEffect* effect : EffectsWithCode(card.field_effects, code)) {
      // The cast keeps the low 16 bits: 0x00030002 becomes 0x0002, which leaves the number of
      // zones and clears the choice.
      if (!effect->IsValueFunction()) effect->value = static_cast<uint16_t>(effect->value);
    }
  }
}

void DropRemovableCounters(DuelCard& card) {
  for (auto entry = card.counters.begin(); entry != card.counters.end();) {
    auto& [type, counts] = *entry;
    // Noted before the exchange below sets the count to 0, as the decision to erase needs the old
    // state.
    const bool had_removable = counts.removable != 0;
    if (had_removable) card.WriteCounterMessage(DMSG_COUNTER_REMOVED, type, std::exchange(counts.removable, 0));
    // With 2 removable and 1 kept, the message reports 2 and the entry stays with 1; with none
    // kept, it goes. Erasing returns the next entry, so the loop header must not advance by
    // itself.
    entry = had_removable && counts.kept == 0 ? card.counters.erase(entry) : std::next(entry);
  }
}

// A monster that is turned face-down slips from the effect that took it, and stays with its present controller.
void FixControl(DuelCard& card) {
  const DuelEffect* deciding = card.GetDecidingControlEffect();
  // An unconditional effect of the card itself already settles control, so no further one is
  // added.
  if (!deciding || (deciding->HasType(EFT_OWN_CARD) && deciding->condition == 0)) return;
  DuelEffect* effect = card.duel.CreateOwnCardEffect(&card, EFC_SET_CONTROL, EFP_UNDISABLEABLE,
                                                     RSTF_KIND_EVENT | RSTF_TO_PILE | RSTF_LEAVE_FIELD);
  // Names the controller of this moment, so control stays put when the earlier effect ends.
  effect->value = card.current.controller;
  card.RegisterEffect(effect);
}

void ResetRecords(DuelCard& card, uint32_t flags) {
  const auto happened = [flags](uint32_t events) { return (flags & events) != 0; };
  card.EndRelations(flags & RSTF_EVENT_MASK);
  if (happened(kEndsChainRelations)) card.ClearEffectRelation();
  if (happened(kEndsAttackRecords)) ForgetAttacks(card);
  if (happened(kEndsUsesAndBattles)) ForgetUsesAndBattles(card);
  // Clears without a message. When the same event also disables the card, DropRemovableCounters
  // finds nothing left to report.
  if (happened(kEndsCounters)) card.counters.clear();
  if (happened(kEndsChosenZones)) ForgetChosenZones(card);
  if (happened(RSTF_TO_FIELD)) card.previous_equip_target = nullptr;
  if (happened(RSTF_DISABLE)) DropRemovableCounters(card);
  if (happened(RSTF_TURN_SET)) FixControl(card);
}

// The first matching type decides which cards are marked: those an area effect reaches, the
// equipped card, the targets, or the holder of this material. An equip card without a target marks
// nothing.
void MarkAffectedCards(DuelCard& card, DuelEffect* effect) {
  DuelField& field = card.field();
  if (effect->HasType(EFT_AREA)) {
    field.MarkEffectTargetsForRefresh(effect);
  } else if (effect->HasType(EFT_EQUIPPED)) {
    if (card.equip_target) field.MarkCardForRefresh(card.equip_target);
  } else if (effect->HasType(EFT_TARGETED)) {
    for (DuelCard* target : card.targets) field.MarkCardForRefresh(target);
  } else if (effect->HasType(EFT_AS_MATERIAL) && card.overlay_holder) {
    field.MarkCardForRefresh(card.overlay_holder);
  }
}

}  // namespace

void DuelCard::RegisterFieldEffects() {
  if (current.controller == PLAYER_NONE) return;
  // Walks a snapshot, and the test against the index skips effects that have left the card in the
  // meantime.
  for (const auto& [code, effect] : Snapshot(field_effects)) {
    const bool works_here = effect->CoversCardLocation(this) || effect->IsHandTrigger();
    if (works_here && effect_index.contains(effect)) field().AddEffect(effect);
  }
  if (CarriesUniqueRuleHere(*this)) field().AddUniqueCard(this);
  summon_limit_tally = {};
}

void DuelCard::UnregisterFieldEffects() {
  if (current.controller == PLAYER_NONE) return;
  // All of them, since a script may have changed a range; the field ignores those it does not hold.
  for (const auto& [code, effect] : Snapshot(field_effects)) field().RemoveEffect(effect);
  if (CarriesUniqueRuleHere(*this)) field().RemoveUniqueCard(this);
}

void DuelCard::SetEffectsInForce(bool on) {
  // Nothing happens when the state is already as asked, so effects do not become newest again
  // through a repeated call.
  if (current.location == 0 || TestStatus(CSTAT_EFFECTS_IN_FORCE) == on) return;
  // Comes first because the steps below decide by the disabled and forbidden flags that it sets.
  RefreshDisableStatus();
  SetStatus(CSTAT_EFFECTS_IN_FORCE, on);
  if (on) {
    RenewEffectIds(*this);
    // A card that comes into force already disabled goes through the disable event at once, which
    // drops its removable counters and the effects that end with it.
    if (TestStatus(CSTAT_DISABLED)) ApplyReset(RSTF_DISABLE, RSTF_KIND_EVENT);
  }
  // Runs for both directions, so cards are marked when a disabling effect starts and when it
  // stops. A disabled or forbidden card marks none.
  if (!TestStatus(CSTAT_DISABLED | CSTAT_FORBIDDEN)) AdjustAffectedCards();
}

void DuelCard::RefreshDisableStatus() {
  RefreshImmunityCache();
  SetStatus(CSTAT_FORBIDDEN, GetAffectingEffect(EFC_FORBIDDEN) != nullptr);
  // Protection from being disabled outweighs a disabling effect, but has no say over the forbidden
  // flag above.
  SetStatus(CSTAT_DISABLED, !GetAffectingEffect(EFC_CANNOT_BE_DISABLED) && GetAffectingEffect(EFC_DISABLE));
}

void DuelCard::AdjustAffectedCards() {
  for (DuelEffect* effect : GetRegisteredEffects()) {
    if (effect->HasDisablingCode() && effect_index.contains(effect)) MarkAffectedCards(*this, effect);
  }
}

// A script may load a card with any number of effects, and a script of another card reset them.
void DuelCard::ApplyReset(uint32_t value, uint32_t kind) {
  // Other kinds of reset end effects only and leave the card's records alone.
  if (kind == RSTF_KIND_EVENT) ResetRecords(*this, value);
  EffectWalkCharges charges(duel);
  for (DuelEffect* effect : GetRegisteredEffects()) {
    // Unregistering one effect may take others with it, so each is looked up in the index before
    // it is touched.
    if (effect_index.contains(effect) && charges.Visit(effect)->MatchesReset(value, kind)) UnregisterEffect(effect);
  }
  charges.ChargeTheQuestion();
}

}  // namespace vantor
