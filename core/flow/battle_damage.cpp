// The arithmetic of one battle: who is destroyed, and how much damage each player takes after every effect on it.
#include <algorithm>
#include <optional>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"

namespace vantor {
namespace {

// Of several effects that fix the damage: piercing damage follows the newest, all other damage the smallest.
enum class FixedDamage { kSmallest, kNewest };

// Built for one calculation and then dropped. Compare finds the loser and the raw damage, Hit or
// Pierce books it, and Modify applies sharing, reflection, changes and avoidance in that order.
// Players are array indexes 0 and 1, so 1 - player is the opponent.
class DamageCalculation {
 public:
  explicit DamageCalculation(DuelField& field)
      : field_(field),
        attacker_(field.attacker),
        target_(field.attack_target),
        attacking_(attacker_->current.controller) {}

  BattleOutcome Run() {
    // A controller of PLAYER_NONE would index past the two-player arrays. Such a battle keeps the
    // default outcome with no damage.
    if (attacking_ < PLAYER_NONE && (!target_ || target_->current.controller < PLAYER_NONE)) Compare();
    for (const uint8_t player : {0, 1})
      field_.flow.battle_damage[player] = std::clamp<int64_t>(damage_[player], 0, INT32_MAX);
    // The dealer is withheld when nobody takes damage, which makes Calculate announce nothing and
    // leave the dealer at kNone.
    if (damage_[0] == 0 && damage_[1] == 0) outcome_.damage_card = nullptr;
    return outcome_;
  }

 private:
  // A monster attacking from face-up defense fights with its defense only if the effect's value
  // for it is nonzero. With a value of 0, or no such effect, its attack counts.
  int64_t Strength() {
    const int32_t attack = attacker_->GetBattleAttack();
    DuelEffect* rule =
        attacker_->IsPosition(FACE_UP_DEFENSE) ? attacker_->GetAffectingEffect(EFC_DEFENSE_KEEPS_ATTACK) : nullptr;
    return rule && rule->EvaluateIntForCard(attacker_) != 0 ? attacker_->GetBattleDefense() : attack;
  }

  void Compare() {
    const int64_t strength = Strength();
    if (!target_) {
      if (strength != 0) Hit(attacker_, nullptr, 1 - attacking_, strength);
      return;
    }
    const bool fights_back = target_->IsPosition(FACE_ATTACK);
    // An attack of 2000 against 1500 in attack position gives a margin of 500: the target is
    // destroyed and its controller takes 500. An attack of 1500 against a defense of 2000 gives
    // -500: neither monster falls, but the attacking player takes 500.
    const int64_t margin = strength - (fights_back ? target_->GetBattleAttack() : target_->GetBattleDefense());
    // Equal attack values destroy both monsters, except at 0 against 0, where neither falls. A
    // defending target that ties survives as well.
    const bool even = fights_back && margin == 0 && strength != 0;
    outcome_.target_destroyed = margin > 0 || even;
    outcome_.attacker_destroyed = (fights_back && margin < 0) || even;
    if (margin < 0) Hit(target_, attacker_, attacking_, -margin);
    if (margin > 0) fights_back ? Hit(attacker_, target_, target_->current.controller, margin) : Pierce(margin);
  }

  // `victim` is the player on the side of `struck`, which is null in a direct attack.
  void Face(DuelCard* dealer, DuelCard* struck, uint8_t victim) {
    outcome_.damage_card = dealer;
    victim_ = victim;
    monsters_[victim] = struck;
    monsters_[1 - victim] = dealer;
  }

  // Damage that counts as effect damage skips Modify and stays at its raw amount. The effect is
  // passed out in reason_effect, and DealDamage later uses it as the cause.
  void Hit(DuelCard* dealer, DuelCard* struck, uint8_t victim, int64_t amount) {
    Face(dealer, struck, victim);
    damage_[victim] = amount;
    outcome_.reason_effect = dealer->GetAffectingEffect(EFC_BATTLE_DAMAGE_AS_EFFECT);
    if (!outcome_.reason_effect) Modify(FixedDamage::kSmallest);
  }

