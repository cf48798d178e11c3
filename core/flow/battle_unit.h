// The step machine of the battle phase. Its commands are in battle.cpp, an attack up to the damage step in
// battle_attack.cpp, and the damage step in battle_damage_step.cpp.
#pragma once

#include <cstdint>

#include "core/field/field.h"

namespace vantor {

enum class BattleStep : uint16_t {
  kOfferCommands = 0,
  kCommand = 1,
  kResolveChain = 2,
  kBeginAttack = 3,
  kListTargets = 4,
  kReadDirectAttack = 5,
  kReadTarget = 6,
  kCountAttack = 7,
  kDeclareAttack = 8,
  kOpenBattleStepWindow = 9,
  kAfterBattleStepWindow = 10,
  kCheckAttack = 11,
  kReadReplay = 12,
  kEndAttack = 13,
  kAfterContinuous = 14,
  kEnterDamageStep = 19,
  kDamageStepStart = 20,
  kFlipTarget = 21,
  kBeforeCalculation = 22,
  kEnterCalculation = 23,
  kDuringCalculation = 24,
  kCheckCalculation = 25,
  kCalculate = 26,
  kDealDamage = 27,
  kChooseDestroyed = 28,
  kDestroySubstitutes = 29,
  kMarkDestroyed = 30,
  kBattled = 31,
  kAfterCalculation = 32,
  kDestroy = 33,
  kDamageStepEnd = 34,
  kLeaveDamageStep = 39,
  kAfterLeavingWindow = 40,
  kClosingWindow = 41,
  kFinish = 42,
};

struct BattleState {
  bool is_scripted = false;  // the unit runs only one half of a battle that a script asked for
  uint16_t leaving_command = 0;
  bool another_battle_phase = false;
  bool is_replay = false;
  bool without_target = false;  // the attack ends before anything was attacked
  DuelEffect* damage_effect = nullptr;
  GroupHold destroyed;  // See DamageCalculationState::destroyed.
};

// Indexes of the FlowState arrays that have an entry for each of the two battling monsters. They are also the value of
// the events that each gets.
inline constexpr size_t kAttackerRole = 0;
inline constexpr size_t kTargetRole = 1;

// What a scripted battle shares with an ordinary one. All act on the field's attacker and its target.
void WriteAttack(DuelField& field);
void RecordBattlerIds(DuelField& field);
void CountAttackAsOver(DuelField& field);
void FlipAttackTarget(DuelField& field);

class BattleUnit {
 public:
  BattleUnit(DuelField& field, ProcessingUnit& unit)
      : field_(field),
        flow_(field.flow),
        unit_(unit),
        state_(unit.State<BattleState>()),
        player_(field.turn_player),
        attacker_(field.attacker),
        target_(field.attack_target) {}

  StepResult Run();

 private:
  StepResult GoTo(BattleStep step) { return unit_.ContinueAt(step); }
  bool IsUnder(uint32_t code) { return field_.GetPlayerAffectingEffect(player_, code) != nullptr; }
  bool IsCancelled() const { return attacker_->TestStatus(CSTAT_ATTACK_CANCELLED); }

  bool HasLostItsAttacker() const;
  StepResult OfferCommands();
  StepResult SkipBattlePhase(DuelEffect* skip);
  void ListAttackers();
  StepResult Command();
  StepResult ChooseAttacker(DuelCard* card);
  StepResult AfterContinuous();
  StepResult AfterLeavingWindow();
  StepResult ClosingWindow();
  StepResult Finish();

  StepResult BeginAttack();
  StepResult ListTargets();
  StepResult AskDirectAttack();
  StepResult AskForTarget(bool defender_chooses);
  StepResult ReadDirectAttack();
  StepResult ReadTarget();
  StepResult Aim(DuelCard* target);
  StepResult GiveUpAttack();
  StepResult CountAttack();
  StepResult DeclareAttack();
  StepResult OpenBattleStepWindow();
  StepResult AfterBattleStepWindow();
  StepResult CheckAttack();
  StepResult OfferReplay();
  StepResult ReadReplay();
  StepResult EndAttack();

  StepResult EnterDamageStep();
  StepResult DamageStepStart();
  StepResult FlipTarget();
  StepResult BeforeCalculation();
  StepResult EnterCalculation();
  StepResult DuringCalculation();
  StepResult CheckCalculation();
  StepResult Calculate();
  void AnnounceBattleDamage(DuelCard* dealer);
  StepResult DealDamage();
  StepResult ChooseDestroyed();
  StepResult DestroySubstitutes();
  StepResult MarkDestroyed();
  StepResult Battled();
  StepResult AfterCalculation();
  StepResult Destroy();
  StepResult DamageStepEnd();
  void RaiseDestructionEvents();
  StepResult LeaveDamageStep();

  // The attacker, and its target if it has one.
  CardVector Battlers() const;
  DuelCard* OpponentOf(const DuelCard* battler) const { return battler == attacker_ ? target_ : attacker_; }
  size_t RoleOf(const DuelCard* battler) const { return battler == attacker_ ? kAttackerRole : kTargetRole; }
  bool IsStillInBattle(const DuelCard* battler) const;
  // To each of the battlers and then to the field.
  void RaiseBattleEvent(uint32_t code, uint8_t by_player = 0);
  void OpenWindow(uint32_t text, TriggerWindow window);
  void ReleaseFlipTriggers();

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
  BattleState& state_;
  const uint8_t player_;
  DuelCard*& attacker_;
  DuelCard*& target_;  // null for a direct attack
};

}  // namespace vantor
