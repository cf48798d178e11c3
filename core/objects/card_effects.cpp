// Putting effects on a card and taking them off, also by running another card's script on it.
#include <algorithm>
#include <ranges>
#include <utility>
#include <vector>

#include "core/constants/effect_codes.h"
#include "core/constants/event_codes.h"
#include "core/constants/messages.h"
#include "core/constants/turn.h"
#include "core/field/effect_watch.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/effect.h"

namespace vantor {
namespace {

// Files effects on a card and takes them off, keeping two records in step: one container per kind
// of effect, and effect_index, which knows the container and place of each effect. RegisterEffect
// filters, completes, files and stamps an effect before telling the field about it;
// UnregisterEffect works back from the index entry. An effect set aside leaves its container but
// stays in the index, so EffectsOf can merge it in again. CopyEffect and ReplaceEffect run the
// script of another code on this card, while status bits and the copy fields of the field tell
// Stamp how to mark what the script registers.
constexpr char kInitialEffect[] = "initial_effect";

// Null for an effect of no kind that a card can carry.
EffectsByCode* ContainerFor(DuelCard& card, const DuelEffect* effect) {
  // The first match decides, so an effect with both EFT_OWN_CARD and EFT_AREA is filed in
  // single_effects and nowhere else.
  if (effect->HasType(EFT_OWN_CARD)) return &card.single_effects;
  if (effect->HasType(EFT_EQUIPPED)) return &card.equip_effects;
  if (effect->HasType(EFT_TARGETED)) return &card.target_effects;
  if (effect->HasType(EFT_AS_MATERIAL)) return &card.material_effects;
  return effect->HasType(EFT_AREA) ? &card.field_effects : nullptr;
}

// Marks the cards that the effects of a container reach, since one of them may have become disabled or enabled.
void MarkReachedCards(DuelCard& card, const EffectsByCode* container) {
  DuelField& field = card.field();
  if (card.current.controller == PLAYER_NONE) return;
  // The container is recognised by its address. Both own-card and area effects end in the last
  // branch, which marks the card itself.
  if (container == &card.equip_effects) {
    if (card.equip_target) field.MarkCardForRefresh(card.equip_target);
  } else if (container == &card.target_effects) {
    for (DuelCard* target : card.targets) field.MarkCardForRefresh(target);
  } else if (container == &card.material_effects) {
    if (card.overlay_holder) field.MarkCardForRefresh(card.overlay_holder);
  } else {
    field.MarkCardForRefresh(&card);
  }
}

bool Refuses(const DuelCard& card, DuelEffect* effect) {
  // An effect already in the index is refused, so registering it twice leaves one entry, with the
  // first place and field id.
  if (effect->IsDeleted() || card.effect_index.contains(effect)) return true;
  // A lasting effect that the card puts on itself and that ends on disabling has no place on a
  // card that is disabled already.
  const bool ends_when_disabled =
      effect->IsLastingOnCard() && effect->owner == &card && (effect->reset_flags & RSTF_DISABLE) != 0;
  if (ends_when_disabled && card.TestStatus(CSTAT_DISABLED)) return true;
  return effect->HasType(EFT_CARD_ACTIVATION | EFT_TRIGGER_MASK | EFT_QUICK_MASK) && IsListedEventCode(effect->code);
}

void AddImpliedProperties(DuelEffect* effect) {
  // Without a limit, such a trigger would be offered again for as long as the phase lasts.
  const bool answers_phase = effect->GetCodeClass() == CodeClass::kPhase &&
                             (effect->code & (STEP_DRAW | STEP_STANDBY | STEP_END)) != 0 &&
                             effect->HasType(EFT_TRIGGER_MASK);
  // A limit that the script has set itself is kept; an effect without one gets a single use.
  if (answers_phase && !effect->HasProperty(EFP_COUNT_LIMITED)) {
    effect->property |= EFP_COUNT_LIMITED;
    effect->count_left = effect->count_max = 1;
  }
  if (effect->code == EFC_CANNOT_TRIGGER) effect->property |= EFP_PIERCES_IMMUNITY;
}

// Whether a lasting effect of the code `newer` makes one of the code `older` pointless.
bool Supersedes(uint32_t newer, uint32_t older) {
  switch (newer) {
    case EFC_SET_ATTACK:
    case EFC_SET_BASE_ATTACK:
    case EFC_SET_DEFENSE:
    case EFC_SET_BASE_DEFENSE: return older == newer;
    // The final value wipes out earlier changes and settings of the same stat but leaves
    // EFC_SET_BASE_ATTACK alone, which works on another value.
    case EFC_SET_FINAL_ATTACK: return older == newer || older == EFC_UPDATE_ATTACK || older == EFC_SET_ATTACK;
    case EFC_SET_FINAL_DEFENSE: return older == newer || older == EFC_UPDATE_DEFENSE || older == EFC_SET_DEFENSE;
    // Here it is the other way round: settings of the base and of the current attack go, while
    // EFC_UPDATE_ATTACK stays on the card.
    case EFC_SET_FINAL_BASE_ATTACK:
      return older == newer || older == EFC_SET_ATTACK || older == EFC_SET_FINAL_ATTACK || older == EFC_SET_BASE_ATTACK;
    case EFC_SET_FINAL_BASE_DEFENSE:
      return older == newer || older == EFC_SET_DEFENSE || older == EFC_SET_FINAL_DEFENSE ||
             older == EFC_SET_BASE_DEFENSE;
    default: return false;
  }
}

// Every code that supersedes some supersedes itself. The others, such as a flag's, need no walk through the card's
// effects, of which a script can register any number.
void RemoveSuperseded(DuelCard& card, uint32_t new_code) {
  if (!Supersedes(new_code, new_code)) return;
  // The walk below visits every own-card effect, so its cost is charged by their number before it
  // starts.
  card.duel.ChargeScriptWork(static_cast<int64_t>(card.single_effects.size()));
  // Gathered first and removed afterwards, because UnregisterEffect erases from the very container
  // that the loop walks through.
  EffectVector superseded;
  for (const auto& [place, effect] : card.single_effects) {
    if (effect->IsLastingOnCard() && Supersedes(new_code, place.code)) superseded.push_back(effect);
  }
  // One removal can run a script that takes off another effect in this list; UnregisterEffect then
  // finds no index entry and does nothing.
  for (DuelEffect* effect : superseded) card.UnregisterEffect(effect);
}

// Gives a newly filed effect its handler and id, and the marks that later tell where it came from.
// It reads the status bits of the card, so it has to run while the SetupScope of the script is
// still open.
void Stamp(DuelCard& card, DuelEffect* effect) {
  DuelField& field = card.field();
  effect->handler = &card;
  effect->field_id = field.NewFieldId();
  effect->card_type = card.profile.type;
  // UnregisterEffect and ReplaceEffect recognise the effects of the card's setup script by this
  // property.
  if (card.TestStatus(CSTAT_INITIALIZING)) effect->property |= EFP_BUILT_IN;
  if (card.TestStatus(CSTAT_COPYING_EFFECTS)) {
    effect->copy_id = field.next_copy_id;
    effect->reset_flags |= field.copy_reset_flags;
    // The reset terms of the copy take the place of the count that the script gave, whereas the
    // flags are added to the script's own.
    effect->reset_count = field.copy_reset_count;
    effect->copy_reset_flags = field.copy_reset_flags;
    effect->copy_reset_count = std::max<uint16_t>(field.copy_reset_count, 1);
  }
  const DuelEffect* creator = field.reason_effect;
  // An effect made by a copied effect belongs to the same copy and must not outlast it, so the
  // smaller count wins: 3 of its own and 2 of the creator give 2.
  if (effect->HasProperty(EFP_FOLLOWS_COPY) && creator && creator->copy_id != 0) {
    effect->copy_id = creator->copy_id;
    effect->reset_flags |= creator->reset_flags;
    effect->reset_count = std::min(effect->reset_count, creator->reset_count);
    effect->copy_reset_flags |= creator->copy_reset_flags;
    effect->copy_reset_count = std::max<uint16_t>(effect->reset_count, 1);
  }
}

void AnnounceLevelGain(DuelCard& card, DuelEffect* effect) {
  const int32_t gain = effect->EvaluateIntForCard(&card);
  // A level that falls or stays the same raises no event.
  if (gain <= 0) return;
  card.field().RaiseSingleEvent(&card, EVC_LEVEL_RAISED, effect, 0, 0, 0, static_cast<uint32_t>(gain));
  card.field().ProcessSingleEvents();
}

void DropCountersOfPermit(DuelCard& card, const DuelEffect* effect) {
  if (!effect->HasType(EFT_OWN_CARD) || (effect->code & EVC_COUNTER_CODE_MASK) != EFC_COUNTER_PERMIT_BASE) return;
  // The low 16 bits of the permit's code are the key of the counter it allows.
  const auto entry = card.counters.find(static_cast<uint16_t>(effect->code));
  if (entry == card.counters.end()) return;
  // Written before the erase, since the message needs the kind and the total that the entry holds.
  card.WriteCounterMessage(DMSG_COUNTER_REMOVED, entry->first, entry->second.Total());
  card.counters.erase(entry);
}

void DropUniqueRule(DuelCard& card) {
  card.field().RemoveUniqueCard(&card);
  card.unique_own = card.unique_opponent = false;
  card.unique_code = 0;
}

// The state in which a script sets a card up: the status bits that tell RegisterEffect so, and the card as the one
// pending parameter. Whatever was pending before waits for its own call.
class SetupScope {
 public:
  // Only bits that the card lacks are added and later taken off. If CSTAT_INITIALIZING is set
  // already and a nested scope asks for it together with CSTAT_COPYING_EFFECTS, the inner one ends
  // by clearing CSTAT_COPYING_EFFECTS alone.
  SetupScope(DuelCard& card, uint32_t status)
      : card_(card),
        added_status_(status & ~card.status),
        waiting_params_(std::exchange(card.duel.script_host.pending_params, {})) {
    card_.SetStatus(added_status_, true);
    card_.duel.script_host.AddParams(&card_);
  }
  // A second owner would put the status and the waiting parameters back twice.
  SetupScope(const SetupScope&) = delete;
  SetupScope& operator=(const SetupScope&) = delete;
  ~SetupScope() {
    card_.SetStatus(added_status_, false);
    card_.duel.script_host.pending_params = std::move(waiting_params_);
  }

