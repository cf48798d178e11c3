// One rule that a card brings into the duel, known to scripts as `Effect`, and the questions the core asks of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/constants/cards.h"
#include "core/constants/effects.h"
#include "core/objects/duel.h"
#include "core/objects/effect_list.h"
#include "core/script/object.h"
#include "core/script/param.h"

namespace vantor {

struct ChainHandlerState;

// The parts of the activation test that a caller leaves out: `IsActivatable(player, event, {.cost = true})`.
struct ActivationSkips {
  bool condition = false;
  bool cost = false;
  bool target = false;
  bool hand_permit = false;
  bool face_up_test = false;
};

enum class ActivationPermit { kRefused, kNotNeeded, kGranted };

// Which function of an effect, beside its condition, a walk over the effects of a code calls for each: its value, as a
// limit's, an immunity's or a count's, or its target, as a prohibition's, which forbids what the target accepts, or
// both, as a walk over what reaches a card that then asks the value of each.
enum class WalkCalls : uint8_t { kValue, kTarget, kTargetAndValue };

enum class CodeClass {
  kCustom = 1,   // Flag effects and the scripts' own events.
  kCounter = 2,  // A counter type added to a base.
  kPhase = 3,    // A phase added to a base.
  kPlain = 4,
};

// Whether only continuous effects may answer the event.
bool IsListedEventCode(uint32_t code);

// Everything that a clone takes over from its original.
struct EffectData {
  DuelCard* owner = nullptr;           // The card that created it.
  DuelCard* handler = nullptr;         // The card it is registered on; stays set after removal.
  DuelCard* active_handler = nullptr;  // While it is in the chain: the holder of a handler that is overlay material.
  uint8_t owner_player = PLAYER_NONE;  // None: whoever controls the owner.
  uint32_t description = 0;
  uint32_t code = 0;  // EFC_, or for triggers EVC_.
  uint32_t type = 0;  // EFT_
  uint32_t property = 0;
  uint32_t property2 = 0;
  uint32_t field_id = 0;  // Lower is older; renewed whenever the effect comes into force.
  uint16_t copy_id = 0;
  uint16_t range = 0;
  uint16_t target_range_own = 0;
  uint16_t target_range_opponent = 0;
  uint8_t count_left = 0;
  uint8_t count_max = 0;
  uint32_t count_code = 0;  // Names a count limit shared with other effects.
  uint16_t reset_count = 0;
  uint32_t reset_flags = 0;
  uint32_t category = 0;
  uint32_t hint_timing_own = 0;
  uint32_t hint_timing_opponent = 0;
  uint32_t card_type = 0;    // Of the card it came from.
  uint32_t active_type = 0;  // Recorded while it is in the chain, else 0.
  uint16_t activate_location = 0;
  uint16_t activate_sequence = 0;
  static constexpr uint16_t kConditionHeld = 0x1;   // At the last in-force test.
  static constexpr uint16_t kSummonsOwnCard = 0x4;  // It has asked whether it can special summon its own handler.
  uint16_t status = 0;
  bool cost_checked = false;  // While its cost is checked, and from paying it until the link is complete.
  std::vector<uint32_t> labels;
  WeakObject label_object;
  // The effect owns these references.
  ScriptRef condition = 0;
  ScriptRef cost = 0;
  ScriptRef target = 0;
  ScriptRef operation = 0;
  int32_t value = 0;  // A reference too, with EFP_VALUE_IS_FUNCTION: change it through SetValue.
};

class DuelEffect : public ScriptObject, public EffectData {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kEffect;
  static constexpr ScriptParamKind kParamKind = SPARAM_EFFECT;

  DuelEffect(DuelInstance& owning_duel, uint32_t number) : ScriptObject(owning_duel, kKind), serial(number) {}

  DuelField& field() const { return *duel.field; }
  // Whether any of the bits is set.
  bool HasType(uint32_t bits) const { return (type & bits) != 0; }
  bool HasProperty(uint32_t bits) const { return (property & bits) != 0; }
  bool HasProperty2(uint32_t bits) const { return (property2 & bits) != 0; }

  // A copy with references of its own, registered nowhere.
  DuelEffect* Clone() const;

  // Whose it is. The effects of an overlay material act for its holder, and for nobody once it is detached.
  DuelCard* GetHandler() const;
  DuelCard* GetOwner() const;
  uint8_t GetHandlerPlayer() const;
  uint8_t GetOwnerPlayer() const;
  ScriptObject* GetLabelObject() const { return label_object.get(); }

  // What it is.
  CodeClass GetCodeClass() const;
  // Its coming or going may disable or enable cards.
  bool HasDisablingCode() const;
  // It makes the rules remove a card: EFC_SELF_DESTROY, EFC_SELF_TO_GRAVE or EFC_UNIQUE_CHECK.
  bool HasRuleRemovalCode() const;
  bool IsHandTrigger() const;
  // It has been put on its card and stays until a reset, unlike one that works only while the card is in range.
  bool IsLastingOnCard() const { return HasType(EFT_OWN_CARD) && !HasProperty(EFP_NEEDS_RANGE); }
  int GetSpellSpeed() const;
  uint32_t GetActiveType() const;
  void RecordActiveType();
  void RecordActivateLocation();

