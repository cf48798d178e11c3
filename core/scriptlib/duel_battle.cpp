// The `Duel` functions that read and steer a battle.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/flow/battle_unit.h"
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// Checks the attacker before the target and gives null when neither is controlled by the player,
// as on the defending side of a direct attack.
DuelCard* BattlerOf(const DuelField& field, int64_t player) {
  for (DuelCard* card : {field.attacker, field.attack_target}) {
    if (card && card->current.controller == player) return card;
  }
  return nullptr;
}

std::pair<DuelCard*, DuelCard*> GetBattleMonster(ScriptCall& call, int32_t player) {
  // The subtraction is done in 64 bits because the script's number is not checked to be a player:
  // 1 minus the lowest int32_t would overflow in 32. For player 1 the pair is the battler of 1,
  // then that of 0.
  return {BattlerOf(call.field(), player), BattlerOf(call.field(), int64_t{1} - player)};
}

void ChangeBattleDamage(ScriptCall& call, PlayerArg player, int32_t amount, Counted<bool, true> only_if_any) {
  int32_t& damage = call.field().flow.battle_damage[player];
  // By default damage of 0 stays 0: an amount of 500 turns 1000 into 500 but leaves 0 alone. With
  // only_if_any false, 0 becomes 500 too.
  if (damage != 0 || !only_if_any) damage = amount;
}

// The replaced attacker has used up its attack.
void ChangeAttacker(ScriptCall& call, DuelCard* card, Counted<bool> keep_counts) {
  DuelField& field = call.field();
  if (!field.attacker || field.attacker == card) return;
  // Has to run before field.attacker is overwritten, since the field is all it gets to find the
  // old attacker by.
  CountAttackAsOver(field);

  field.attacker = card;
  card->battle_controller = card->current.controller;
  field.flow.battle_relation_ids[kAttackerRole] = card->real_field_id;
  if (keep_counts) return;
  ++card->attack_announce_count;
  // Before the damage step the new attacker has merely announced an attack. From that step on it
  // also counts as having attacked the current target.
  if (field.phase != STEP_DAMAGE) return;
  ++card->attacked_count;
  card->attacked_tally.Add(field.attack_target);
}

bool MayTurnAttackTo(DuelField& field, DuelCard* target) {
  DuelCard* attacker = field.attacker;
  if (!attacker || !attacker->IsAttackable() || attacker->TestStatus(CSTAT_ATTACK_CANCELLED)) return false;
  CardVector targets;
  field.GetAttackTargets(attacker, targets, field.flow.in_chain_attack);
  // A null target means a direct attack. The target list plays no part then, and what refuses it
  // is an EFC_NO_DIRECT_ATTACK effect on the attacker.
  return target ? std::ranges::count(targets, target) > 0 : !attacker->GetAffectingEffect(EFC_NO_DIRECT_ATTACK);
}

bool ChangeAttackTarget(ScriptCall& call, OrNil<DuelCard*> target) {
  DuelField& field = call.field();
  if (!MayTurnAttackTo(field, target)) return false;
  const uint8_t defender = field.NonTurnPlayer();
  field.attack_target = target;
  field.flow.attack_target_lost = false;
  // DefenderIds takes no argument, so the new target must already be stored in the field. The same
  // holds for WriteAttack.
  field.flow.battle_cards = field.DefenderIds();
  WriteAttack(field);
  // A direct attack has no card to raise EVC_ATTACK_TARGETED for, so it ends here with a flag
  // instead.
  if (!target.given) {
    field.flow.changed_to_direct = true;
    return true;
  }
  field.RaiseSingleEvent(target, EVC_ATTACK_TARGETED, nullptr, WHY_SUBSTITUTE, 0, defender);
  field.RaiseEvent(target, EVC_ATTACK_TARGETED, nullptr, WHY_SUBSTITUTE, 0, defender);
  field.ProcessEvents();
  return true;
}

void NegateAttack(ActingCall& call) {
  call.field().QueueNegateAttack();
  // The negation is just queued at this point. The script pauses, and the continuation hands it
  // the yes or no once the queued work is done.
  call.Yield<ReplyBoolContinuation>();
}

void ChainAttack(ScriptCall& call, Counted<DuelCard*> only_target) {
  DuelField& field = call.field();
  if (!field.attacker || !field.attacker->IsSubjectToEffect(field.reason_effect)) return;
  field.flow.in_chain_attack = true;
  field.flow.chain_attacker_id = field.attacker->field_id;
  if (only_target.given) field.flow.chain_attack_only_target = only_target;
}

void CalculateDamage(ActingCall& call, DuelCard* attacker, OrNil<DuelCard*> target, Counted<bool> counts_as_attack) {
  // A card cannot battle itself, so nothing is queued and the script runs on without a pause.
  if (attacker == target) return;
  call.field().QueueCalculateDamage(attacker, target, counts_as_attack);
  call.Yield();
}

constexpr LibraryFunction kFunctions[] = {
    {"GetAttacker", Bind<FieldValue<&DuelField::attacker>>},
    {"GetAttackTarget", Bind<FieldValue<&DuelField::attack_target>>},
    {"GetBattleMonster", Bind<GetBattleMonster>},
    {"IsDamageCalculated", Bind<FlowValue<&FlowState::damage_calculated>>},
    {"GetBattleDamage", [](ScriptCall& call, PlayerArg player) { return call.field().flow.battle_damage[player]; }},
    {"ChangeBattleDamage", Bind<ChangeBattleDamage>, kChangesDuel},
    {"ChangeAttacker", Bind<ChangeAttacker>, kChangesDuel},
    {"ChangeAttackTarget", Bind<ChangeAttackTarget>, kChangesDuel},
    {"NegateAttack", Bind<NegateAttack>, kChangesDuel},
    {"ChainAttack", Bind<ChainAttack>, kChangesDuel},
    {"CalculateDamage", Bind<CalculateDamage>, kChangesDuel},
};

}  // namespace

LibraryTable DuelBattleFunctions() { return kFunctions; }

}  // namespace vantor