  // Piercing damage goes to the opponent of whoever the piercing effect belongs to.
  void Pierce(int64_t amount) {
    const EffectList effects = attacker_->CollectEffects(EFC_PIERCE);
    // Without a piercing effect Face is not called and the damage stays 0, so beating a defender
    // hurts nobody.
    if (effects.empty()) return;
    Face(attacker_, target_, target_->current.controller);
    const auto doubles = [](DuelEffect* effect) {
      return static_cast<uint32_t>(effect->EvaluateInt()) == DAMAGE_DOUBLE;
    };
    // Doubling happens once, however many effects ask for it: 700 becomes 1400, not 2800.
    if (std::ranges::any_of(effects, doubles)) amount *= 2;
    for (const DuelEffect* effect : effects) {
      // Assigned and not added, so two piercing effects of the same player still deal the amount
      // once. Effects belonging to both players damage both of them.
      if (const uint8_t owner = effect->GetHandlerPlayer(); owner < PLAYER_NONE) damage_[1 - owner] = amount;
    }
    Modify(FixedDamage::kNewest);
  }

  // Works on damage_ in place, and the order matters: the damage is first spread or reflected,
  // then changed in size, and avoidance comes last so that nothing can bring damage back for a
  // player who avoids it.
  void Modify(FixedDamage fixed) {
    const uint8_t damaged = damage_[victim_] != 0 ? victim_ : 1 - victim_;
    const bool both = damage_[1 - damaged] != 0 || MonsterHas(1 - victim_, EFC_BOTH_BATTLE_DAMAGE) ||
                      MonsterHas(victim_, EFC_BOTH_BATTLE_DAMAGE);
    // Looked up once for both players before any damage moves, because sharing and reflection
    // below both choose by who has one.
    for (const uint8_t player : VictimFirst()) reflections_[player] = Shield(player, EFC_REFLECT_BATTLE_DAMAGE);
    if (both) {
      damage_[1 - damaged] = damage_[damaged];
      ReflectSharedDamage();
    } else {
      ReflectOrPassOn(damaged);
    }
    const EffectList changes = CollectChanges();
    for (const uint8_t player : {0, 1}) Change(player, changes, fixed);
    for (const uint8_t player : VictimFirst()) {
      if (MonsterHas(1 - player, EFC_NO_BATTLE_DAMAGE) || Shield(player, EFC_AVOID_BATTLE_DAMAGE)) damage_[player] = 0;
    }
  }

  PerPlayer<uint8_t> VictimFirst() const { return {victim_, static_cast<uint8_t>(1 - victim_)}; }
  bool MonsterHas(uint8_t player, uint32_t code) {
    return monsters_[player] && monsters_[player]->GetAffectingEffect(code);
  }

  // The effect that covers a player against the other side's monster: that of the player's own monster, else the
  // player's.
  DuelEffect* Shield(uint8_t player, uint32_t code) {
    DuelEffect* own =
        monsters_[player] ? monsters_[player]->GetAffectingEffectWithTarget(code, monsters_[1 - player]) : nullptr;
    return own ? own : field_.GetPlayerAffectingEffect(player, code);
  }

  // Moves the whole amount and adds it to what the opponent already takes: 500 for each player
  // becomes 0 and 1000.
  void Reflect(uint8_t player) { damage_[1 - player] += std::exchange(damage_[player], 0); }

  // Only one reflection applies; those that the attacking player controls come first.
  void ReflectSharedDamage() {
    const PerPlayer<uint8_t> order{attacking_, static_cast<uint8_t>(1 - attacking_)};
    for (const uint8_t owner : order) {
      for (const uint8_t player : order) {
        if (reflections_[player] && reflections_[player]->GetHandlerPlayer() == owner) return Reflect(player);
      }
    }
  }