  // Whether it is stopped because the card that owns it is sealed or, unless `ignore_disable`, disabled.
  bool IsSuppressed(const DuelCard* acting_card, const DuelCard* owner_card, bool ignore_disable) const;

  // Effects that apply by themselves.
  bool IsInForce(bool ignore_disable = false);
  bool IsInForceIgnoringDisable() { return IsInForce(true); }
  // In force but for the disable tests, and without renewing `field_id`.
  bool IsOwnCardEffectActive();
  bool CoversCardLocation(const DuelCard* card) const;
  bool CoversLocation(const ChainHandlerState& state) const;
  bool AffectsCard(DuelCard* card);
  bool PassesTargetScript(DuelCard* card);
  bool AffectsPlayer(uint8_t player) const;
  bool IsCardImmune(DuelCard* card);
  // Counts a phase reset down, so ask once for each phase end.
  bool MatchesReset(uint32_t reset_value, uint32_t kind);

  // Effects that are activated or triggered.
  bool IsActivatable(uint8_t player, const RaisedEvent& event, ActivationSkips skips = {});
  // Refills `permits` with the effects that let the card be activated from the hand, or in the turn it was set.
  ActivationPermit CheckActivationPermit(EffectList& permits, uint8_t player, const RaisedEvent& event,
                                         bool skip_hand_permit = false);
  // The condition, and the cost and target functions in check mode.
  bool PassesActivationScripts(uint8_t player, const RaisedEvent& event, ActivationSkips skips = {});
  bool PassesConditionForEvent(uint8_t player, const RaisedEvent& event);
  bool PassesPlayerActivationLimits(uint8_t player);
  bool CanChainNow(uint8_t player);

  // It has a count limit of its own, and no use is left.
  bool IsUsedUp() const { return HasProperty(EFP_COUNT_LIMITED) && count_left == 0; }
  bool CheckCountLimit(uint8_t player) const;
  void UseCountLimit(uint8_t player);
  void RestoreCountLimit();

  // Call one of its functions with the effect and then `args`: the script's arguments, never a count. A missing
  // function agrees.
  template <typename... Args>
  bool CallCondition(const Args&... args) {
    return duel.script_host.CallCondition(condition, this, args...);
  }
  template <typename... Args>
  bool CallCost(const Args&... args) {
    return duel.script_host.CallCondition(cost, this, args...);
  }
  template <typename... Args>
  bool CallTarget(const Args&... args) {
    return duel.script_host.CallCondition(target, this, args...);
  }

  // Its value: the stored integer, or what the value function answers to the effect and then `args`.
  template <typename... Args>
  int32_t EvaluateInt(const Args&... args) {
    return IsValueFunction() ? duel.script_host.CallForInt(value, this, args...) : value;
  }
  // The same, or nothing when the value function's call fails: where 0 would name a type, a position or a player, a
  // failed call must read as though the effect did not apply, as a silenced one does.
  template <typename... Args>
  std::optional<int32_t> TryEvaluateInt(const Args&... args) {
    if (!IsValueFunction()) return value;
    return duel.script_host.TryCallForInt(value, this, args...);
  }
  template <typename... Args>
  bool EvaluateBool(const Args&... args) {
    return IsValueFunction() ? duel.script_host.CallCondition(value, this, args...) : value != 0;
  }
  template <typename Card, typename... Args>
  int32_t EvaluateIntForCard(const Card* card, const Args&... args) {
    return EvaluateInt(card, args...);
  }
  template <typename... Args>
  int32_t EvaluateIntForEffect(const DuelEffect* other, const Args&... args) {
    return EvaluateInt(other, args...);
  }
  // Every result of the value function, or nothing when its call fails.
  template <typename Card, typename... Args>
  std::optional<std::vector<int32_t>> EvaluateListForCard(const Card* card, const Args&... args) {
    if (!IsValueFunction()) return std::vector{value};
    return duel.script_host.CallForIntList(value, this, card, args...);
  }

  bool IsValueFunction() const { return HasProperty(EFP_VALUE_IS_FUNCTION); }
  // Both release the function that was the value before. The effect takes `function` over.
  void SetValue(int32_t integer);
  void SetValueFunction(ScriptRef function);

  const uint32_t serial;  // Its place in the order of creation.
  // The card or file whose call made it, a clone included, or that asked for the copy of another card's script that
  // made it (see DuelInstance::KeeperOfNewObjects); nobody for the core's own. It pays for the walks over its clones
  // where they run no function (see EffectWalkCharges).
  ScriptOwner maker;
  // What it counts of its keeper's kept objects, let go of as the effect goes (see LetGoOfEndedEffects).
  KeptShare kept;
  // The reset of the copy of another card's effects that registered it, if any, which a reset set later only adds to:
  // the copied script cannot keep its effects on its copier beyond what the copier asked for.
  uint32_t copy_reset_flags = 0;
  uint16_t copy_reset_count = 0;
};

}  // namespace vantor
