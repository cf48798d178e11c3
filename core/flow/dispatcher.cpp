// Runs the processing units, one step at a time. The units that a step queues go in front of its own, so the list
// behaves as a stack of nested procedures.
#include <cstdlib>
#include <utility>

#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// What the dispatcher does besides advancing or removing the unit.
enum class Handling {
  kOrdinary,
  kPrompt,          // Until it finishes, the host has to reply, and the unit checks that reply.
  kReporting,       // The host gets control after every step, the last one too.
  kScriptFunction,  // Its event goes with it.
  kLifePoints,      // It may be set aside instead of removed.
};

// A prompt asks in step 0 and checks the answer in step 1. While step 1 doesn't finish, it is run
// again with the next reply, so a prompt never reaches a step 2 by the dispatcher's own count.
constexpr uint16_t kCheckReplyStep = 1;

// A row of the table below that names only a step function gets kOrdinary: no reply is asked of
// the host and nothing but the unit itself is removed.
struct UnitBehaviour {
  StepResult (DuelField::*step)(ProcessingUnit&);
  Handling handling = Handling::kOrdinary;
};

UnitBehaviour BehaviourOf(UnitType type) {
  switch (type) {
    case PROC_ADJUST: return {&DuelField::StepAdjust};
    case PROC_TURN: return {&DuelField::StepTurn};
    case PROC_PAUSE: return {&DuelField::RunPauseUnit, Handling::kReporting};
    case PROC_REFRESH_ZONES: return {&DuelField::StepRefreshZones};
    case PROC_SELECT_IDLE_COMMAND: return {&DuelField::PromptIdleCommand, Handling::kPrompt};
    case PROC_SELECT_EFFECT_YES_NO: return {&DuelField::PromptEffectYesNo, Handling::kPrompt};
    case PROC_SELECT_BATTLE_COMMAND: return {&DuelField::PromptBattleCommand, Handling::kPrompt};
    case PROC_SELECT_YES_NO: return {&DuelField::PromptYesNo, Handling::kPrompt};
    case PROC_SELECT_OPTION: return {&DuelField::PromptOption, Handling::kPrompt};
    case PROC_SELECT_CARD: return {&DuelField::PromptSelectCard, Handling::kPrompt};
    case PROC_SELECT_CHAIN: return {&DuelField::PromptSelectChain, Handling::kPrompt};
    case PROC_SELECT_UNSELECT_CARD: return {&DuelField::PromptSelectUnselectCard, Handling::kPrompt};
    case PROC_SELECT_PLACE: return {&DuelField::PromptSelectPlace, Handling::kPrompt};
    case PROC_SELECT_POSITION: return {&DuelField::PromptSelectPosition, Handling::kPrompt};
    case PROC_SELECT_TRIBUTE_CARDS: return {&DuelField::PromptSelectTribute, Handling::kPrompt};
    case PROC_SELECT_COUNTER: return {&DuelField::PromptSelectCounter, Handling::kPrompt};
    case PROC_SELECT_SUM: return {&DuelField::PromptSelectSum, Handling::kPrompt};
    // Shares its function with PROC_SELECT_PLACE; the unit is passed along, so its type can still
    // be read there.
    case PROC_SELECT_DISABLE_FIELD: return {&DuelField::PromptSelectPlace, Handling::kPrompt};
    case PROC_SORT_CARDS: return {&DuelField::PromptSortCards, Handling::kPrompt};
    // Ordinary although it selects: the dispatcher asks the host for no reply on behalf of this
    // unit, so a question to a player has to come from a prompt unit that it queues.
    case PROC_SELECT_RELEASE: return {&DuelField::RunReleaseSelectUnit};
    case PROC_SELECT_TRIBUTE: return {&DuelField::RunTributeSelectUnit};
    case PROC_COLLECT_TRIGGERS: return {&DuelField::StepCollectTriggers};
    case PROC_QUICK_WINDOW: return {&DuelField::StepQuickWindow};
    case PROC_IDLE_COMMAND: return {&DuelField::StepIdleCommand};
    case PROC_PHASE_WINDOW: return {&DuelField::StepPhaseWindow};
    case PROC_BATTLE: return {&DuelField::StepBattle};
    case PROC_CALCULATE_DAMAGE: return {&DuelField::StepCalculateDamage};
    case PROC_ADD_CHAIN: return {&DuelField::StepAddChain};
    case PROC_SOLVE_CHAIN: return {&DuelField::StepSolveChain};
    case PROC_RUN_CONTINUOUS: return {&DuelField::StepRunContinuous};
    case PROC_RUN_COST: return {&DuelField::StepRunCost, Handling::kScriptFunction};
    case PROC_RUN_OPERATION: return {&DuelField::StepRunOperation, Handling::kScriptFunction};
    case PROC_RUN_TARGET: return {&DuelField::StepRunTarget, Handling::kScriptFunction};
    case PROC_DESTROY: return {&DuelField::RunDestroyUnit};
    case PROC_RELEASE: return {&DuelField::RunReleaseUnit};
    case PROC_SEND_TO: return {&DuelField::RunSendToUnit};
    case PROC_MOVE_TO_FIELD: return {&DuelField::RunMoveToFieldUnit};
    case PROC_CHANGE_POSITION: return {&DuelField::RunChangePositionUnit};
    case PROC_REPLACE_OPERATION: return {&DuelField::RunReplaceEffectUnit};
    case PROC_DESTROY_REPLACE: return {&DuelField::RunDestroyReplaceUnit};
    case PROC_RELEASE_REPLACE: return {&DuelField::RunReleaseReplaceUnit};
    case PROC_SEND_REPLACE: return {&DuelField::RunSendToReplaceUnit};
    case PROC_SUMMON: return {&DuelField::RunNormalSummonUnit};
    case PROC_SPECIAL_SUMMON_RULE: return {&DuelField::RunProcedureSummonUnit};
    case PROC_SPECIAL_SUMMON: return {&DuelField::RunSpecialSummonUnit};
    case PROC_FLIP_SUMMON: return {&DuelField::RunFlipSummonUnit};
    case PROC_MSET: return {&DuelField::RunMonsterSetUnit};
    case PROC_SSET: return {&DuelField::RunSpellTrapSetUnit};
    case PROC_SPECIAL_SUMMON_STEP: return {&DuelField::RunSpecialSummonStepUnit};
    case PROC_SSET_GROUP: return {&DuelField::RunGroupSetUnit};
    case PROC_DRAW: return {&DuelField::RunDrawUnit};
    case PROC_DAMAGE: return {&DuelField::RunDamageUnit, Handling::kLifePoints};
    case PROC_RECOVER: return {&DuelField::RunRecoverUnit, Handling::kLifePoints};
    case PROC_EQUIP: return {&DuelField::RunEquipUnit};
    case PROC_GET_CONTROL: return {&DuelField::RunGetControlUnit};
    case PROC_SWAP_CONTROL: return {&DuelField::RunSwapControlUnit};
    case PROC_RULE_REMOVAL: return {&DuelField::RunRuleRemovalUnit};
    case PROC_ZONE_SHORTAGE: return {&DuelField::RunZoneShortageUnit};
    case PROC_PAY_LP_COST: return {&DuelField::RunPayLpCostUnit};
    case PROC_REMOVE_COUNTER: return {&DuelField::RunRemoveCounterUnit};
    case PROC_NEGATE_ATTACK: return {&DuelField::RunNegateAttackUnit};
    case PROC_ACTIVATE_EFFECT: return {&DuelField::RunActivateEffectUnit};
    // Unlike a prompt, a reporting unit moves from step to step by default, and the step that
    // finishes it still returns RUN_NEEDS_REPLY.
    case PROC_ANNOUNCE_RACE: return {&DuelField::PromptAnnounceRace, Handling::kReporting};
    case PROC_ANNOUNCE_ATTRIBUTE: return {&DuelField::PromptAnnounceAttribute, Handling::kReporting};
    case PROC_ANNOUNCE_CARD: return {&DuelField::PromptAnnounceCard, Handling::kReporting};
    case PROC_ANNOUNCE_NUMBER: return {&DuelField::PromptAnnounceNumber, Handling::kReporting};
    case PROC_TOSS_DICE: return {&DuelField::RunTossDiceUnit};
    case PROC_TOSS_COIN: return {&DuelField::RunTossCoinUnit};
    case PROC_ROCK_PAPER_SCISSORS: return {&DuelField::RunRockPaperScissorsUnit};
    case PROC_CHOOSE_FUSION_MATERIAL: return {&DuelField::RunChooseFusionMaterialUnit};
    case PROC_SELECT_SYNCHRO_MATERIAL: return {&DuelField::RunSynchroMaterialSelectUnit};
    case PROC_SELECT_XYZ_MATERIAL: return {&DuelField::RunXyzMaterialSelectUnit};
    case PROC_DISCARD_HAND: return {&DuelField::RunDiscardHandUnit};
    case PROC_DISCARD_DECK: return {&DuelField::RunDiscardDeckUnit};
    case PROC_SORT_DECK_TOP: return {&DuelField::RunSortDeckTopUnit};
    case PROC_REMOVE_OVERLAY: return {&DuelField::RunRemoveOverlayUnit};
  }
  // The switch has no default, so a new unit type needs its own case above; a unit without one
  // ends the whole process here.
  std::abort();
}

