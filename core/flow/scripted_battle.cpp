// A battle that an effect makes two monsters fight, wherever the duel stands. It borrows the damage calculation of the
// battle phase at once, and the end of the damage step when the chain has ended. An attack that it interrupts is over.
#include "core/constants/messages.h"
#include "core/flow/battle_unit.h"

namespace vantor {
namespace {

// One battle takes two units. The first runs kBegin and kCalculate, parks its state and finishes;
// the second starts at kEndDamageStep with a copy of that state. A battle that can't take place
// goes from kBegin straight to kRestore.
enum class ScriptedStep : uint16_t { kBegin = 0, kCalculate = 1, kEndDamageStep = 2, kRestore = 3 };

// A null target is accepted and means an attack without a target; a null attacker is not allowed.
bool CanFight(const DuelCard* attacker, const DuelCard* target) {
  return attacker->IsLocation(ZONE_MONSTER) && (!target || target->IsLocation(ZONE_MONSTER));
}

// Only one battle can wait for the end of the chain. The newer one takes over what the older had interrupted, and the
// older one's losers are destroyed now.
void SupersedeParkedBattle(DuelField& field, DamageCalculationState& state) {
  DamageCalculationState& parked = field.flow.parked_damage_unit;
  // Begin has already swapped, so these are the fighters of the older battle and not of the new
  // one.
  for (DuelCard* card : {state.attacker, state.attack_target}) {
    if (card) card->SetStatus(CSTAT_OPPONENT_BATTLE, false);
  }
  state.attacker = parked.attacker;
  state.attack_target = parked.attack_target;
  state.interrupted_phase = parked.interrupted_phase;
  DuelGroup* losers = std::exchange(parked.destroyed, nullptr);
  if (!losers) return;
  // Keeps only the losers that are still in a monster zone and still marked; the mark is then
  // cleared before their destruction is queued.
  std::erase_if(losers->cards, [](const DuelCard* card) {
    return !card->IsLocation(ZONE_MONSTER) || !card->TestStatus(CSTAT_BATTLE_DESTROYED);
  });
  for (DuelCard* card : losers->cards) card->SetStatus(CSTAT_BATTLE_DESTROYED, false);
  field.QueueBattleDestroy(losers);
}

StepResult Begin(DuelField& field, ProcessingUnit& unit, DamageCalculationState& state) {
  const ScriptedDamageCalc other = field.flow.scripted_damage_calc;
  const bool can_fight = CanFight(state.attacker, state.attack_target);
  // While another scripted battle is under way, a new one goes ahead only if it counts as an
  // attack and can be fought. Otherwise it ends here, before anything has been changed.
  if (other != ScriptedDamageCalc::kNone && !(state.counts_as_attack && can_fight)) return StepResult::kFinished;
  field.flow.scripted_damage_calc = ScriptedDamageCalc::kRunning;
  // After the swaps the field holds the new fighters and the state holds the interrupted ones,
  // which Restore puts back.
  std::swap(field.attacker, state.attacker);
  std::swap(field.attack_target, state.attack_target);
  state.interrupted_phase = field.phase;
  if (!can_fight) return unit.ContinueAt(ScriptedStep::kRestore);
  // Has to come after the swaps and the saving of the phase, since it overwrites the saved values
  // with those of the older battle. Restore then returns to what came before both.
  if (other == ScriptedDamageCalc::kRunning) SupersedeParkedBattle(field, state);
  DuelCard* attacker = field.attacker;
  DuelCard* target = field.attack_target;
  if (state.counts_as_attack) {
    ++field.activity_counts[ACTV_ATTACK][field.turn_player];
    ++field.activity_counts.battles[field.turn_player];
    field.UpdateCustomActivityCard(attacker, ACTV_ATTACK, field.turn_player);
  }
  attacker->attack_targets_tally.Add(target);
  field.SpendAttackerAttack();
  WriteAttack(field);
  field.phase = STEP_DAMAGE;
  field.duel.Write(DMSG_DAMAGE_STEP_BEGIN);
  RecordBattlerIds(field);
  ++attacker->attacked_count;
  FlipAttackTarget(field);
  return StepResult::kContinue;
}

StepResult Calculate(DuelField& field, const DamageCalculationState& state) {
  field.phase = STEP_DAMAGE_CALC;
  field.QueueBattleDamageCalculation();
  // Parked as a copy, because the unit's own state is freed when the unit finishes.
  field.flow.parked_damage_unit = state;
  return StepResult::kFinished;
}

StepResult EndDamageStep(DuelField& field, const DamageCalculationState& state) {
  // No longer kRunning, so a battle that begins during this step doesn't supersede this one.
  field.flow.scripted_damage_calc = ScriptedDamageCalc::kEnding;
  field.QueueBattleDamageStepEnd(state.destroyed);
  return StepResult::kContinue;
}

StepResult Restore(DuelField& field, const DamageCalculationState& state) {
  // The attacker goes back first, because CountAttackAsOver is given nothing but the field and has
  // to find the interrupted attack there.
  field.attacker = state.attacker;
  field.attack_target = state.attack_target;
  for (DuelCard* card : {state.attacker, state.attack_target}) {
    if (card) card->SetStatus(CSTAT_ATTACK_CANCELLED, true);
  }
  if (state.attacker) CountAttackAsOver(field);
  field.flow.scripted_damage_calc = ScriptedDamageCalc::kNone;
  field.phase = state.interrupted_phase;
  return StepResult::kFinished;
}

}  // namespace

void DuelField::QueueCalculateDamage(DuelCard* card, DuelCard* target, bool counts_as_attack) {
  AddUnit(PROC_CALCULATE_DAMAGE).With(DamageCalculationState{card, target, counts_as_attack});
}

void DuelField::QueueParkedDamageCalculation() {
  AddUnit(PROC_CALCULATE_DAMAGE).With(flow.parked_damage_unit).StartAt(ScriptedStep::kEndDamageStep);
}

StepResult DuelField::StepCalculateDamage(ProcessingUnit& unit) {
  auto& state = unit.State<DamageCalculationState>();
  switch (unit.Step<ScriptedStep>()) {
    case ScriptedStep::kBegin: return Begin(*this, unit, state);
    case ScriptedStep::kCalculate: return Calculate(*this, state);
    case ScriptedStep::kEndDamageStep: return EndDamageStep(*this, state);
    case ScriptedStep::kRestore: break;
  }
  return Restore(*this, state);
}

}  // namespace vantor
