// Which monsters an attacker may attack, and whether it may attack the player directly.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"

namespace vantor {
namespace {

// One search answers one question: ChooseMode settles mode_ and candidates_, and the listing
// methods read both, as they do the extra attack counts that Run fills in between. candidates_ is
// appended to and not cleared first, so an object is good for a single Run.
class AttackTargetSearch {
 public:
  AttackTargetSearch(DuelField& field, DuelCard* attacker, bool chain_attack, bool selecting)
      : field_(field),
        attacker_(attacker),
        chain_attack_(chain_attack),
        selecting_(selecting),
        only_target_(chain_attack ? field.flow.chain_attack_only_target : nullptr) {}

  AttackMode Run(CardVector& targets) {
    // When the restrictions leave nothing, the mode is still returned, targets gains nothing, and
    // direct_attack_ok keeps the false that GetAttackTargets gave it.
    if (!ChooseMode()) return mode_;
    extra_attacks_ = GreatestValue(EFC_EXTRA_ATTACK);
    extra_monster_attacks_ = GreatestValue(EFC_EXTRA_ATTACK_ON_MONSTERS);
    // A chain attack skips the tally, since it comes on top of the attacks already declared.
    if (!chain_attack_ && HasSpentItsAttacks()) {
      ListAttackAllTargets(targets);
    } else {
      const bool defended = ListTargets(targets);
      // Any restriction on the mode rules out a direct attack before MayAttackDirectly is asked.
      attacker_->direct_attack_ok = mode_ == AttackMode::kFree && MayAttackDirectly(defended);
    }
    return mode_;
  }

 private:
  // False when the restrictions leave nothing to attack.
  bool ChooseMode() {
    CardVector must_be_attacked;
    CardVector only_named;
    CardVector must_attack;
    for (DuelCard* monster : field_.players[1 - attacker_->current.controller].Monsters()) {
      candidates_.push_back(monster);
      if (monster->GetAffectingEffect(EFC_MUST_BE_ATTACKED)) must_be_attacked.push_back(monster);
      if (attacker_->GetAffectingEffectWithTarget(EFC_ONLY_ATTACK_MONSTER, monster)) only_named.push_back(monster);
      if (attacker_->GetAffectingEffectWithTarget(EFC_MUST_ATTACK_MONSTER, monster)) must_attack.push_back(monster);
    }
    // This restriction outranks the attacker's own. With two such monsters Restrict returns 2,
    // which is not 1, so there is no target at all.
    if (!must_be_attacked.empty()) return Restrict(AttackMode::kMustBeAttacked, must_be_attacked) == 1;
    // The attacker is asked apart from the list, since the list may be empty although the effect
    // is there: that means nothing to attack, not a free choice.
    if (attacker_->GetAffectingEffect(EFC_ONLY_ATTACK_MONSTER)) {
      return Restrict(AttackMode::kOnlyNamed, only_named) == 1;
    }
    if (attacker_->GetAffectingEffect(EFC_MUST_ATTACK_MONSTER)) {
      return Restrict(AttackMode::kMustAttackNamed, must_attack) > 0;
    }
    return true;
  }

  // Returns the number of monsters left.
  size_t Restrict(AttackMode mode, const CardVector& monsters) {
    mode_ = mode;
    candidates_ = monsters;
    return candidates_.size();
  }

  // The effects do not add up: values 1, 2 and -1 give 2, and with no effect or only negative
  // values the answer is 0. The visitor returns false so that the walk reaches them all, and calls
  // counts() after the evaluation because that call may itself silence the effect.
  int32_t GreatestValue(uint32_t code) {
    int32_t greatest = 0;
    AskEachOf(attacker_->duel, attacker_->CollectEffects(code), WalkCalls::kValue,
              [&](DuelEffect& effect, const auto& counts) {
                const int32_t value = effect.EvaluateIntForCard(attacker_);
                if (counts()) greatest = std::max(greatest, value);
                return false;
              });
    return greatest;
  }

  // A direct attack forfeits the extra attacks on monsters.
  bool HasSpentItsAttacks() const {
    const int32_t made = attacker_->attacks_declared;
    // With no extra attacks and one extra on monsters, a first attack on a monster gives 1 > 0 but
    // not 1 > 1, so another is left; had it been direct, the tally under null would end it.
    return made > extra_attacks_ &&
           (made > extra_monster_attacks_ || attacker_->attack_targets_tally.CountOf(nullptr) != 0);
  }

  bool IsIgnored(DuelCard* monster) {
    return mode_ != AttackMode::kMustBeAttacked &&
           monster->GetAffectingEffectWithTarget(EFC_IGNORED_AS_BATTLE_TARGET, attacker_);
  }

