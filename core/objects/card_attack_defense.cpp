// A monster's attack and defence. The two are computed together, because effects may swap them.
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/objects/card.h"
#include "core/objects/effect.h"
#include "core/objects/property_guard.h"

namespace vantor {
namespace {

int32_t Clamp(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// Nothing for an effect whose value is silenced.
std::optional<int32_t> ClampedValue(AskedValues& asked, DuelEffect* effect, DuelCard& card) {
  const std::optional<int32_t> value = asked.ForCard(*effect, card);
  return value ? std::optional(Clamp(*value)) : std::nullopt;
}

bool HasDefense(const DuelCard& card) { return !card.HasPrintedType(CTYPE_LINK); }

AttackDefense PrintedValues(const DuelCard& card) {
  return {card.profile.attack, HasDefense(card) ? card.profile.defense : 0};
}

// No effect changes the values of a monster that has not arrived in a monster zone.
bool KeepsPrintedValues(const DuelCard& card) {
  return !card.IsLocation(ZONE_MONSTER) || card.TestStatus(CSTAT_SPSUMMON_STEP | CSTAT_SUMMONING);
}

EffectList CollectValueEffects(DuelCard& card, std::initializer_list<uint32_t> attack_codes,
                               std::initializer_list<uint32_t> defense_codes) {
  EffectList effects;
  for (const uint32_t code : attack_codes) card.CollectEffects(code, effects, false);
  if (HasDefense(card)) {
    for (const uint32_t code : defense_codes) card.CollectEffects(code, effects, false);
  }
  effects.Sort();
  return effects;
}

// A card's own statement of a value comes before everything else, however new it is. Takes those out of `effects`.
void ApplyOwnSettings(AskedValues& asked, DuelCard& card, EffectList& effects, uint32_t attack_code, int32_t& attack,
                      uint32_t defense_code, int32_t& defense) {
  // In one pass, oldest first: a card may state its values by the tens of thousands.
  effects.RemoveIf([&](DuelEffect* effect) {
    if (!effect->HasType(EFT_OWN_CARD) || (effect->code != attack_code && effect->code != defense_code)) return false;
    if (const auto value = ClampedValue(asked, effect, card)) (effect->code == attack_code ? attack : defense) = *value;
    return true;
  });
}

// When an effect on attack or defence is applied; within a stage, the oldest comes first.
enum class Stage { kMain, kLateUpdate, kFinal, kAfterSwap, kLastOfAll };

Stage StageOf(const DuelEffect* effect) {
  if (effect->code == EFC_UPDATE_ATTACK || effect->code == EFC_UPDATE_DEFENSE) {
    return effect->HasProperty2(EFP2_LATE_UPDATE) ? Stage::kLateUpdate : Stage::kMain;
  }
  const bool sets_final = effect->code == EFC_SET_FINAL_ATTACK || effect->code == EFC_SET_FINAL_DEFENSE;
  if (!sets_final || effect->IsLastingOnCard()) return Stage::kMain;
  if (effect->HasProperty2(EFP2_LAST_OF_ALL)) return Stage::kLastOfAll;
  return effect->HasProperty2(EFP2_AFTER_SWAP) ? Stage::kAfterSwap : Stage::kFinal;
}

struct ValueCodes {
  uint32_t update;
  uint32_t set;
  uint32_t set_final;
};

constexpr ValueCodes kAttackCodes{EFC_UPDATE_ATTACK, EFC_SET_ATTACK, EFC_SET_FINAL_ATTACK};
constexpr ValueCodes kDefenseCodes{EFC_UPDATE_DEFENSE, EFC_SET_DEFENSE, EFC_SET_FINAL_DEFENSE};

// Attack or defence on its way through the stages. `interim` always holds the value so far, for scripts that ask.
class RunningValue {
 public:
  RunningValue(AskedValues& asked, DuelCard& card, const ValueCodes& codes, int32_t& interim, bool reversed)
      : asked_(asked), card_(card), codes_(codes), interim_(interim), reversed_(reversed), base_(interim) {}

  // Both ignore the effects on the other value.
  void ApplyMain(DuelEffect* effect) {
    if (effect->code == codes_.update) {
      const std::optional<int32_t> update = asked_.ForCard(*effect, card_);
      if (!update) return;
      (effect->IsLastingOnCard() ? lasting_ : continuous_) += *update;
    } else if (effect->code == codes_.set || effect->code == codes_.set_final) {
      const std::optional<int32_t> value = ClampedValue(asked_, effect, card_);
      if (!value) return;
      base_ = *value;
      lasting_ = 0;
      if (effect->code == codes_.set_final) continuous_ = 0;
    }
    const int64_t change = lasting_ + continuous_;
    interim_ = Clamp(reversed_ ? base_ - change : base_ + change);
  }

  void ApplyStage(const EffectList& effects, Stage stage) {
    for (DuelEffect* effect : effects) {
      if (StageOf(effect) != stage) continue;
      if (effect->code == codes_.update) {
        if (const auto update = asked_.ForCard(*effect, card_)) interim_ = Clamp(int64_t{*update} + interim_);
      } else if (effect->code == codes_.set_final) {
        if (const auto value = ClampedValue(asked_, effect, card_)) interim_ = *value;
      }
    }
  }

 private:
  AskedValues& asked_;
  DuelCard& card_;
  const ValueCodes& codes_;
  int32_t& interim_;
  bool reversed_;
  int64_t base_;
  int64_t lasting_ = 0;     // Updates put on the card, which a new base wipes out.
  int64_t continuous_ = 0;  // Updates that go on applying to a new base.
};

// Takes the interim values from the base values to the final ones.
void ApplyValueEffects(DuelCard& card) {
  CardSnapshot& interim = card.computing;
  EffectList effects =
      CollectValueEffects(card, {EFC_UPDATE_ATTACK, EFC_SET_ATTACK, EFC_SET_FINAL_ATTACK},
                          {EFC_SWAP_ATTACK_DEFENSE, EFC_UPDATE_DEFENSE, EFC_SET_DEFENSE, EFC_SET_FINAL_DEFENSE});
  const bool reversed = card.GetAffectingEffect(EFC_REVERSE_UPDATES) != nullptr;
  AskedValues asked(card.duel);
  ApplyOwnSettings(asked, card, effects, EFC_SET_ATTACK, interim.attack, EFC_SET_DEFENSE, interim.defense);

  RunningValue attack(asked, card, kAttackCodes, interim.attack, reversed);
  RunningValue defense(asked, card, kDefenseCodes, interim.defense, reversed);
  bool swapped = false;
  for (DuelEffect* effect : effects) {
    if (StageOf(effect) != Stage::kMain) continue;
    if (effect->code == EFC_SWAP_ATTACK_DEFENSE) swapped = !swapped;
    attack.ApplyMain(effect);
    defense.ApplyMain(effect);
  }
  for (const Stage stage : {Stage::kLateUpdate, Stage::kFinal, Stage::kAfterSwap, Stage::kLastOfAll}) {
    if (stage == Stage::kAfterSwap && swapped) std::swap(interim.attack, interim.defense);
    attack.ApplyStage(effects, stage);
    defense.ApplyStage(effects, stage);
  }
  asked.Charge();
}

void ApplyBaseValueEffects(DuelCard& card) {
  int32_t& attack = card.computing.base_attack;
  int32_t& defense = card.computing.base_defense;
  EffectList effects =
      CollectValueEffects(card, {EFC_SET_BASE_ATTACK, EFC_SET_FINAL_BASE_ATTACK},
                          {EFC_SWAP_BASE_ATTACK_DEFENSE, EFC_SET_BASE_DEFENSE, EFC_SET_FINAL_BASE_DEFENSE});
  AskedValues asked(card.duel);
  ApplyOwnSettings(asked, card, effects, EFC_SET_BASE_ATTACK, attack, EFC_SET_BASE_DEFENSE, defense);
  for (DuelEffect* effect : effects) {
    if (effect->code == EFC_SWAP_BASE_ATTACK_DEFENSE) {
      std::swap(attack, defense);
    } else if (const auto value = ClampedValue(asked, effect, card)) {
      const bool on_attack = effect->code == EFC_SET_BASE_ATTACK || effect->code == EFC_SET_FINAL_BASE_ATTACK;
      (on_attack ? attack : defense) = *value;
    }
  }
  asked.Charge();
}

// The newest of the effects that counts, or nothing.
std::optional<int32_t> NewestValue(DuelCard& card, const EffectList& effects) {
  const std::optional<int32_t> value = NewestValueForCard(card, effects);
  return value ? std::optional(Clamp(*value)) : std::nullopt;
}

}  // namespace

AttackDefense DuelCard::CalculateBaseAttackDefense() {
  if (!HasMonsterProperties()) return {};
  const AttackDefense printed = PrintedValues(*this);
  if (KeepsPrintedValues(*this)) return printed;
  const PropertyGuard guard(*this, Property::kBaseAttackDefense);
  if (!guard.nested()) {
    computing.base_attack = Clamp(printed.attack);
    computing.base_defense = Clamp(printed.defense);
    ApplyBaseValueEffects(*this);
  }
  return {computing.base_attack, computing.base_defense};
}

AttackDefense DuelCard::CalculateAttackDefense() {
  if (assume_kind == APROP_ATTACK) return {.attack = static_cast<int32_t>(assume_value)};
  if (assume_kind == APROP_DEFENSE) return {.defense = HasDefense(*this) ? static_cast<int32_t>(assume_value) : 0};
  if (!HasMonsterProperties()) return {};
  const AttackDefense printed = PrintedValues(*this);
  if (KeepsPrintedValues(*this)) return printed;
  const PropertyGuard guard(*this, Property::kAttackDefense);
  if (!guard.nested()) {
    // The scripts behind the base values may already ask for these.
    computing.attack = Clamp(printed.attack);
    computing.defense = Clamp(printed.defense);
    const AttackDefense base = CalculateBaseAttackDefense();
    computing.attack = base.attack;
    computing.defense = base.defense;
    ApplyValueEffects(*this);
  }
  return {computing.attack, computing.defense};
}

int32_t DuelCard::GetBattleAttack() {
  const std::optional<int32_t> value = NewestValue(*this, CollectEffects(EFC_SET_BATTLE_ATTACK));
  return value ? *value : GetAttack();
}

int32_t DuelCard::GetBattleDefense() {
  const std::optional<int32_t> value = NewestValue(*this, CollectEffects(EFC_SET_BATTLE_DEFENSE));
  return value ? *value : GetDefense();
}

}  // namespace vantor