// Expects the finished unit to be still at the front of the list. The reference to it is dead once
// pop_front has run.
void RemoveHeadUnit(FlowState& flow, Handling handling) {
  ProcessingUnit& unit = flow.units.front();
  // A finished unit's step is not advanced, so this sees the step it ended on. The node moves over
  // with its state intact and will go on at kResumedLpStep once QueueDeferredLpUnits has put it
  // back.
  if (handling == Handling::kLifePoints && unit.step == kDeferredLpStep) {
    unit.step = kResumedLpStep;
    flow.deferred_lp_units.splice(flow.deferred_lp_units.end(), flow.units, flow.units.begin());
    return;
  }
  flow.units.pop_front();
  // RunFunction puts the queued events in front when a function starts, in the order of their
  // units. With events e1 and e2 queued for two units, the first runs with e1 in front; dropping
  // e1 here leaves e2 in front for the second. It has to wait until the unit finishes, as a
  // function that yields still needs its event.
  if (handling == Handling::kScriptFunction && !flow.script_events.empty()) flow.script_events.pop_front();
}

// One word carries both the number of message bytes waiting and the flags, so the size must stay
// below the lowest flag bit.
uint32_t RunWord(const DuelInstance& duel, uint32_t flags) {
  return static_cast<uint32_t>(duel.message_buffer.size()) | flags;
}

}  // namespace

