// The zones that effects make unusable. The masks are worked out anew from the effects in force; an effect that leaves
// the choice of zones to a player remembers that choice in its value.
#include <algorithm>
#include <bit>
#include <optional>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"

namespace vantor {
namespace {

enum class ZoneStep : uint16_t {
  kRecompute = 0,
  kRunChoosingOperation = 1,
  kTakeOperationResult = 2,
  kAskMonsterZones = 3,
  kTakeMonsterZones = 4,
  kAskSpellZones = 5,
  kTakeSpellZones = 6,
  kAnnounce = 7,
};

// A value of EFC_DISABLE_ZONES that names no zone, and yet is not 0, which would ask for a choice again.
constexpr uint32_t kNoZone = 0x80;

// The value of an effect that disables some zones of one row: how many, and in the high half those chosen so far.
struct RowValue {
  static constexpr int kChosenShift = 16;

  uint32_t Chosen() const { return word >> kChosenShift & ZMASK_MAIN_MONSTER; }
  int Missing() const { return static_cast<uint16_t>(word) - std::popcount(Chosen()); }

  uint32_t word = 0;
};

struct Row {
  uint32_t code;
  uint32_t shift;  // of the row within a zone mask
  EffectVector ZoneRefreshLists::*unfinished;
  ZoneStep ask_step;
  ZoneStep next_step;
};
constexpr Row kMonsterRow{EFC_DISABLE_MONSTER_ZONES, 0, &ZoneRefreshLists::monster_zones, ZoneStep::kAskMonsterZones,
                          ZoneStep::kAskSpellZones};
constexpr Row kSpellRow{EFC_DISABLE_SPELL_ZONES, ZMASK_SPELL_SHIFT, &ZoneRefreshLists::spell_zones,
                        ZoneStep::kAskSpellZones, ZoneStep::kAnnounce};

struct ZoneState {
  uint32_t before = 0;
  RowValue value;
  int asked = 0;
};

uint32_t BothMasks(const DuelField& field) {
  return field.players[0].disabled_zones | field.players[1].disabled_zones << ZMASK_OPPONENT_SHIFT;
}

void DisableOnBothSides(DuelField& field, uint32_t zones) {
  field.players[0].disabled_zones |= zones & ZMASK_DISABLEABLE;
  field.players[1].disabled_zones |= zones >> ZMASK_OPPONENT_SHIFT & ZMASK_DISABLEABLE;
}

// Applies the zones that are settled, and answers the effects that still have some to choose.
ZoneRefreshLists ApplySettledZones(DuelField& field) {
  ZoneRefreshLists unfinished;
  for (PlayerState& player : field.players) player.disabled_zones = 0;
  // One whose value is silenced disables nothing, and has no zones left to choose.
  AskEachOf(field.duel, field.FilterFieldEffects(EFC_DISABLE_ZONES), WalkCalls::kValue,
            [&](DuelEffect& effect, const auto& counts) {
              // One whose value fails disables nothing either, and leaves no zones to choose.
              const std::optional<int32_t> answer = effect.TryEvaluateInt();
              if (!answer || !counts()) return false;
              const auto zones = static_cast<uint32_t>(*answer);
              DisableOnBothSides(field, zones);
              if (zones == 0) unfinished.by_operation.push_back(&effect);
              return false;
            });
  for (const Row& row : {kMonsterRow, kSpellRow}) {
    AskEachOf(field.duel, field.FilterFieldEffects(row.code), WalkCalls::kValue,
              [&](DuelEffect& effect, const auto& counts) {
                const uint8_t player = effect.GetHandlerPlayer();
                if (player >= PLAYER_NONE) return false;
                const RowValue value{static_cast<uint32_t>(effect.EvaluateInt())};
                if (!counts()) return false;
                field.players[player].disabled_zones |= value.Chosen() << row.shift;
                if (value.Missing() > 0) (unfinished.*row.unfinished).push_back(&effect);
                return false;
              });
  }
  return unfinished;
}

// Each extra monster zone is one player's left and the other's right.
void ShareAndAnnounce(DuelField& field, uint32_t before) {
  for (const uint8_t player : {0, 1}) {
    const uint32_t other = field.players[1 - player].disabled_zones;
    field.players[player].disabled_zones |= (other >> SEQ_EXTRA_MONSTER_RIGHT & 1) << SEQ_EXTRA_MONSTER_LEFT |
                                            (other >> SEQ_EXTRA_MONSTER_LEFT & 1) << SEQ_EXTRA_MONSTER_RIGHT;
  }
  if (BothMasks(field) != before) field.duel.Write(DMSG_ZONES_DISABLED).U32(BothMasks(field));
}

class ZoneRefresh {
 public:
  ZoneRefresh(DuelField& field, ProcessingUnit& unit)
      : field_(field), lists_(field.flow.zone_refresh_lists), unit_(unit), state_(unit.State<ZoneState>()) {}

