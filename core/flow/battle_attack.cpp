// An attack from the choice of its target to the start of the damage step, with the replay when the defenders change.
#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/flow/battle_unit.h"
#include "core/flow/prompt_texts.h"

namespace vantor {

void WriteAttack(DuelField& field) {
  const DuelCard* target = field.attack_target;
  field.duel.Write(DMSG_ATTACK)
      .Location(field.attacker->GetPackedLocation())
      .Location(target ? target->GetPackedLocation() : PackedLocation());
}

// real_field_id tells the exact card taking part, so later steps can compare ids instead of
// trusting a pointer alone. A direct attack records 0 for the target.
void RecordBattlerIds(DuelField& field) {
  field.flow.battle_relation_ids = {field.attacker->real_field_id,
                                    field.attack_target ? field.attack_target->real_field_id : 0};
}

// Closes the books on an attack that was really made, called by CheckAttack on the way to the
// damage step and by EndAttack when the attack stops short. A direct attack goes into the tally as
// null. GiveUpAttack does not come through here: CountAttack raises attacks_declared for it but
// leaves the tally and SpendAttackerAttack alone.
void CountAttackAsOver(DuelField& field) {
  ++field.attacker->attacks_declared;
  field.attacker->attack_targets_tally.Add(field.attack_target);
  field.SpendAttackerAttack();
}

StepResult BattleUnit::BeginAttack() {
  state_.is_replay = false;
  return IsCancelled() ? GiveUpAttack() : StepResult::kContinue;
}

// Skips the target questions yet still passes through CountAttack, which sees without_target,
// counts the attempt and returns to the command menu before anything is declared.
StepResult BattleUnit::GiveUpAttack() {
  state_.without_target = true;
  return GoTo(BattleStep::kCountAttack);
}

// Sorts the attack into a direct one, a choice or a forced target. With no targets it goes
// straight at the player if direct_attack_ok allows it and is given up otherwise; with targets and
// direct_attack_ok the direct question comes first.
StepResult BattleUnit::ListTargets() {
  flow_.changed_to_direct = false;
  CardVector targets;
  const AttackMode mode = field_.GetAttackTargets(attacker_, targets, flow_.in_chain_attack);
  // Stored before any question is asked, because ReadDirectAttack may go on to AskForTarget
  // without listing the targets again.
  flow_.select_cards = targets;
  if (targets.empty()) return attacker_->direct_attack_ok ? Aim(nullptr) : GiveUpAttack();
  if (attacker_->direct_attack_ok) return AskDirectAttack();
  // Past this line the attacking player has no free choice. A single target is then taken without
  // a prompt, while several go to the defender with AskForTarget(true).
  if (mode != AttackMode::kMustAttackNamed && !IsUnder(EFC_OPPONENT_CHOOSES_ATTACK_TARGET)) return AskForTarget(false);
  if (targets.size() == 1) return Aim(targets.front());
  field_.duel.Write(DMSG_CARDS_TARGETED).U8(1).Location(attacker_->GetPackedLocation());
  return AskForTarget(true);
}

StepResult BattleUnit::AskDirectAttack() {
  if (IsUnder(EFC_OPPONENT_CHOOSES_ATTACK_TARGET)) {
    field_.QueueSelectEffectYesNo(field_.NonTurnPlayer(), attacker_, kTextAskAttackDirectly);
  } else {
    field_.QueueSelectYesNo(player_, kTextAskAttackDirectly);
  }
  return GoTo(BattleStep::kReadDirectAttack);
}

StepResult BattleUnit::ReadDirectAttack() {
  return field_.reply.Int() != 0 ? Aim(nullptr) : AskForTarget(IsUnder(EFC_OPPONENT_CHOOSES_ATTACK_TARGET));
}

// The flag doubles as the index into TurnOrder: false picks its first player, true its second.
// Only the first may decline, and only while attack_cancelable holds, so a defender who chooses
// has to name a card.
StepResult BattleUnit::AskForTarget(bool defender_chooses) {
  const uint8_t chooser = field_.TurnOrder()[defender_chooses];
  field_.WriteSelectHint(chooser, kTextSelectAttackTarget);
  field_.QueueSelectCard(chooser, 1, 1, /*cancelable=*/!defender_chooses && flow_.attack_cancelable);
  return GoTo(BattleStep::kReadTarget);
}

// A first attack that is taken back costs nothing; a replayed one is spent.
StepResult BattleUnit::ReadTarget() {
  const CardVector chosen = field_.ChosenCards();
  if (chosen.empty()) return GoTo(state_.is_replay ? BattleStep::kEndAttack : BattleStep::kOfferCommands);
  return Aim(chosen.front());
}

// target_ is a reference to the field's attack_target, so this assignment changes the field
// itself. The recorded id has to follow it, as later steps compare the card with that id.
StepResult BattleUnit::Aim(DuelCard* target) {
  target_ = target;
  flow_.battle_relation_ids[kTargetRole] = target ? target->real_field_id : 0;
  return GoTo(BattleStep::kCountAttack);
}

StepResult BattleUnit::CountAttack() {
  // A replay continues an attack that was already announced. Counting it again would make one
  // attack look like two to effects that limit or read these counters.
  if (!state_.is_replay) {
    field_.phase_activity = true;
    ++field_.activity_counts[ACTV_ATTACK][player_];
    field_.UpdateCustomActivityCard(attacker_, ACTV_ATTACK, player_);
    ++attacker_->attack_announce_count;
  }
  if (!state_.without_target) return StepResult::kContinue;
  ++attacker_->attacks_declared;
  flow_.in_chain_attack = false;
  return GoTo(BattleStep::kOfferCommands);
}

// Announces the attack and raises its events. A replay writes the message and tells its new target
// again, but does not repeat EVC_ATTACK_DECLARED, since the attack was declared the first time
// round.
StepResult BattleUnit::DeclareAttack() {
  const uint8_t defender = field_.NonTurnPlayer();
  const auto raise = [&](DuelCard* card, uint32_t code, uint8_t event_player) {
    field_.RaiseSingleEvent(card, code, nullptr, 0, 0, event_player);
    field_.RaiseEvent(card, code, nullptr, 0, 0, event_player);
  };
  // Undoes the false that OfferReplay sets for a forced attack, after the target prompt has used
  // it.
  flow_.attack_cancelable = true;
  WriteAttack(field_);
  if (target_) raise(target_, EVC_ATTACK_TARGETED, defender);
  // The lost mark belongs to the previous target. Left set, it would make OpenBattleStepWindow
  // skip the window and CheckAttack offer another replay at once.
  flow_.attack_target_lost = false;
  flow_.battle_cards = field_.DefenderIds();
  if (!state_.is_replay) raise(attacker_, EVC_ATTACK_DECLARED, player_);
  attacker_->battle_controller = attacker_->current.controller;
  flow_.battle_relation_ids[kAttackerRole] = attacker_->real_field_id;
  field_.ProcessEvents();
  field_.hint_timing[player_] = HTIME_ATTACK;
  field_.QueueCollectTriggers();
  return StepResult::kContinue;
}

// An attack that is already cancelled, skipped or without its target gets no window; CheckAttack
// then decides how it goes on.
StepResult BattleUnit::OpenBattleStepWindow() {
  if (IsUnder(EFC_SKIP_BATTLE) || IsCancelled() || flow_.attack_target_lost) return GoTo(BattleStep::kCheckAttack);
  field_.WriteEventHint(kTextBattleStep);
  field_.hint_timing = {HTIME_BATTLE_STEP, HTIME_BATTLE_STEP};
  field_.QueueCollectTriggersAfterContinuous();
  return StepResult::kContinue;
}

// The window opens again after every chain.
StepResult BattleUnit::AfterBattleStepWindow() {
  if (field_.reply.Int() != 0) return GoTo(BattleStep::kOpenBattleStepWindow);
  field_.QueueAdjust();
  return StepResult::kContinue;
}

// Turns a pending negation into the cancelled status, then picks one of three ways on: end, replay
// or damage step.
StepResult BattleUnit::CheckAttack() {
  if (attacker_->GetAffectingEffect(EFC_ATTACK_NEGATED_MARK)) {
    // The mark is used up here, so that one negation is reported once and does not carry over to
    // the attacker's next attack.
    attacker_->ApplyReset(EFC_ATTACK_NEGATED_MARK, RSTF_KIND_CODE);
    field_.duel.Write(DMSG_ATTACK_NEGATED);
    attacker_->SetStatus(CSTAT_ATTACK_CANCELLED, true);
  }
  // Tested before the lost target, so a negated attack ends without the offer of a replay.
  if (IsUnder(EFC_SKIP_BATTLE) || IsCancelled()) return GoTo(BattleStep::kEndAttack);
  if (flow_.attack_target_lost) return OfferReplay();
  CountAttackAsOver(field_);
  return GoTo(BattleStep::kEnterDamageStep);
}

StepResult BattleUnit::OfferReplay() {
  CardVector targets;
  field_.GetAttackTargets(attacker_, targets, flow_.in_chain_attack);
  if (targets.empty() && !attacker_->direct_attack_ok) return GoTo(BattleStep::kEndAttack);
  if (attacker_->GetAffectingEffect(EFC_MUST_ATTACK)) {
    // The prompt is replaced by a ready answer of 1, which ReadReplay takes as a yes. Clearing
    // attack_cancelable closes the other way out, declining in the target prompt.
    field_.reply.SetInt(1);
    flow_.attack_cancelable = false;
  } else {
    field_.QueueSelectYesNo(player_, kTextAskAttackAgain);
  }
  return GoTo(BattleStep::kReadReplay);
}

// Sends the attack back through ListTargets with is_replay set, so that CountAttack skips its
// counters and declining a target leads to EndAttack instead of the command menu.
StepResult BattleUnit::ReadReplay() {
  if (field_.reply.Int() == 0) return GoTo(BattleStep::kEndAttack);
  state_.is_replay = true;
  state_.without_target = false;
  return GoTo(BattleStep::kListTargets);
}

StepResult BattleUnit::EndAttack() {
  // The id was recorded at the declaration. If it no longer matches, the card is not counted as
  // the one that attacked.
  if (attacker_->real_field_id == flow_.battle_relation_ids[kAttackerRole]) CountAttackAsOver(field_);
  flow_.in_chain_attack = false;
  field_.ResetPhaseEffects(STEP_DAMAGE);
  field_.QueueAdjust();
  return GoTo(BattleStep::kOfferCommands);
}

std::set<uint32_t> DuelField::DefenderIds() const {
  std::set<uint32_t> ids;
  for (const DuelCard* monster : players[NonTurnPlayer()].Monsters()) ids.insert(monster->real_field_id);
  return ids;
}

}  // namespace vantor
