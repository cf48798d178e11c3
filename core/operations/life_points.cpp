// Damage and recovery, and the effects that reverse, reflect or change them.
#include <algorithm>
#include <limits>
#include <optional>

#include "core/field/asked_player_effects.h"
#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

// kApply shares its number with kResumedLpStep because a unit that was set aside is taken up again
// at that step.
enum class LifePointStep : uint16_t { kSettleAmount = 0, kApply = kResumedLpStep, kReport = 2, kReportNothing = 3 };

struct LifePointState {
  OperationCause cause;
  uint8_t player = 0;
  int32_t amount = 0;
  bool is_step = false;
  DuelCard* reason_card = nullptr;  // Of battle damage.
  // Set when the damage has changed sides, so that the report does not claim that the player first
  // named took it.
  bool reflected = false;
};

class LifePointUnit : public OperationUnit<LifePointState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    const bool is_damage = unit_.type == PROC_DAMAGE;
    switch (unit_.Step<LifePointStep>()) {
      case LifePointStep::kSettleAmount:
        // A request for zero or less is reported as given, without asking any effect or raising an
        // event.
        if (state_.amount <= 0) return FinishWith(state_.amount);
        return is_damage ? SettleDamage() : SettleRecovery();
      case LifePointStep::kApply: return is_damage ? ApplyDamage() : ApplyRecovery();
      case LifePointStep::kReport: return FinishWith(state_.amount);
      case LifePointStep::kReportNothing: break;
    }
    return FinishWith(0);
  }

 private:
  // The order matters: reversal is asked first, then reflection, then changes of the amount. A
  // reversal hands the matter over to a recovery, so the other two are not asked.
  StepResult SettleDamage() {
    if (!(cause_.reason & WHY_REVERSED_DAMAGE) &&
        AnyEffectAgrees(EFC_REVERSE_DAMAGE, cause_.reason, cause_.player, state_.reason_card)) {
      field_.QueueRecover(cause_.effect, ReversedReason(WHY_REVERSED_DAMAGE), cause_.player, state_.player,
                          state_.amount, state_.is_step);
      // The damage itself reports 0, since the player gets a recovery in its place.
      return unit_.ContinueAt(LifePointStep::kReportNothing);
    }
    if (AnyEffectAgrees(EFC_REFLECT_DAMAGE, state_.amount, cause_.reason, cause_.player, state_.reason_card)) {
      state_.reflected = true;
      // From here on the other player is the one hit, so the effects that change the amount are
      // looked up for that player. Reflection is asked only once, so the damage cannot bounce
      // back.
      state_.player = static_cast<uint8_t>(1 - state_.player);
    }
    // All ordinary changes come before the last ones, and each sees the amount left by those
    // before it. If 1000 is halved to 500 in the first round, the second round starts from 500.
    for (const uint32_t code : {EFC_CHANGE_DAMAGE, EFC_CHANGE_DAMAGE_LAST}) {
      const auto ends_it = [&](DuelEffect& change, const auto& counts) {
        // One whose value fails changes nothing, rather than the amount to 0.
        const std::optional<int32_t> amount =
            change.TryEvaluateInt(cause_.effect, state_.amount, cause_.reason, cause_.player, state_.reason_card);
        if (!amount || !counts()) return false;
        state_.amount = *amount;
        // An amount of 0 ends the walk, so that no later change can raise it again.
        return *amount == 0;
      };
      if (VisitPlayerEffects(field_, state_.player, code, WalkCalls::kValue, ends_it)) return FinishWith(0);
    }
    // Damage that was lowered below nothing does not heal.
    return state_.amount < 0 ? FinishWith(0) : ApplyNowOrWithBatch();
  }

  StepResult SettleRecovery() {
    // A recovery that has already been reversed once is not asked about again.
    if ((cause_.reason & WHY_REVERSED_RECOVER) || !AnyEffectAgrees(EFC_REVERSE_RECOVER, cause_.reason, cause_.player)) {
      return ApplyNowOrWithBatch();
    }
    // No card is passed on, since the new damage comes from an effect and not from battle.
    field_.QueueDamage(cause_.effect, ReversedReason(WHY_REVERSED_RECOVER), cause_.player, nullptr, state_.player,
                       state_.amount, state_.is_step);
    return unit_.ContinueAt(LifePointStep::kReportNothing);
  }

  StepResult ApplyNowOrWithBatch() {
    // The settled amount goes into the reply even when the unit is set aside, so that it can be
    // read before the damage or recovery is applied.
    field_.reply.SetInt(state_.amount);
    return state_.is_step ? unit_.SetAside() : StepResult::kContinue;
  }

  StepResult ApplyDamage() {
    int32_t& lp = field_.players[state_.player].lp;
    // Worked out in 64 bits and then clamped: -2000000000 less 1000000000 would not fit in 32 bits
    // and becomes -2147483648. Life points may fall below zero.
    lp = static_cast<int32_t>(std::max<int64_t>(int64_t{lp} - state_.amount, std::numeric_limits<int32_t>::min()));
    field_.AddHintTiming(state_.player, HTIME_DAMAGE);
    field_.duel.Write(DMSG_DAMAGE).U8(state_.player).I32(state_.amount);
    RaiseLifePointEvent(EVC_DAMAGE);
    // The reason has to be exactly WHY_BATTLE, so damage that carries further reason flags is not
    // announced as battle damage.
    if (cause_.reason == WHY_BATTLE && state_.reason_card) AnnounceBattleDamage(state_.reason_card);
    field_.ProcessRaisedEvents();
    // Damage that was reflected, or that began as a recovery, is not what the caller asked for and
    // reports 0.
    const bool as_requested = !state_.reflected && !(cause_.reason & WHY_REVERSED_RECOVER);
    return unit_.ContinueAt(as_requested ? LifePointStep::kReport : LifePointStep::kReportNothing);
  }

  void AnnounceBattleDamage(DuelCard* dealer) {
    // Needs the life points after the loss, so this runs only once they are lowered. Without an
    // attack target, the attack was a direct one.
    if (field_.players[state_.player].lp <= 0 && !field_.attack_target &&
        dealer->GetAffectingEffect(EFC_MATCH_WIN_BY_DAMAGE)) {
      field_.duel.Write(DMSG_MATCH_WIN_BY_CARD).U32(dealer->profile.code);
    }
    field_.RaiseSingleEvent(dealer, EVC_BATTLE_DAMAGE, nullptr, 0, cause_.player, state_.player, state_.amount);
    field_.RaiseEvent(dealer, EVC_BATTLE_DAMAGE, nullptr, 0, cause_.player, state_.player, state_.amount);
    // Only the dealer's own event is processed here; the general one waits for ApplyDamage, which
    // processes it together with the damage event.
    field_.ProcessSingleEvents();
  }

  StepResult ApplyRecovery() {
    int32_t& lp = field_.players[state_.player].lp;
    // A player who has lost is not brought back.
    const int32_t gain = lp > 0 ? std::min(state_.amount, std::numeric_limits<int32_t>::max() - lp) : 0;
    lp += gain;
    field_.AddHintTiming(state_.player, HTIME_RECOVER);
    field_.duel.Write(DMSG_RECOVER).U8(state_.player).I32(gain);
    RaiseLifePointEvent(EVC_RECOVER);
    field_.ProcessRaisedEvents();
    // A recovery that replaced damage reports 0, because no recovery had been requested.
    return unit_.ContinueAt(cause_.reason & WHY_REVERSED_DAMAGE ? LifePointStep::kReportNothing
                                                                : LifePointStep::kReport);
  }

  void RaiseLifePointEvent(uint32_t code) {
    field_.RaiseEvent(state_.reason_card, code, cause_.effect, cause_.reason, cause_.player, state_.player,
                      state_.amount);
  }

  // Earlier reversals stay on record, so that each direction is taken once at most.
  uint32_t ReversedReason(uint32_t reversal) const {
    // Damage turned into recovery carries the first flag. If that is reversed too, the new damage
    // carries both and cannot be turned again. Other flags such as WHY_BATTLE are dropped, as an
    // effect is now the cause.
    return (cause_.reason & (WHY_REVERSED_DAMAGE | WHY_REVERSED_RECOVER)) | reversal | WHY_EFFECT;
  }

  template <typename... Args>
  bool AnyEffectAgrees(uint32_t code, const Args&... args) {
    return AskPlayerEffects(field_, state_.player, code, WalkCalls::kValue,
                            [&](DuelEffect& effect) { return effect.EvaluateBool(cause_.effect, args...); }) != nullptr;
  }

  const OperationCause& cause_ = state_.cause;
};

}  // namespace

void DuelField::QueueDamage(DuelEffect* effect, uint32_t reason, uint8_t by_player, DuelCard* reason_card,
                            uint8_t player, int32_t amount, bool is_step) {
  // A card is behind battle damage, and an effect behind any other.
  const bool by_battle = reason & WHY_BATTLE;
  // Battle damage drops the effect and keeps the card, while other damage does the reverse, so the
  // two are not both set.
  const OperationCause cause{by_battle ? nullptr : effect, reason, by_player};
  AddUnit(PROC_DAMAGE).With(LifePointState{cause, player, amount, is_step, by_battle ? reason_card : nullptr});
}

StepResult DuelField::RunDamageUnit(ProcessingUnit& unit) { return LifePointUnit(*this, unit).Run(); }

void DuelField::QueueRecover(DuelEffect* effect, uint32_t reason, uint8_t by_player, uint8_t player, int32_t amount,
                             bool is_step) {
  // The reason card keeps its null default, so a recovery's event names no card.
  AddUnit(PROC_RECOVER).With(LifePointState{{effect, reason, by_player}, player, amount, is_step});
}

StepResult DuelField::RunRecoverUnit(ProcessingUnit& unit) { return LifePointUnit(*this, unit).Run(); }

}  // namespace vantor
