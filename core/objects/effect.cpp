// What an effect is and whose it is, when it is in force, whom it reaches, and when it ends.
#include "core/objects/effect.h"

#include "core/constants/effect_codes.h"
#include "core/constants/event_codes.h"
#include "core/constants/turn.h"
#include "core/field/field.h"
#include "core/flow/effect_walk_charges.h"
#include "core/objects/card.h"

namespace vantor {
namespace {

uint8_t ControllerOf(const DuelCard* card) { return card ? card->current.controller : PLAYER_NONE; }

// The card that an effect acts for, `ordinary` unless the effect comes from an overlay material.
DuelCard* ActingCard(const DuelEffect& effect, DuelCard* ordinary) {
  if (effect.active_handler) return effect.active_handler;
  if (effect.HasType(EFT_AS_MATERIAL)) return effect.handler ? effect.handler->overlay_holder : nullptr;
  return ordinary;
}

bool IsOwnCardKind(const DuelEffect& effect) {
  return effect.HasType(EFT_OWN_CARD | EFT_AS_MATERIAL) && !effect.HasType(EFT_AREA);
}

// Whether the card stands in the effect's range, ready to work.
bool IsWorkingInRange(const DuelEffect& effect, const DuelCard* card) {
  if (!effect.CoversCardLocation(card)) return false;
  if (!card->TestStatus(CSTAT_EFFECTS_IN_FORCE) && !effect.HasProperty(EFP_NO_INFORCE_TEST)) return false;
  return !card->IsLocation(ZONE_ONFIELD) || card->IsPosition(FACE_UP);
}

bool PassesOwnCardPlaceTest(const DuelEffect& effect) {
  const DuelCard* card = effect.GetHandler();
  if (ControllerOf(card) == PLAYER_NONE) return false;
  return !effect.HasProperty(EFP_NEEDS_RANGE) || IsWorkingInRange(effect, card);
}

bool PassesOwnCardTest(const DuelEffect& effect, bool ignore_disable) {
  return PassesOwnCardPlaceTest(effect) && !effect.IsSuppressed(effect.GetHandler(), effect.GetOwner(), ignore_disable);
}

bool PassesEquipTest(const DuelEffect& effect, bool ignore_disable) {
  const DuelCard* card = effect.handler;
  if (ControllerOf(card) == PLAYER_NONE || effect.IsSuppressed(card, effect.owner, ignore_disable)) return false;
  return effect.HasProperty(EFP_FACEDOWN_TOO) ||
         (card->TestStatus(CSTAT_EFFECTS_IN_FORCE) && card->IsPosition(FACE_UP));
}

bool PassesAreaTest(const DuelEffect& effect, bool ignore_disable) {
  DuelCard* card = effect.GetHandler();
  return ControllerOf(card) != PLAYER_NONE && IsWorkingInRange(effect, card) && !card->IsRetypedSpellTrap() &&
         !effect.IsSuppressed(card, effect.GetOwner(), ignore_disable) && !card->TestStatus(CSTAT_BATTLE_DESTROYED);
}

// The target range that covers the side of `player`.
uint16_t TargetRangeFor(const DuelEffect& effect, uint8_t player) {
  const uint8_t own_side = effect.HasProperty(EFP_ABSOLUTE_RANGE) ? 0 : effect.GetHandlerPlayer();
  return player == own_side ? effect.target_range_own : effect.target_range_opponent;
}

bool IsInTargetRange(const DuelEffect& effect, const DuelCard* card) {
  if (!effect.HasProperty(EFP_FACEDOWN_TOO) && card->IsLocation(ZONE_ONFIELD) && !card->IsPosition(FACE_UP)) {
    return false;
  }
  if (effect.HasProperty(EFP_NO_RANGE_TEST)) return true;
  return !card->IsLocationPending() && !effect.HasProperty(EFP_NOT_ON_CARDS) &&
         card->IsLocation(TargetRangeFor(effect, card->current.controller));
}

bool MatchesEventReset(const DuelEffect& effect, uint32_t flags) {
  // Disabling a card ends only the effects that the card put on itself.
  if (effect.owner != effect.handler) flags &= ~RSTF_DISABLE;
  return (effect.reset_flags & RSTF_KIND_EVENT) != 0 && (effect.reset_flags & flags & RSTF_EVENT_MASK) != 0;
}

bool CountDownPhaseReset(DuelEffect& effect, uint32_t ending_phase) {
  if ((effect.reset_flags & RSTF_AT_PHASE) == 0) return false;
  const uint32_t turn = effect.GetOwnerPlayer() == effect.field().turn_player ? RSTF_OWN_TURNS : RSTF_OPPONENT_TURNS;
  const bool counts = (effect.reset_flags & turn) != 0 && (effect.reset_flags & ending_phase & STEP_MASK) != 0;
  if (counts && effect.reset_count > 0) --effect.reset_count;
  return effect.reset_count == 0;
}

}  // namespace

bool IsListedEventCode(uint32_t code) {
  if ((code & (EVC_CUSTOM_BASE | EVC_COUNTER_CODE_MASK)) != 0) return false;
  if ((code & EVC_PHASE_CODE_MASK) != 0) return (code & EVC_PHASE_START_BASE) != 0;
  return code == EVC_ADJUST || code == EVC_BREAK_EFFECT || code == EVC_PROCEDURE_SUMMON_DONE ||
         code == EVC_BATTLE_DAMAGE_CALCULATED || code == EVC_TURN_END;
}

DuelEffect* DuelEffect::Clone() const {
  DuelEffect* clone = duel.CreateEffect();
  static_cast<EffectData&>(*clone) = *this;
  clone->handler = nullptr;
  for (ScriptRef* function : {&clone->condition, &clone->cost, &clone->target, &clone->operation}) {
    *function = duel.script_host.CloneRef(*function);
  }
  if (IsValueFunction()) clone->value = duel.script_host.CloneRef(value);
  return clone;
}

void DuelEffect::SetValue(int32_t integer) {
  if (IsValueFunction()) duel.script_host.ReleaseRef(value);
  property &= ~EFP_VALUE_IS_FUNCTION;
  value = integer;
}

void DuelEffect::SetValueFunction(ScriptRef function) {
  SetValue(function);
  property |= EFP_VALUE_IS_FUNCTION;
}

DuelCard* DuelEffect::GetHandler() const { return ActingCard(*this, handler); }

DuelCard* DuelEffect::GetOwner() const { return ActingCard(*this, owner); }

uint8_t DuelEffect::GetHandlerPlayer() const {
  return HasProperty(EFP_OWNER_RELATIVE) ? owner_player : ControllerOf(GetHandler());
}

uint8_t DuelEffect::GetOwnerPlayer() const {
  return owner_player != PLAYER_NONE ? owner_player : ControllerOf(GetOwner());
}

CodeClass DuelEffect::GetCodeClass() const {
  if ((code & EVC_CUSTOM_CODE_MASK) != 0) return CodeClass::kCustom;
  if ((code & EVC_COUNTER_CODE_MASK) != 0) return CodeClass::kCounter;
  return (code & EVC_PHASE_CODE_MASK) != 0 ? CodeClass::kPhase : CodeClass::kPlain;
}

bool DuelEffect::HasDisablingCode() const {
  return code == EFC_IMMUNE || code == EFC_DISABLE || code == EFC_CANNOT_BE_DISABLED || code == EFC_FORBIDDEN;
}

bool DuelEffect::HasRuleRemovalCode() const {
  return code == EFC_SELF_DESTROY || code == EFC_SELF_TO_GRAVE || code == EFC_UNIQUE_CHECK;
}

bool DuelEffect::IsHandTrigger() const {
  return (range & ZONE_HAND) != 0 && HasType(EFT_TRIGGER_OPTIONAL) && GetCodeClass() != CodeClass::kPhase;
}

uint32_t DuelEffect::GetActiveType() const {
  if (!HasType(EFT_CHAINING_MASK)) return owner ? owner->GetType() : 0;
  if (active_type != 0) return active_type;
  DuelCard* card = GetHandler();
  if (!card) return 0;
  if (HasType(EFT_CARD_ACTIVATION) && card->HasPrintedType(CTYPE_PENDULUM)) return CTYPE_SPELL | CTYPE_PENDULUM;
  return card->GetType();
}

void DuelEffect::RecordActiveType() {
  DuelCard* card = GetHandler();
  active_type = card ? card->GetType() : 0;
  if ((active_type & CTYPE_TRAP_MONSTER) != 0) active_type &= ~CTYPE_TRAP;
}

void DuelEffect::RecordActivateLocation() {
  const DuelCard* card = GetHandler();
  if (!card) return;
  activate_location = card->current.location;
  activate_sequence = card->Sequence();
}

bool DuelEffect::IsSuppressed(const DuelCard* acting_card, const DuelCard* owner_card, bool ignore_disable) const {
  // What a card has put on another card goes on working when either of them is disabled, unless the effect says so.
  if (!owner_card || (owner_card != acting_card && !HasProperty(EFP_OWNER_DISABLES))) return false;
  const bool can_be_disabled = !HasProperty(EFP_UNDISABLEABLE);
  if (owner_card->TestStatus(CSTAT_FORBIDDEN) && (can_be_disabled || HasProperty(EFP_SEALABLE))) return true;
  return owner_card->TestStatus(CSTAT_DISABLED) && can_be_disabled && !ignore_disable;
}

bool DuelEffect::IsInForce(bool ignore_disable) {
  if (HasType(EFT_HAS_ACTION) || IsDeleted()) return false;
  if (IsOwnCardKind(*this) && !PassesOwnCardTest(*this, ignore_disable)) return false;
  if (HasType(EFT_EQUIPPED) && !PassesEquipTest(*this, ignore_disable)) return false;
  if (HasType(EFT_AREA | EFT_TARGETED) && !HasProperty(EFP_OWNER_RELATIVE) && !PassesAreaTest(*this, ignore_disable)) {
    return false;
  }
  if (condition == 0) return true;

  if (!CallCondition()) {
    status &= ~kConditionHeld;
    return false;
  }
  // An effect that has just come into force is newer than those that stayed in force.
  if ((status & kConditionHeld) == 0) field_id = field().NewFieldId();
  status |= kConditionHeld;
  return true;
}

bool DuelEffect::IsOwnCardEffectActive() {
  return !HasType(EFT_HAS_ACTION) && IsOwnCardKind(*this) && PassesOwnCardPlaceTest(*this) && CallCondition();
}

bool DuelEffect::CoversCardLocation(const DuelCard* card) const {
  return HasType(EFT_AS_MATERIAL) ? handler && handler->overlay_holder : card->IsLocation(range);
}

bool DuelEffect::CoversLocation(const ChainHandlerState& state) const {
  return HasType(EFT_AS_MATERIAL) ? handler && handler->overlay_holder : (state.location & range) != 0;
}

bool DuelEffect::AffectsCard(DuelCard* card) {
  if (HasType(EFT_HAS_ACTION)) return false;
  if (!HasType(EFT_AREA)) {
    if (HasType(EFT_OWN_CARD | EFT_EQUIPPED | EFT_AS_MATERIAL)) return true;
    if (HasType(EFT_TARGETED)) return PassesTargetScript(card);
  }
  return IsInTargetRange(*this, card) && PassesTargetScript(card);
}

bool DuelEffect::PassesTargetScript(DuelCard* card) { return CallTarget(card); }

bool DuelEffect::AffectsPlayer(uint8_t player) const {
  if (HasProperty(EFP_ABSOLUTE_RANGE) && player >= PLAYER_NONE) return false;
  return HasProperty(EFP_TARGETS_PLAYERS) && TargetRangeFor(*this, player) != 0;
}

// A script can give a card any number of immunities, and have its effects tested against them over and over, so the
// walk is charged as the walks of events are.
bool DuelEffect::IsCardImmune(DuelCard* card) {
  if (card->immunity_effects.empty()) return false;
  // One that leaves is blanked, and a walk within this one, which a value may start, passes over it: the outermost
  // walk drops the blanks once it is done, so that no walk finds its place moved under it.
  struct Walking {
    explicit Walking(DuelCard& card) : card(card) { ++card.immunity_walks; }
    ~Walking() { --card.immunity_walks; }
    DuelCard& card;
  } walking(*card);
  EffectWalkCharges charges(duel);
  bool immune = false;
  bool left = false;
  // By index, because the scripts may make the card rebuild its list.
  for (size_t index = 0; index < card->immunity_effects.size() && !immune; ++index) {
    DuelEffect* immunity = card->immunity_effects[index];
    if (!immunity) continue;
    if (field().LeavesTheWalks(charges, immunity)) {
      card->immunity_effects[index] = nullptr;
      left = true;
      continue;
    }
    const auto account = charges.CallsFor(*immunity);
    // An immunity whose value that very call silences counts for nothing: what its failed call returns is no answer of
    // its card's.
    immune = immunity->IsInForce() && immunity->EvaluateBool(this, card) &&
             !charges.AnswersNothing(*immunity, WalkCalls::kValue);
  }
  if (left && card->immunity_walks == 1) std::erase(card->immunity_effects, nullptr);
  charges.Charge();
  return immune;
}

bool DuelEffect::MatchesReset(uint32_t reset_value, uint32_t kind) {
  switch (kind) {
    case RSTF_KIND_EVENT: return MatchesEventReset(*this, reset_value);
    case RSTF_KIND_CARD: return owner && owner->profile.code == reset_value;
    case RSTF_KIND_CODE: return code == reset_value && HasType(EFT_OWN_CARD) && !HasType(EFT_HAS_ACTION);
    case RSTF_KIND_COPY: return copy_id == reset_value;
    case RSTF_AT_PHASE: return CountDownPhaseReset(*this, reset_value);
    default: return false;
  }
}

}  // namespace vantor