// Units added during one step run in the order they were added. The reference stays valid when the
// node is later moved to the main list, so callers can fill in the unit after adding it.
ProcessingUnit& DuelField::AddUnit(UnitType type) { return flow.pending_units.emplace_back(type); }

// Runs a single step of the front unit and tells the host how to go on.
uint32_t DuelField::ProcessUnits() {
  // What the last step queued goes in front of the unit that queued it: if A stays and has queued
  // B and C, the list becomes B, C, A, and A's next step sees their results. Units queued between
  // two calls are taken in here too.
  flow.units.splice(flow.units.begin(), flow.pending_units);
  if (flow.units.empty()) return RunWord(duel, RUN_DUEL_OVER);

  ProcessingUnit& unit = flow.units.front();
  const auto [step, handling] = BehaviourOf(unit.type);
  // Set before the call and read after it, so that the step can choose another successor.
  unit.next_step = handling == Handling::kPrompt ? kCheckReplyStep : unit.step + 1;
  // New units wait in pending_units meanwhile, which keeps this unit at the front for
  // RemoveHeadUnit.
  const bool finished = (this->*step)(unit) == StepResult::kFinished;
  if (finished) {
    RemoveHeadUnit(flow, handling);
  } else {
    unit.step = unit.next_step;
  }
  // A prompt that finishes has accepted its reply, so the next unit can run without another.
  const bool needs_reply = handling == Handling::kReporting || (handling == Handling::kPrompt && !finished);
  if (needs_reply) flow.adjust_rounds = 0;
  return RunWord(duel, needs_reply ? RUN_NEEDS_REPLY : 0);
}

// The summon must be the unit queued last, and no ProcessUnits call may come in between, since
// that empties pending_units. A summon deferred earlier is replaced.
void DuelField::DeferQueuedSummon(DuelCard* card) {
  flow.deferred_summon_unit = std::move(flow.pending_units.back());
  flow.pending_units.pop_back();
  flow.deferred_summon_card = card;
}

// Does nothing but clear the card when no summon is held. The reset is needed because an optional
// that was moved from still counts as filled, and the summon would be queued twice.
void DuelField::QueueDeferredSummon() {
  if (flow.deferred_summon_unit) flow.pending_units.push_back(std::move(*flow.deferred_summon_unit));
  flow.deferred_summon_unit.reset();
  flow.deferred_summon_card = nullptr;
}

// Keeps the order in which the units were set aside and leaves the deferred list empty, so a
// second call adds nothing.
void DuelField::QueueDeferredLpUnits() { flow.pending_units.splice(flow.pending_units.end(), flow.deferred_lp_units); }

}  // namespace vantor