  // A monster that has to be attacked need not be selectable.
  bool IsSelectable(DuelCard* monster) {
    if (!selecting_ || mode_ == AttackMode::kMustBeAttacked || mode_ == AttackMode::kMustAttackNamed) return true;
    return !monster->GetAffectingEffectWithTarget(EFC_CANNOT_BE_BATTLE_TARGET, attacker_) &&
           !attacker_->GetAffectingEffectWithTarget(EFC_CANNOT_SELECT_BATTLE_TARGET, monster);
  }

  // Reached once the ordinary attacks are spent. The effect's value for a monster is how often
  // that monster may be attacked: with 1, a monster already attacked once fails 1 < 1. The
  // comparison is unsigned, so -1 becomes 4294967295, in practice no limit.
  void ListAttackAllTargets(CardVector& targets) {
    DuelEffect* attack_all = attacker_->GetAffectingEffect(EFC_ATTACK_ALL);
    if (!attack_all || !attacker_->attack_all_usable) return;
    for (DuelCard* monster : candidates_) {
      if (!attack_all->EvaluateBool(monster)) continue;
      const auto allowed = static_cast<uint32_t>(attack_all->EvaluateIntForCard(monster));
      const auto made = static_cast<uint32_t>(attacker_->attack_targets_tally.CountOf(monster));
      if (made < allowed && !IsIgnored(monster) && IsSelectable(monster)) targets.push_back(monster);
    }
  }

  // True when some monster stands in the way of a direct attack, be it a target or not.
  bool ListTargets(CardVector& targets) {
    bool defended = false;
    for (DuelCard* monster : candidates_) {
      if (IsIgnored(monster)) continue;
      // Set before the target checks, so a monster that cannot be selected still blocks a direct
      // attack.
      defended = true;
      if ((!only_target_ || monster == only_target_) && IsSelectable(monster)) targets.push_back(monster);
    }
    return defended;
  }

  bool MayAttackDirectly(bool defended) {
    if (defended && !attacker_->GetAffectingEffect(EFC_DIRECT_ATTACK) && !field_.flow.changed_to_direct) return false;
    if (attacker_->GetAffectingEffect(EFC_NO_DIRECT_ATTACK)) return false;
    // Attacks beyond extra_attacks_ are owed to the extra ones on monsters, so they cannot be
    // direct.
    if (!chain_attack_ && extra_monster_attacks_ != 0 && attacker_->attacks_declared > extra_attacks_) return false;
    return !only_target_;
  }

  DuelField& field_;
  DuelCard* attacker_;
  bool chain_attack_;
  bool selecting_;
  // Null means no limit to one monster; it can be set only in a chain attack.
  DuelCard* only_target_;
  AttackMode mode_ = AttackMode::kFree;
  CardVector candidates_;
  int32_t extra_attacks_ = 0;
  int32_t extra_monster_attacks_ = 0;
};

}  // namespace

// Clearing direct_attack_ok first makes each early return mean no direct attack. The controller is
// checked because the search indexes the opponent as 1 minus it. Targets are appended, so the
// caller passes an empty list.
AttackMode DuelField::GetAttackTargets(DuelCard* card, CardVector& targets, bool chain_attack, bool selecting) {
  card->direct_attack_ok = false;
  if (card->current.controller >= PLAYER_NONE) return AttackMode::kFree;
  return AttackTargetSearch(*this, card, chain_attack, selecting).Run(targets);
}

bool DuelField::IsAttackTargetStillValid() {
  DuelCard* const card = attacker;
  if (!card) return false;
  CardVector targets;
  // Not selecting, so the effects that only bar choosing a target are not asked. The call also
  // refreshes direct_attack_ok, which the next line reads.
  GetAttackTargets(card, targets, flow.in_chain_attack, false);
  return attack_target ? std::ranges::find(targets, attack_target) != targets.end() : card->direct_attack_ok;
}

// Keeps attack_all_usable only after an attack on a monster for which the attack-all effect has a
// nonzero value. A direct attack, or one on a monster it does not cover, clears the flag and so
// closes ListAttackAllTargets.
void DuelField::SpendAttackerAttack() {
  DuelCard* const card = attacker;
  if (!card) return;
  if (attack_target) {
    DuelEffect* attack_all = card->GetAffectingEffect(EFC_ATTACK_ALL);
    if (!attack_all || attack_all->EvaluateIntForCard(attack_target) != 0) return;
  }
  card->attack_all_usable = false;
}

}  // namespace vantor