  // Say player 0 is to take 600. If player 0 reflects, player 1 takes it, and player 0 takes 600
  // too if player 1 passes damage on. If player 0 only passes it on, both take 600; should player
  // 1 then reflect, player 0 ends with 1200 and player 1 with 0.
  void ReflectOrPassOn(uint8_t damaged) {
    const uint8_t other = 1 - damaged;
    PerPlayer<bool> passes_on{};
    for (const uint8_t player : VictimFirst()) {
      passes_on[player] =
          MonsterHas(player, EFC_ALSO_BATTLE_DAMAGE) || field_.GetPlayerAffectingEffect(player, EFC_ALSO_BATTLE_DAMAGE);
    }
    if (reflections_[damaged]) {
      Reflect(damaged);
      if (passes_on[other]) damage_[damaged] = damage_[other];
    } else if (passes_on[damaged]) {
      damage_[other] += damage_[damaged];
      if (reflections_[other]) Reflect(other);
    }
  }

  // Gathers from the dealer, the struck monster if there is one, and both players. It relies on
  // Face having set damage_card. The list is sorted at the end because Change lets the last fixed
  // value win under kNewest.
  EffectList CollectChanges() {
    EffectList changes;
    outcome_.damage_card->CollectEffects(EFC_CHANGE_BATTLE_DAMAGE, changes, false);
    outcome_.damage_card->CollectEffects(EFC_CHANGE_INVOLVED_BATTLE_DAMAGE, changes, false);
    if (DuelCard* struck = monsters_[victim_])
      struck->CollectEffects(EFC_CHANGE_INVOLVED_BATTLE_DAMAGE, changes, false);
    for (const uint8_t player : VictimFirst())
      field_.FilterPlayerEffects(player, EFC_CHANGE_BATTLE_DAMAGE, changes, false);
    changes.Sort();
    return changes;
  }

  void Change(uint8_t player, const EffectList& changes, FixedDamage rule) {
    std::optional<int32_t> fixed;
    bool doubled = false;
    bool halved = false;
    AskEachOf(field_.duel, changes, WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
      const bool on_players = effect.HasProperty(EFP_TARGETS_PLAYERS);
      if (on_players && !effect.AffectsPlayer(player)) return false;
      // One whose value fails changes nothing, rather than the damage to 0.
      const std::optional<int32_t> answer = on_players ? effect.TryEvaluateInt() : effect.TryEvaluateInt(player);
      if (!answer || !counts()) return false;
      const int32_t value = *answer;
      doubled |= static_cast<uint32_t>(value) == DAMAGE_DOUBLE;
      halved |= static_cast<uint32_t>(value) == DAMAGE_HALF;
      // Under kSmallest, values of 300 and 800 fix the damage at 300 in either order. Under
      // kNewest the later one replaces the earlier.
      if (value >= 0) fixed = rule == FixedDamage::kSmallest ? std::min(value, fixed.value_or(value)) : value;
      return value == 0;
    });
    int64_t& damage = damage_[player];
    // Doubling and halving cancel each other out, and repeats of either add nothing: 1000 with two
    // doublings is 2000, with one of each still 1000. Halving drops the remainder, so 1 becomes 0.
    if (doubled != halved) damage = doubled ? damage * 2 : damage / 2;
    // A fixed amount overrides doubling and halving, but only replaces damage that is still above
    // 0. It cannot create damage for a player who was taking none.
    if (fixed && damage > 0) damage = *fixed;
  }

  DuelField& field_;
  DuelCard* const attacker_;
  DuelCard* const target_;
  const uint8_t attacking_;
  BattleOutcome outcome_;
  // The player whose side was struck. It stays the same when reflection moves the damage to the
  // other player.
  uint8_t victim_ = 0;
  PerPlayer<DuelCard*> monsters_{};  // the one that stands on each player's side of the blow
  PerPlayer<DuelEffect*> reflections_{};
  PerPlayer<int64_t> damage_{};  // wide enough for every doubling
};

}  // namespace

// Runs twice in a damage step, once for the scripts and once for the final result. The stored
// damage is zeroed first, so code reached from the calculation does not read the previous figures.
BattleOutcome DuelField::CalculateBattleDamage() {
  flow.battle_damage = {};
  return DamageCalculation(*this).Run();
}

}  // namespace vantor