 private:
  DuelCard& card_;
  uint32_t added_status_;
  std::vector<ScriptParam> waiting_params_;
};

// Judged by the loaded profile of the code, so no card with that code has to be in the duel.
bool HasEffectsToCopy(uint32_t code) { return (CallCardProfileLoader(code).type & CTYPE_NORMAL) == 0; }

void RunCopiedScript(DuelCard& card, uint32_t code, uint32_t status, uint32_t reset_flags, uint16_t reset_count) {
  DuelField& field = card.field();
  // The outer values are kept because a copied script may itself start a copy; they return once
  // the script is done.
  const uint32_t outer_flags = std::exchange(field.copy_reset_flags, reset_flags);
  const uint8_t outer_count = std::exchange(field.copy_reset_count, static_cast<uint8_t>(reset_count));
  const SetupScope setup(card, status);
  const DuelInstance::CopyKeeper keeper(card.duel);
  card.duel.script_host.CallCodeFunction(code, kInitialEffect, 1, 0);
  // Raised only after the script, so that the effects stamped during the run carry the old number
  // and the next copy gets a new one.
  ++field.next_copy_id;
  field.copy_reset_flags = outer_flags;
  field.copy_reset_count = outer_count;
}

// Returns the copy id.
int32_t FinishCopy(DuelCard& card, uint32_t reset_flags, uint16_t reset_count) {
  DuelField& field = card.field();
  // Swapped for an empty set before the walk, so effects that are refused later start a new list.
  for (DuelEffect* refused : std::exchange(card.duel.copy_discard_effects, {})) {
    if (!refused->handler) card.duel.DeleteEffect(refused);  // Unless the script found it another home.
  }
  // A monster without effects of its own is an effect monster for as long as the copy lasts.
  if (card.HasPrintedType(CTYPE_MONSTER) && !card.HasPrintedType(CTYPE_EFFECT)) {
    // The added type belongs to the card whose effect is doing the copying, or to this card when
    // no effect is at work.
    DuelCard* copier = field.reason_effect ? field.reason_effect->GetHandler() : nullptr;
    DuelEffect* effect =
        card.duel.CreateOwnCardEffect(copier ? copier : &card, EFC_ADD_TYPE, EFP_UNDISABLEABLE, reset_flags);
    effect->value = CTYPE_EFFECT;
    // The setup scope of the script has ended, so Stamp no longer fills in the terms of this copy
    // and they are given by hand.
    effect->reset_count = reset_count;
    card.RegisterEffect(effect);
  }
  // The run raised the number once after its script, so the id on its effects is one less.
  return static_cast<int16_t>(field.next_copy_id - 1);
}

}  // namespace

// Returns the field id that Stamp gives out, or 0 when the effect is not taken. Order matters from
// start to end: refusals come before anything is changed, and the field hears of the effect only
// once it is filed and stamped.
uint32_t DuelCard::RegisterEffect(DuelEffect* effect) {
  if (TestStatus(CSTAT_COPYING_EFFECTS) && effect->HasProperty(EFP_NEVER_COPIED)) {
    // Parked instead of dropped, because the script may still hold it; FinishCopy decides what
    // becomes of it.
    duel.copy_discard_effects.insert(effect);
    return 0;
  }
  EffectsByCode* container = ContainerFor(*this, effect);
  if (!container || Refuses(*this, effect)) return 0;
  AddImpliedProperties(effect);
  // Done before filing, since a code such as EFC_SET_ATTACK supersedes itself and the new effect
  // would be removed along with the old ones.
  if (effect->IsLastingOnCard()) RemoveSuperseded(*this, effect->code);
  if (effect_index.contains(effect)) return 0;  // The removals ran a script that got there first.

  // The running number keeps the places of effects with equal codes apart and records the order in
  // which they were filed.
  effect_index[effect] = {container, container->emplace(EffectPlace{effect->code, ++effects_filed}, effect).first};
  Stamp(*this, effect);
  const bool placed = current.controller != PLAYER_NONE;
  // An area effect that does not cover the card's present location is filed on the card only, and
  // is not handed to the field here.
  if (effect->HasType(EFT_AREA) && (effect->CoversCardLocation(this) || (placed && effect->IsHandTrigger()))) {
    field().AddEffect(effect);
  }
  if (effect->HasDisablingCode()) MarkReachedCards(*this, container);
  // Comes after Stamp, which can bring in both the phase flag and a count of 0.
  if ((effect->reset_flags & RSTF_AT_PHASE) != 0 && effect->reset_count == 0) effect->reset_count = 1;
  if (TestStatus(CSTAT_COPYING_EFFECTS | CSTAT_INITIALIZING)) duel.NoteEffectOnItsCard(effect);
  WatchEffect(field(), effect);
  if (effect->HasProperty(EFP_SHOW_HINT)) WriteHint(CARD_HINT_DESCRIPTION_ADDED, effect->description);
  if (effect->code == EFC_UPDATE_LEVEL && effect->IsLastingOnCard()) AnnounceLevelGain(*this, effect);
  return effect->field_id;
}

void DuelCard::UnregisterEffect(DuelEffect* effect) {
  // Out of the index first, so that the scripts that run below cannot remove it a second time.
  const auto indexed = effect_index.extract(effect);
  // Covers an effect that was never on this card as well as one that a script has just taken off.
  if (!indexed) return;
  EffectsByCode* container = indexed.mapped().container;
  // An effect that is set aside has left its container already, and its stored position is no
  // longer valid.
  if (!indexed.mapped().aside) container->erase(indexed.mapped().position);

  if (container == &field_effects) {
    // An area effect reaches cards beyond its own, so its targets are marked, and that happens
    // before the field lets go of the effect.
    if (effect->IsInForce() && effect->HasDisablingCode()) field().MarkEffectTargetsForRefresh(effect);
  } else if (effect->HasDisablingCode() && !TestStatus(CSTAT_DISABLED | CSTAT_FORBIDDEN)) {
    MarkReachedCards(*this, container);
  }
  field().RemoveEffect(effect);
  // The card gets its own effects back when the first of those that replaced them goes.
  if (effect->HasProperty(EFP_BUILT_IN) && effect->copy_id != 0 && TestStatus(CSTAT_EFFECTS_REPLACED)) {
    // Cleared before the script runs and before the other replacements go, so that the card's own
    // effects come back once and not once per replacement.
    SetStatus(CSTAT_EFFECTS_REPLACED, false);
    RunInitialEffect();
  }
  RetireEffect(field(), effect);
  DropCountersOfPermit(*this, effect);
  if (effect->HasProperty(EFP_SHOW_HINT)) WriteHint(CARD_HINT_DESCRIPTION_REMOVED, effect->description);
  if (effect->code == EFC_UNIQUE_CHECK) DropUniqueRule(*this);
}

void DuelCard::SetEffectAside(DuelEffect* effect) {
  const auto entry = effect_index.find(effect);
  // Only effects with an action can be set aside, and area effects never are. An effect that is
  // aside already is left alone, as its position must not be erased twice.
  if (entry == effect_index.end() || entry->second.aside || !effect->HasType(EFT_HAS_ACTION) ||
      entry->second.container == &field_effects) {
    return;
  }
  EffectEntry& filed = entry->second;
  // Copied out before the erase destroys the key; RestoreEffect needs it to find the old rank.
  filed.place = filed.position->first;
  filed.container->erase(filed.position);
  filed.aside = true;
}

void DuelCard::RestoreEffect(DuelEffect* effect) {
  const auto entry = effect_index.find(effect);
  if (entry == effect_index.end() || !entry->second.aside) return;
  EffectEntry& filed = entry->second;
  // Filed under its old place and not a new number, so it returns between its former neighbours.
  // The stored position has to be renewed too.
  filed.position = filed.container->emplace(filed.place, effect).first;
  filed.aside = false;
}

// Lists a container as if nothing were set aside. The result is a copy, so callers may add or
// remove effects while they walk it.
EffectVector DuelCard::EffectsOf(const EffectsByCode& container) const {
  // An indexed effect is either in one of these five containers or aside. With 5 in the index and
  // 4 listed, one must be aside.
  const size_t listed = single_effects.size() + field_effects.size() + equip_effects.size() + target_effects.size() +
                        material_effects.size();
  const auto values = std::views::values(container);
  if (listed == effect_index.size()) return {values.begin(), values.end()};  // None is set aside.
  std::vector<std::pair<EffectPlace, DuelEffect*>> aside;
  for (const auto& [effect, entry] : effect_index) {
    if (entry.aside && entry.container == &container) aside.emplace_back(entry.place, effect);
  }
  std::ranges::sort(aside, EffectPlaceLess(), &std::pair<EffectPlace, DuelEffect*>::first);
  EffectVector effects;
  effects.reserve(container.size() + aside.size());
  auto next_aside = aside.begin();
  for (const auto& [place, effect] : container) {
    // Both lists are in place order, so one pass merges them. With 1, 3 and 4 filed under one code
    // and 2 aside, 2 goes in just before 3.
    for (; next_aside != aside.end() && EffectPlaceLess()(next_aside->first, place); ++next_aside) {
      effects.push_back(next_aside->second);
    }
    effects.push_back(effect);
  }
  for (; next_aside != aside.end(); ++next_aside) effects.push_back(next_aside->second);
  return effects;
}

// Includes effects that are set aside. ReplaceEffect relies on getting a copy, as it unregisters
// while it walks.
EffectVector DuelCard::GetRegisteredEffects() const {
  const auto effects = std::views::keys(effect_index);
  return {effects.begin(), effects.end()};
}

void DuelCard::RunInitialEffect() {
  // A normal monster has no script to run unless it is a pendulum card as well.
  if (profile.code == 0 || (HasPrintedType(CTYPE_NORMAL) && !HasPrintedType(CTYPE_PENDULUM))) return;
  const SetupScope setup(*this, CSTAT_INITIALIZING);
  duel.script_host.CallCardFunction(this, kInitialEffect, 1, 0);
}

// Adds the effects of another code to those the card has. Returns the copy id, or -1 when there is
// nothing to copy.
int32_t DuelCard::CopyEffect(uint32_t code, uint32_t reset_flags, uint16_t reset_count) {
  if (!HasEffectsToCopy(code)) return -1;
  RunCopiedScript(*this, code, CSTAT_COPYING_EFFECTS, reset_flags, reset_count);
  return FinishCopy(*this, reset_flags, reset_count);
}

int32_t DuelCard::ReplaceEffect(uint32_t code, uint32_t reset_flags, uint16_t reset_count) {
  if (!HasEffectsToCopy(code)) return -1;
  // Must come first: with the bit still set, taking off an earlier replacement would make
  // UnregisterEffect run the card's own script again.
  SetStatus(CSTAT_EFFECTS_REPLACED, false);
  for (DuelEffect* effect : GetRegisteredEffects()) {
    // Effects that other cards have put on this one carry neither property as a rule and stay.
    if (effect->HasProperty(EFP_BUILT_IN | EFP_FOLLOWS_COPY)) UnregisterEffect(effect);
  }
  // Both bits are needed: one gives the effects a copy id, the other EFP_BUILT_IN, and
  // UnregisterEffect looks for the pair when it decides to bring the card's own effects back.
  RunCopiedScript(*this, code, CSTAT_COPYING_EFFECTS | CSTAT_INITIALIZING, reset_flags, reset_count);
  SetStatus(CSTAT_EFFECTS_REPLACED, true);
  return FinishCopy(*this, reset_flags, reset_count);
}

}  // namespace vantor
