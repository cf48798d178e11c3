// The damage step: its windows, the damage calculation, and the destruction of the monsters that lost.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/flow/battle_unit.h"
#include "core/flow/prompt_texts.h"

namespace vantor {
namespace {

// One side's entry in the battle message, indexed by role. A direct attack leaves the target's
// entry at its defaults, so the message has the same shape in both cases.
struct BattleReport {
  PackedLocation place;
  AttackDefense values;
  bool destroyed = false;
};

// The battle message tells the hosts these values, so the next query need not.
BattleReport BeginReport(DuelCard* card) {
  const AttackDefense values = card->CalculateAttackDefense();
  card->query_memory.attack = values.attack;
  card->query_memory.defense = values.defense;
  // Clears what an earlier battle may have left behind. This has to come before MarkLoser, which
  // sets the destroy mark for this battle.
  card->SetStatus(CSTAT_BATTLE_DESTROY_MARK | CSTAT_BATTLE_DESTROYED, false);
  return {card->GetPackedLocation(), values};
}

// Answers whether the loser really is to be destroyed.
bool MarkLoser(DuelCard* loser, DuelCard* winner) {
  const DuelEffect* protection = loser->GetAffectingEffectWithTarget(EFC_INDESTRUCTIBLE_BY_BATTLE, winner);
  if (protection) loser->field().WriteCardHint(protection->owner);
  loser->SetStatus(CSTAT_BATTLE_DESTROY_MARK, !protection);
  return !protection;
}

// Records why and by whom the card is destroyed, and where it will go, without moving it yet. The
// winner must not be null, which ChooseDestroyed checks.
void StampBattleDestruction(DuelCard* loser, DuelCard* winner) {
  constexpr int kRedirectSequenceShift = 16;
  // The old reason is saved before the lines below overwrite it.
  loser->SaveReason();
  loser->computing.reason_card = loser->current.reason_card;
  loser->current.reason_effect = nullptr;
  loser->current.reason = WHY_BATTLE;
  loser->current.reason_card = winner;
  loser->current.reason_player = winner->current.controller;
  DuelEffect* redirect = winner->GetAffectingEffect(EFC_BATTLE_DESTROY_REDIRECT);
  // The redirect value packs two bytes: the low one is the zone, the one from bit 16 the sequence.
  // A value of 0x10008 gives zone 8 and sequence 1. Plain ZONE_GRAVE leaves the sequence at 0.
  const uint32_t where =
      redirect && loser->HasPrintedType(CTYPE_MONSTER) ? redirect->EvaluateIntForCard(loser) : ZONE_GRAVE;
  loser->destination = {loser->owner, FACE_UP, static_cast<uint8_t>(where),
                        static_cast<uint8_t>(where >> kRedirectSequenceShift)};
  loser->SetStatus(CSTAT_BEING_DESTROYED, true);
}

}  // namespace

// Turns the target up without changing its stance: face-down attack becomes face-up attack, and
// face-down defense becomes face-up defense. The change is only queued, so the card is still
// face-down when this returns.
void FlipAttackTarget(DuelField& field) {
  DuelCard* target = field.attack_target;
  if (!target || !target->IsPosition(FACE_DOWN)) return;
  const uint8_t position = target->IsPosition(FACE_DOWN_ATTACK) ? FACE_UP_ATTACK : FACE_UP_DEFENSE;
  field.QueueChangeCardPosition(target, nullptr, PLAYER_NONE, position, 0, /*enable=*/true);
  field.QueueAdjust();
}

// Built afresh from the field's current attacker and target on each call, with the attacker first,
// so a changed target is seen at once.
CardVector BattleUnit::Battlers() const { return target_ ? CardVector{attacker_, target_} : CardVector{attacker_}; }

// Being on the field is not enough. The id must also be one of the two recorded, so a card whose
// id has changed since then no longer takes part.
bool BattleUnit::IsStillInBattle(const DuelCard* battler) const {
  return battler->IsLocation(ZONE_MONSTER) && std::ranges::count(flow_.battle_relation_ids, battler->real_field_id) > 0;
}

void BattleUnit::RaiseBattleEvent(uint32_t code, uint8_t by_player) {
  for (DuelCard* card : Battlers()) field_.RaiseSingleEvent(card, code, nullptr, 0, by_player, 0, RoleOf(card));
  field_.RaiseEvent(nullptr, code, nullptr, 0, by_player, 0);
  field_.ProcessEvents();
}

void BattleUnit::OpenWindow(uint32_t text, TriggerWindow window) {
  field_.WriteEventHint(text);
  field_.QueueCollectTriggers(window);
}

// Held triggers go in front of the newer ones. Splicing empties the held lists, so the second call
// in DamageStepEnd adds nothing twice; that call is needed for a cancelled battle, which jumps
// past Battled.
void BattleUnit::ReleaseFlipTriggers() {
  flow_.hold_flip_triggers = false;
  flow_.new_forced_triggers.splice(flow_.new_forced_triggers.begin(), flow_.held_forced_flip);
  flow_.new_optional_triggers.splice(flow_.new_optional_triggers.begin(), flow_.held_optional_flip);
}

// Flip effects, and the effects by which a card destroys itself, wait until damage has been calculated.
StepResult BattleUnit::EnterDamageStep() {
  field_.phase = STEP_DAMAGE;
  field_.self_destroy_check_off = flow_.hold_flip_triggers = true;
  flow_.in_chain_attack = flow_.damage_calculated = state_.is_replay = false;
  for (DuelCard* card : Battlers()) card->battle_controller = card->current.controller;
  // Taken again at the start of the damage step; IsStillInBattle measures the battlers against
  // these ids when it comes to destruction.
  RecordBattlerIds(field_);
  // Counts only attacks that get this far, unlike attacks_declared, which also grows for attacks
  // that were given up or negated.
  ++attacker_->attacked_count;
  attacker_->attacked_tally.Add(target_);
  ++field_.activity_counts.battles[player_];
  field_.QueueAdjust();
  return StepResult::kContinue;
}

StepResult BattleUnit::DamageStepStart() {
  field_.duel.Write(DMSG_DAMAGE_STEP_BEGIN);
  RaiseBattleEvent(EVC_DAMAGE_STEP_START);
  OpenWindow(kTextDamageStepStart, kDamageStepWindow);
  return StepResult::kContinue;
}

StepResult BattleUnit::FlipTarget() {
  if (IsCancelled()) return GoTo(BattleStep::kDamageStepEnd);
  // Kept from before the flip, because BeforeCalculation must still be able to tell that the
  // target was face-down once it has been turned up.
  for (DuelCard* card : Battlers()) card->computing.position = card->current.position;
  FlipAttackTarget(field_);
  return StepResult::kContinue;
}

StepResult BattleUnit::BeforeCalculation() {
  // The two positions are combined bit by bit, so a target counts if it was face-down before the
  // flip or still is.
  const bool was_face_down = target_ && ((target_->computing.position | target_->current.position) & FACE_DOWN);
  // The id is read again after the flip. If it has changed, the old one would make IsStillInBattle
  // drop the target, and it would escape destruction.
  if (was_face_down && target_->IsLocation(ZONE_MONSTER))
    flow_.battle_relation_ids[kTargetRole] = target_->real_field_id;
  RaiseBattleEvent(EVC_BEFORE_DAMAGE_CALC);
  field_.hint_timing[player_] = HTIME_DAMAGE_STEP;
  OpenWindow(kTextBeforeDamageCalculation, {});
  return StepResult::kContinue;
}

StepResult BattleUnit::EnterCalculation() {
  // Tested before the phase changes, so a battle cancelled here has no calculation phase to undo.
  // CheckCalculation, which comes later, does have to.
  if (IsCancelled()) return GoTo(BattleStep::kDamageStepEnd);
  field_.phase = STEP_DAMAGE_CALC;
  field_.QueueAdjust();
  return StepResult::kContinue;
}

// The damage is worked out in advance, for the scripts that read it in this window.
StepResult BattleUnit::DuringCalculation() {
  field_.CalculateBattleDamage();
  RaiseBattleEvent(EVC_DAMAGE_CALCULATING);
  field_.hint_timing[player_] = HTIME_DAMAGE_CALC;
  OpenWindow(kTextDuringDamageCalculation, kDamageStepWindow);
  return StepResult::kContinue;
}

// A battle cancelled in the calculation window must leave that phase properly: its effects are
// reset and the phase goes back to STEP_DAMAGE before the jump to the end.
StepResult BattleUnit::CheckCalculation() {
  if (!IsCancelled()) return StepResult::kContinue;
  field_.ResetPhaseEffects(STEP_DAMAGE_CALC);
  field_.QueueAdjust();
  field_.phase = STEP_DAMAGE;
  return GoTo(BattleStep::kDamageStepEnd);
}

// Fixes the result of the battle. Both reports are begun first, then the damage is calculated
// again, since effects in the last window may have changed the values; protection is checked next,
// and only then is the message written.
StepResult BattleUnit::Calculate() {
  std::array<BattleReport, 2> reports{};
  for (DuelCard* card : Battlers()) reports[RoleOf(card)] = BeginReport(card);
  if (target_) {
    // Remembered for RaiseDestructionEvents, which runs after further windows in which control of
    // a monster may change.
    flow_.battle_players = {attacker_->current.controller, target_->current.controller};
    const bool between_opponents = attacker_->current.controller != target_->current.controller;
    for (DuelCard* card : Battlers()) card->SetStatus(CSTAT_OPPONENT_BATTLE, between_opponents);
  }
  const BattleOutcome outcome = field_.CalculateBattleDamage();
  // MarkLoser is reached only for a monster that lost, so a survivor's protection is neither
  // consulted nor shown. In a direct attack neither call happens, as there is no loser.
  reports[kAttackerRole].destroyed = outcome.attacker_destroyed && MarkLoser(attacker_, target_);
  reports[kTargetRole].destroyed = outcome.target_destroyed && MarkLoser(target_, attacker_);
  ByteWriter message = field_.duel.Write(DMSG_BATTLE);
  for (const BattleReport& report : reports) {
    message.Location(report.place).I32(report.values.attack).I32(report.values.defense).U8(report.destroyed);
  }

  state_.damage_effect = outcome.reason_effect;
  flow_.battle_damage_dealer = DamageDealer::kNone;
  if (DuelCard* dealer = outcome.damage_card) {
    flow_.battle_damage_reason_player = dealer->current.controller;
    flow_.battle_damage_dealer = dealer == attacker_ ? DamageDealer::kAttacker : DamageDealer::kTarget;
    // Damage that an effect has taken over is not battle damage, so it raises no battle damage
    // events. It is still dealt in DealDamage.
    if (!outcome.reason_effect) AnnounceBattleDamage(dealer);
  }
  field_.ProcessEvents();
  flow_.damage_calculated = true;
  return StepResult::kContinue;
}

// Each player who takes damage gets a round of events: one for each battler, then one for the
// field that names the dealer. The event carries the amount, and players with 0 are passed over.
void BattleUnit::AnnounceBattleDamage(DuelCard* dealer) {
  const uint8_t by_player = dealer->current.controller;
  for (const uint8_t player : field_.TurnOrder()) {
    const int32_t damage = flow_.battle_damage[player];
    if (damage == 0) continue;
    for (DuelCard* card : Battlers()) {
      field_.RaiseSingleEvent(card, EVC_BATTLE_DAMAGE_CALCULATED, nullptr, 0, by_player, player, damage);
    }
    field_.RaiseEvent(dealer, EVC_BATTLE_DAMAGE_CALCULATED, nullptr, 0, by_player, player, damage);
  }
}

// Queues the damage that Calculate settled and leaves the calculation phase. The amounts are not
// worked out again.
StepResult BattleUnit::DealDamage() {
  field_.phase = STEP_DAMAGE;
  field_.hint_timing[player_] = 0;
  flow_.in_chain_attack = false;
  for (DuelCard* card : Battlers()) card->battled_tally.Add(OpponentOf(card));
  // The dealer was stored as a role, so it is turned back into a card here through the current
  // attacker and target.
  const DamageDealer dealer = flow_.battle_damage_dealer;
  DuelCard* reason_card = dealer == DamageDealer::kAttacker ? attacker_
                          : dealer == DamageDealer::kTarget ? target_
                                                            : nullptr;
  for (const uint8_t player : {0, 1}) {
    if (flow_.battle_damage[player] <= 0) continue;
    // One effect decides the reason for both players: with damage_effect set, the damage counts as
    // effect damage, otherwise as battle damage.
    field_.QueueDamage(state_.damage_effect, state_.damage_effect ? WHY_EFFECT : WHY_BATTLE,
                       flow_.battle_damage_reason_player, reason_card, player, flow_.battle_damage[player]);
  }
  // Effects that last for the calculation end here. The queued damage already carries its amount,
  // so the reset does not alter it.
  field_.ResetPhaseEffects(STEP_DAMAGE_CALC);
  field_.QueueAdjust();
  return StepResult::kContinue;
}

StepResult BattleUnit::ChooseDestroyed() {
  CardSet losers;
  for (DuelCard* card : Battlers()) {
    // The mark alone does not condemn a card. It may have left the field since the calculation,
    // and without an opponent there is no winner to name as the reason.
    if (card->TestStatus(CSTAT_BATTLE_DESTROY_MARK) && IsStillInBattle(card) && OpponentOf(card)) {
      StampBattleDestruction(card, OpponentOf(card));
      losers.insert(card);
    }
  }
  for (DuelCard* card : Battlers()) card->SetStatus(CSTAT_BATTLE_DESTROY_MARK, false);
  // Both lists are emptied before the destroy check is queued, so that DestroySubstitutes finds
  // only entries made for this battle.
  flow_.battle_destroy_substitutes.clear();
  flow_.replace_links.clear();
  if (losers.empty()) return StepResult::kContinue;
  // The group is held because it must outlive this step: the check, MarkDestroyed and Destroy all
  // use it, with windows between them.
  state_.destroyed = field_.duel.CreateHeldGroup(losers);
  field_.QueueBattleDestroyCheck(state_.destroyed);
  return StepResult::kContinue;
}

StepResult BattleUnit::DestroySubstitutes() {
  if (!flow_.battle_destroy_substitutes.empty()) {
    field_.QueueDestroy(flow_.battle_destroy_substitutes, nullptr, WHY_EFFECT | WHY_SUBSTITUTE, PLAYER_NONE);
  }
  if (!flow_.replace_links.empty()) field_.QueueHeldReplacements();
  field_.QueueAdjust();
  return StepResult::kContinue;
}

// The losers count as destroyed from now on, but stay on the field until the end of the damage step.
StepResult BattleUnit::MarkDestroyed() {
  // No group was made if nobody lost; an empty set then stands in and the loop does nothing.
  for (DuelCard* card : state_.destroyed ? state_.destroyed->cards : CardSet()) {
    card->SetStatus(CSTAT_BATTLE_DESTROYED, true);
    card->SetStatus(CSTAT_BEING_DESTROYED, false);
    card->AdjustAffectedCards();
  }
  // Cards may destroy themselves again, now that the damage is dealt and the losers are marked.
  // DamageStepEnd repeats this for battles that were cancelled earlier.
  field_.self_destroy_check_off = false;
  field_.QueueAdjust();
  return StepResult::kContinue;
}

// A scripted battle pauses here, until the chain that asked for it has ended.
StepResult BattleUnit::Battled() {
  ReleaseFlipTriggers();
  RaiseBattleEvent(EVC_BATTLED, PLAYER_NONE);
  if (!state_.is_scripted) return StepResult::kContinue;
  // This unit ends here, so the losers are handed to the parked one, which needs them to carry on
  // with the battle.
  flow_.parked_damage_unit.destroyed = state_.destroyed;
  return StepResult::kFinished;
}

StepResult BattleUnit::AfterCalculation() {
  // Added to the timings already set and for both players, while the earlier steps overwrite the
  // turn player's entry.
  for (uint32_t& timing : field_.hint_timing) timing |= HTIME_BATTLED;
  OpenWindow(kTextAfterDamageCalculation, kDamageStepWindow);
  return StepResult::kContinue;
}

StepResult BattleUnit::Destroy() {
  // The group is taken out of the state, so it is queued for destruction once.
  if (DuelGroup* destroyed = std::exchange(state_.destroyed, nullptr)) {
    // The effects of the last window may have moved a loser away. It keeps its new place instead
    // of being destroyed there.
    std::erase_if(destroyed->cards, [&](const DuelCard* card) { return !IsStillInBattle(card); });
    field_.QueueBattleDestroy(destroyed);
  }
  field_.QueueAdjust();
  return StepResult::kContinue;
}

// A finished battle and a cancelled one meet here, so the flags and held triggers are settled
// again for those that skipped the middle steps. The jump is needed because the next step does not
// have the next number.
StepResult BattleUnit::DamageStepEnd() {
  field_.self_destroy_check_off = false;
  flow_.damage_calculated = true;
  ReleaseFlipTriggers();
  // Has to run before the loop below clears CSTAT_BATTLE_DESTROYED, which is how the losers are
  // recognized.
  if (target_) RaiseDestructionEvents();
  RaiseBattleEvent(EVC_DAMAGE_STEP_END);
  for (DuelCard* card : Battlers()) card->SetStatus(CSTAT_BATTLE_DESTROYED, false);
  OpenWindow(kTextDamageStepEnd, kDamageStepWindow);
  return GoTo(BattleStep::kLeaveDamageStep);
}

// Sends three events for each loser to the single cards first, then one group event of each kind.
// If both monsters fell, each is winner and loser at once and appears in both groups.
void BattleUnit::RaiseDestructionEvents() {
  CardSet winners;
  CardSet losers;
  for (DuelCard* loser : Battlers()) {
    const uint32_t reason = loser->current.reason;
    // The reason is checked along with the status, so a marked card whose current reason is no
    // longer battle raises none of these events.
    if (!loser->TestStatus(CSTAT_BATTLE_DESTROYED) || !(reason & WHY_BATTLE)) continue;
    DuelCard* winner = OpponentOf(loser);
    const uint8_t by_player = flow_.battle_players[RoleOf(winner)];
    field_.RaiseSingleEvent(winner, EVC_BATTLE_DESTROYING, nullptr, reason, by_player, 0, RoleOf(winner));
    field_.RaiseSingleEvent(loser, EVC_BATTLE_DESTROYED, nullptr, reason, by_player, 0, RoleOf(loser));
    field_.RaiseSingleEvent(loser, EVC_DESTROYED, nullptr, reason, by_player, 0, RoleOf(loser));
    winners.insert(winner);
    losers.insert(loser);
  }
  if (losers.empty()) return;
  field_.RaiseGroupEvent(winners, EVC_BATTLE_DESTROYING, nullptr, 0, 0, 0);
  field_.RaiseGroupEvent(losers, EVC_BATTLE_DESTROYED, nullptr, 0, 0, 0);
  field_.RaiseGroupEvent(losers, EVC_DESTROYED, nullptr, 0, 0, 0);
}

StepResult BattleUnit::LeaveDamageStep() {
  for (DuelCard* card : Battlers()) card->SetStatus(CSTAT_OPPONENT_BATTLE, false);
  // Emptied only now, after DamageStepEnd has used it to name the winner's player.
  flow_.battle_players = {PLAYER_NONE, PLAYER_NONE};
  field_.phase = STEP_BATTLE_STEP;
  field_.duel.Write(DMSG_DAMAGE_STEP_END);
  field_.ResetPhaseEffects(STEP_DAMAGE);
  field_.QueueAdjust();
  // A scripted battle has no command menu to return to, so its unit ends.
  if (state_.is_scripted) return StepResult::kFinished;
  return GoTo(BattleStep::kOfferCommands);
}

}  // namespace vantor