  StepResult Run() {
    switch (unit_.Step<ZoneStep>()) {
      case ZoneStep::kRecompute: return Recompute();
      case ZoneStep::kRunChoosingOperation: return RunChoosingOperation();
      case ZoneStep::kTakeOperationResult: return TakeOperationResult();
      case ZoneStep::kAskMonsterZones: return AskZones(kMonsterRow);
      case ZoneStep::kTakeMonsterZones: return TakeZones(kMonsterRow);
      case ZoneStep::kAskSpellZones: return AskZones(kSpellRow);
      case ZoneStep::kTakeSpellZones: return TakeZones(kSpellRow);
      case ZoneStep::kAnnounce: ShareAndAnnounce(field_, state_.before); break;
    }
    return StepResult::kFinished;
  }

 private:
  StepResult Recompute() {
    state_.before = BothMasks(field_);
    lists_ = ApplySettledZones(field_);
    return StepResult::kContinue;
  }

  StepResult RunChoosingOperation() {
    if (!TakeNext(lists_.by_operation)) return unit_.ContinueAt(ZoneStep::kAskMonsterZones);
    if (unit_.effect->operation == 0) {
      unit_.effect->SetValue(kNoZone);
      return unit_.ContinueAt(ZoneStep::kRunChoosingOperation);
    }
    field_.QueueRunOperation(unit_.effect, unit_.effect->GetHandlerPlayer(), RaisedEvent{});
    return StepResult::kContinue;
  }

  // The operation answers from its own player's side; the value is kept from player 0's.
  StepResult TakeOperationResult() {
    uint32_t zones = field_.reply.Int() & (ZMASK_DISABLEABLE | ZMASK_DISABLEABLE << ZMASK_OPPONENT_SHIFT);
    if (zones == 0) zones = kNoZone;
    field_.reply.SetInt(zones);
    if (unit_.effect->GetHandlerPlayer() == 1) zones = std::rotl(zones, ZMASK_OPPONENT_SHIFT);
    unit_.effect->SetValue(zones);
    DisableOnBothSides(field_, zones);
    return unit_.ContinueAt(ZoneStep::kRunChoosingOperation);
  }

  StepResult AskZones(const Row& row) {
    if (!TakeNext(lists_.*row.unfinished)) return unit_.ContinueAt(row.next_step);
    const uint8_t player = unit_.effect->GetHandlerPlayer();
    const uint32_t free =
        player < PLAYER_NONE ? ~field_.players[player].BlockedZones() >> row.shift & ZMASK_MAIN_MONSTER : 0;
    if (free == 0) return unit_.ContinueAt(row.next_step);
    state_.value = {static_cast<uint32_t>(unit_.effect->EvaluateInt())};
    state_.asked = std::min(state_.value.Missing(), std::popcount(free));
    if (state_.asked <= 0) return unit_.ContinueAt(row.ask_step);
    field_.QueueSelectDisableField(player, ~(free << row.shift), state_.asked);
    return StepResult::kContinue;
  }

  StepResult TakeZones(const Row& row) {
    constexpr size_t kBytesPerZone = 3;  // player, location, sequence
    uint32_t chosen = 0;
    for (int i = 1; i <= state_.asked; ++i) chosen |= 1u << field_.reply.U8(i * kBytesPerZone - 1) % MAIN_SLOT_COUNT;
    field_.players[unit_.effect->GetHandlerPlayer()].disabled_zones |= chosen << row.shift;
    unit_.effect->SetValue(state_.value.word | chosen << RowValue::kChosenShift);
    return unit_.ContinueAt(row.ask_step);
  }

  bool TakeNext(EffectVector& effects) {
    if (effects.empty()) return false;
    unit_.effect = effects.front();
    effects.erase(effects.begin());
    return true;
  }

  DuelField& field_;
  ZoneRefreshLists& lists_;
  ProcessingUnit& unit_;
  ZoneState& state_;
};

}  // namespace

// Every adjustment asks for this, and in most duels no zone is ever disabled.
void DuelField::QueueRefreshZones() {
  const auto is_registered = [this](uint32_t code) {
    return !effects_by_kind.Find(EffectKind::kPassive, code).empty();
  };
  if (BothMasks(*this) != 0 || is_registered(EFC_DISABLE_ZONES) || is_registered(kMonsterRow.code) ||
      is_registered(kSpellRow.code)) {
    AddUnit(PROC_REFRESH_ZONES);
  }
}

StepResult DuelField::StepRefreshZones(ProcessingUnit& unit) { return ZoneRefresh(*this, unit).Run(); }

void DuelField::UpdateDisabledZones() {
  const uint32_t before = BothMasks(*this);
  ApplySettledZones(*this);
  ShareAndAnnounce(*this, before);
}

}  // namespace vantor
