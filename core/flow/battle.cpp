// The battle phase's commands: the turn player attacks or activates effects until choosing to move on.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/flow/battle_unit.h"
#include "core/flow/prompt_texts.h"
#include "core/flow/windows.h"

namespace vantor {

// A scripted battle that was asked for outside a chain ends with some later chain, and may take the attacker with it.
bool BattleUnit::HasLostItsAttacker() const {
  // Depends on the numeric order of BattleStep: the steps between these two need an attacker.
  // kAfterContinuous is excepted because it follows an activation, when none has been chosen.
  const auto step = unit_.Step<BattleStep>();
  return !attacker_ && step >= BattleStep::kBeginAttack && step <= BattleStep::kLeaveDamageStep &&
         step != BattleStep::kAfterContinuous;
}

StepResult BattleUnit::Run() {
  if (HasLostItsAttacker()) {
    // Must not outlive the battle: while it is set, adjustments pass over rule violations and
    // unfit equips.
    field_.self_destroy_check_off = false;
    ReleaseFlipTriggers();
    // A scripted battle has no commands to return to, so it ends here, while a regular one resumes
    // in the battle step.
    if (state_.is_scripted) return StepResult::kFinished;
    field_.phase = STEP_BATTLE_STEP;
    return GoTo(BattleStep::kOfferCommands);
  }
  switch (unit_.Step<BattleStep>()) {
    case BattleStep::kOfferCommands: return OfferCommands();
    case BattleStep::kCommand: return Command();
    case BattleStep::kResolveChain: QueueChainResolution(field_); return GoTo(BattleStep::kOfferCommands);
    case BattleStep::kAfterContinuous: return AfterContinuous();

    case BattleStep::kBeginAttack: return BeginAttack();
    case BattleStep::kListTargets: return ListTargets();
    case BattleStep::kReadDirectAttack: return ReadDirectAttack();
    case BattleStep::kReadTarget: return ReadTarget();
    case BattleStep::kCountAttack: return CountAttack();
    case BattleStep::kDeclareAttack: return DeclareAttack();
    case BattleStep::kOpenBattleStepWindow: return OpenBattleStepWindow();
    case BattleStep::kAfterBattleStepWindow: return AfterBattleStepWindow();
    case BattleStep::kCheckAttack: return CheckAttack();
    case BattleStep::kReadReplay: return ReadReplay();
    case BattleStep::kEndAttack: return EndAttack();

    case BattleStep::kEnterDamageStep: return EnterDamageStep();
    case BattleStep::kDamageStepStart: return DamageStepStart();
    case BattleStep::kFlipTarget: return FlipTarget();
    case BattleStep::kBeforeCalculation: return BeforeCalculation();
    case BattleStep::kEnterCalculation: return EnterCalculation();
    case BattleStep::kDuringCalculation: return DuringCalculation();
    case BattleStep::kCheckCalculation: return CheckCalculation();
    case BattleStep::kCalculate: return Calculate();
    case BattleStep::kDealDamage: return DealDamage();
    case BattleStep::kChooseDestroyed: return ChooseDestroyed();
    case BattleStep::kDestroySubstitutes: return DestroySubstitutes();
    case BattleStep::kMarkDestroyed: return MarkDestroyed();
    case BattleStep::kBattled: return Battled();
    case BattleStep::kAfterCalculation: return AfterCalculation();
    case BattleStep::kDestroy: return Destroy();
    case BattleStep::kDamageStepEnd: return DamageStepEnd();
    case BattleStep::kLeaveDamageStep: return LeaveDamageStep();

    case BattleStep::kAfterLeavingWindow: return AfterLeavingWindow();
    case BattleStep::kClosingWindow: return ClosingWindow();
    case BattleStep::kFinish: break;
  }
  return Finish();
}

StepResult BattleUnit::OfferCommands() {
  field_.LetGoOfUnseenEvents();
  flow_.select_chains.clear();
  // A granted chain attack keeps its attacker and its only target through this step; without one,
  // both are wiped so that they cannot affect the next attack.
  if (!flow_.in_chain_attack) {
    flow_.chain_attacker_id = 0;
    flow_.chain_attack_only_target = nullptr;
  }
  flow_.changed_to_direct = false;
  attacker_ = target_ = nullptr;
  if (DuelEffect* skip = field_.GetPlayerAffectingEffect(player_, EFC_SKIP_BATTLE)) return SkipBattlePhase(skip);
  OfferCommandActivations(field_);
  ListAttackers();
  // Set anew for each choice, because ChooseAttacker turns it off when a cost is paid.
  flow_.attack_cancelable = true;
  field_.QueueSelectBattleCommand(player_);
  return StepResult::kContinue;
}

// An effect with a value ends the phase at once; one without leaves its closing window.
StepResult BattleUnit::SkipBattlePhase(DuelEffect* skip) {
  // Recorded as though the player had chosen to go on to the second main phase, since Finish
  // reports this value.
  state_.leaving_command = BATTLE_COMMAND_TO_MAIN2;
  // Asked before the reset below, so that an effect which ends with it still counts.
  state_.another_battle_phase = IsUnder(EFC_EXTRA_BATTLE_PHASE);
  const bool at_once = skip->EvaluateInt() != 0;
  if (at_once) field_.hint_timing[player_] = 0;
  // Ending at once closes the whole phase. Otherwise only the battle step is over, as the window
  // for the phase is still to come.
  field_.ResetPhaseEffects(at_once ? STEP_BATTLE : STEP_BATTLE_STEP);
  field_.QueueAdjust();
  if (!at_once) {
    field_.phase = STEP_BATTLE;
    field_.QueuePhaseWindow(STEP_BATTLE);
  }
  return GoTo(BattleStep::kFinish);
}

void BattleUnit::ListAttackers() {
  CardVector attackers;
  CardVector first_attackers;
  bool must_attack = false;
  // When attacks are forbidden, the list stays empty and must_attack false, so the player remains
  // free to leave.
  if (!IsUnder(EFC_CANNOT_DECLARE_ATTACK)) {
    for (DuelCard* card : field_.players[player_].Monsters()) {
      if (!card->IsChainAttackable(player_)) continue;
      CardVector targets;
      field_.GetAttackTargets(card, targets, flow_.in_chain_attack && card->field_id == flow_.chain_attacker_id);
      // Without targets, a monster is offered only if it may attack directly.
      if (targets.empty() && !card->direct_attack_ok) continue;
      attackers.push_back(card);
      if (card->GetAffectingEffect(EFC_ATTACKS_FIRST)) first_attackers.push_back(card);
      // Reached only by monsters that can attack now; one that must attack but cannot does not
      // hold the player in the phase.
      if (card->GetAffectingEffect(EFC_MUST_ATTACK)) must_attack = true;
    }
  }
  // If some monsters attack first, only they are offered: one of three attackers with that effect
  // makes a list of one.
  flow_.attackable_cards = first_attackers.empty() ? attackers : first_attackers;
  flow_.ep_allowed = !must_attack;
  flow_.to_main2_allowed = !must_attack && !IsUnder(EFC_CANNOT_ENTER_MAIN2);
}

StepResult BattleUnit::Command() {
  const uint16_t command = field_.reply.U16(0);
  const uint16_t index = field_.reply.U16(1);
  // The index counts into the list that ListAttackers built for this question, so the list has to
  // stay unchanged until the answer is read.
  if (command == BATTLE_COMMAND_ATTACK) return ChooseAttacker(flow_.attackable_cards[index]);
  if (command == BATTLE_COMMAND_ACTIVATE) {
    // True leads to resolving a chain; false means there is none, and AfterContinuous does the
    // adjusting instead.
    return GoTo(StartCommandActivation(field_, index) ? BattleStep::kResolveChain : BattleStep::kAfterContinuous);
  }
  // Kept in the state because later answers reuse the reply; Finish writes it back there.
  state_.leaving_command = command;
  QueueLeavingWindow(field_, kTextBattleStepEnd, HTIME_BATTLE_END);
  return GoTo(BattleStep::kAfterLeavingWindow);
}

// Once a cost has been paid for it, the attack cannot be taken back.
StepResult BattleUnit::ChooseAttacker(DuelCard* card) {
  state_.without_target = false;
  attacker_ = card;
  card->SetStatus(CSTAT_ATTACK_CANCELLED, false);
  // Controller and id are noted now, as the adjustment compares against them to tell whether this
  // is still the same attacker.
  card->battle_controller = card->current.controller;
  flow_.battle_relation_ids[kAttackerRole] = card->real_field_id;
  // Choosing another monster gives up the chain attack, and with it the right that was tied to the
  // first one's id.
  if (flow_.in_chain_attack && flow_.chain_attacker_id != card->field_id) {
    flow_.in_chain_attack = false;
    flow_.chain_attacker_id = 0;
  }
  EffectList costs = field_.FilterPlayerEffects(player_, EFC_ATTACK_COST);
  card->CollectEffects(EFC_ATTACK_COST, costs);
  for (DuelEffect* cost : costs) {
    // A cost without an operation has nothing to carry out, so it leaves the attack cancelable.
    if (cost->operation == 0) continue;
    flow_.attack_cancelable = false;
    field_.QueueRunOperation(cost, player_);
    field_.QueueAdjust();
  }
  return GoTo(BattleStep::kBeginAttack);
}

StepResult BattleUnit::AfterContinuous() {
  field_.AdjustInstantly();
  // Follows the instant adjustment, so that triggers are collected from a board already brought up
  // to date.
  field_.QueueCollectTriggers();
  return GoTo(BattleStep::kOfferCommands);
}

StepResult BattleUnit::AfterLeavingWindow() {
  // Something was activated in the leaving window, so the player does not leave yet: the chain
  // resolves and the commands are offered again.
  if (!flow_.chain.empty()) {
    QueueChainResolution(field_);
    return GoTo(BattleStep::kOfferCommands);
  }
  field_.ClearChainLimits(flow_.chain_limits);
  field_.ResetPhaseEffects(STEP_BATTLE_STEP);
  field_.QueueAdjust();
  return StepResult::kContinue;
}

StepResult BattleUnit::ClosingWindow() {
  // Asked before the closing window opens, so what happens in that window no longer changes the
  // answer.
  state_.another_battle_phase = IsUnder(EFC_EXTRA_BATTLE_PHASE);
  field_.phase = STEP_BATTLE;
  field_.QueuePhaseWindow(STEP_BATTLE);
  field_.QueueAdjust();
  return StepResult::kContinue;
}

StepResult BattleUnit::Finish() {
  attacker_ = target_ = nullptr;
  // The two reply slots are the result of the phase: how the player left, and whether another
  // battle phase follows.
  field_.reply.SetInt(0, state_.leaving_command);
  field_.reply.SetInt(1, state_.another_battle_phase);
  return StepResult::kFinished;
}

void DuelField::QueueBattle() { AddUnit(PROC_BATTLE); }

void DuelField::QueueBattleDamageCalculation() {
  // Enters in the middle of the sequence, at the calculation, with no command or declaration
  // before it. The scripted mark lets Run finish if the attacker is lost.
  AddUnit(PROC_BATTLE).With(BattleState{.is_scripted = true}).StartAt(BattleStep::kCalculate);
}

void DuelField::QueueBattleDamageStepEnd(DuelGroup* destroyed) {
  // Takes up a battle whose calculation is done, so the caller hands in the destroyed cards that
  // the skipped steps would have determined.
  AddUnit(PROC_BATTLE)
      .With(BattleState{.is_scripted = true, .destroyed = destroyed})
      .StartAt(BattleStep::kAfterCalculation);
}

StepResult DuelField::StepBattle(ProcessingUnit& unit) { return BattleUnit(*this, unit).Run(); }

}  // namespace vantor
