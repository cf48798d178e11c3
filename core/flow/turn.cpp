// The course of a duel: one unit that leads through the phases of a turn, and then starts again for the other player.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/flow/ended_effects.h"
#include "core/flow/prompt_texts.h"

namespace vantor {
namespace {

// The numbers are the order in which a turn runs, and a step that has to leave this order jumps
// with ContinueAt. The value 3 belongs to no step, which is why Draw names the standby phase as
// its successor instead of answering kContinue.
enum class TurnStep : uint16_t {
  kBeginTurn = 0,
  kOpenDrawPhase = 1,
  kDraw = 2,
  kOpenStandbyPhase = 4,
  kStandbyWindow = 5,
  kOpenMainPhase1 = 6,
  kBeforeMainPhase1Commands = 7,
  kCommandsOfMainPhase1 = 8,
  kOpenBattlePhase = 9,
  kBattleStartWindow = 10,
  kBattle = 11,
  kOpenMainPhase2 = 12,
  kTriggersOfMainPhase2 = 13,
  kCommandsOfMainPhase2 = 14,
  kOpenEndPhase = 15,
  kTriggersOfEndPhase = 16,
  kEndWindow = 17,
  kEndTurn = 18,
  kPassTurn = 19,
};

// From this rule on, whoever begins does not draw in the first turn.
constexpr int32_t kNoFirstDrawRule = 3;

// Lives in the processing unit, not in Turn, so it outlasts the single step. PassTurn replaces it
// as a whole.
struct TurnState {
  uint8_t player = 0;
  // Set once the battle phase has been repeated, which limits the repetition to one per turn.
  bool battle_repeated = false;
};

void ForgetAttacks(DuelCard* card) {
  card->attack_announce_count = card->attacks_declared = card->attacked_count = 0;
  for (CardTally* tally : {&card->attack_targets_tally, &card->attacked_tally, &card->battled_tally}) tally->clear();
}

// The lists are taken out with std::exchange before they are walked, so whatever is added
// meanwhile waits for the next call instead of disturbing the loop. Events give up their hold on
// card groups first, because only then can the groups that nobody holds be found.
void DeleteLeftovers(DuelField& field) {
  field.flow.expired_events.splice(field.flow.expired_events.end(), field.flow.spent_events);
  for (const RaisedEvent& event : std::exchange(field.flow.expired_events, {})) {
    field.duel.LetGoOfHeldGroup(event.cards);
  }
  field.duel.LetGoOfUnheldEventGroups();
  for (DuelEffect* effect : std::exchange(field.flow.removed_effects, {})) field.duel.DeleteEffect(effect);
  LetGoOfEndedEffects(field);
}

void ResetCardsForTurn(const PlayerState& player) {
  for (DuelCard* card : player.Monsters()) {
    card->SetStatus(CSTAT_THIS_TURN, false);
    card->indestructible_counts.clear();
    card->attack_all_usable = true;
    ForgetAttacks(card);
  }
  for (DuelCard* card : player.Spells()) {
    card->SetStatus(CSTAT_SET_TURN, false);
    card->indestructible_counts.clear();
  }
}

// Clears what is counted per turn, for both players at once. Effects with EFP_COUNT_BOTH are
// passed over, so their use count is not restored here.
void ResetCountsForTurn(DuelField& field) {
  field.code_limit_counts.turn.clear();
  field.activity_counts = {};
  field.summon_count = {};
  field.extra_summon_used = {};
  for (auto& uses : field.special_summon_code_uses) uses.clear();
  for (DuelEffect* effect : field.count_limited_effects) {
    if (!effect->HasProperty(EFP_COUNT_BOTH)) effect->RestoreCountLimit();
  }
  // Only the counts go back to zero; the entries stay, so the counters remain registered under
  // their ids.
  for (auto& counters : field.custom_activity_counters) {
    for (auto& [id, counter] : counters) counter.counts = {};
  }
  if (!(field.global_flags & GFLAG_SPSUMMON_COUNT)) return;
  for (const DuelEffect* effect : field.spsummon_limit_effects) {
    DuelCard* handler = effect->GetHandler();
    if (handler && !effect->HasProperty(EFP_COUNT_BOTH)) handler->summon_limit_tally = {};
  }
}

// Built anew for every step by StepTurn, so it holds nothing but references. What a later step
// needs has to be in state_ or in the field.
class Turn {
 public:
  Turn(DuelField& field, ProcessingUnit& unit)
      : field_(field), flow_(field.flow), unit_(unit), state_(unit.State<TurnState>()) {}

  // Carries out one step. A step mostly queues work and returns, and a later step reads what that
  // work has left, such as the reply to a command prompt.
  StepResult Run() {
    switch (unit_.Step<TurnStep>()) {
      case TurnStep::kBeginTurn: return BeginTurn();
      case TurnStep::kOpenDrawPhase: return OpenDrawPhase();
      case TurnStep::kDraw: return Draw();
      case TurnStep::kOpenStandbyPhase: return OpenStandbyPhase();
      case TurnStep::kStandbyWindow: return StandbyWindow();
      case TurnStep::kOpenMainPhase1: return OpenMainPhase1();
      case TurnStep::kBeforeMainPhase1Commands: return StepResult::kContinue;
      case TurnStep::kCommandsOfMainPhase1: return TakeCommands();
      case TurnStep::kOpenBattlePhase: return OpenBattlePhase();
      case TurnStep::kBattleStartWindow: return BattleStartWindow();
      case TurnStep::kBattle: return Battle();
      case TurnStep::kOpenMainPhase2: return OpenMainPhase2();
      case TurnStep::kTriggersOfMainPhase2: return CollectPendingTriggers();
      case TurnStep::kCommandsOfMainPhase2: return TakeCommands();
      case TurnStep::kOpenEndPhase: return OpenEndPhase();
      case TurnStep::kTriggersOfEndPhase: return CollectPendingTriggers();
      case TurnStep::kEndWindow: return EndWindow();
      case TurnStep::kEndTurn: return EndTurn();
      case TurnStep::kPassTurn: return PassTurn();
    }
    return StepResult::kFinished;
  }

 private:
  // The counts are raised before anything asks for them, so the first turn of the duel is number
  // 1. A turn that is skipped has by then been counted and announced as well.
  StepResult BeginTurn() {
    DeleteLeftovers(field_);
    for (const PlayerState& player : field_.players) ResetCardsForTurn(player);
    ResetCountsForTurn(field_);
    ++field_.turn_count;
    ++field_.player_turn_count[state_.player];
    field_.turn_player = state_.player;
    field_.duel.Write(DMSG_NEW_TURN).U8(state_.player);
    // No swap in turn 1; from turn 2 on, the side whose turn begins changes partners.
    if ((field_.options & DOPT_TAG) && field_.turn_count != 1) field_.SwapTagPartners(state_.player);
    // Jumps to the end of the turn, so EVC_TURN_END is still raised and the turn is still passed
    // on.
    if (IsUnder(EFC_SKIP_TURN)) return Skip({STEP_DRAW, STEP_STANDBY, STEP_END}, TurnStep::kEndTurn);
    flow_.no_quick_window = false;
    EnterPhase(STEP_DRAW);
    return RaisePhaseStart();
  }

  // The window state is cleared before EVC_BEFORE_DRAW is raised, so the triggers tested below are
  // not left over from the start of the phase. Skipping the phase also leaps over Draw, and with
  // it the draw itself.
  StepResult OpenDrawPhase() {
    ClearWindowState();
    if (IsUnder(EFC_SKIP_DRAW)) return Skip({STEP_DRAW}, TurnStep::kOpenStandbyPhase);
    WritePhase();
    Raise(EVC_BEFORE_DRAW);
    field_.WriteHint(HINT_EVENT_TEXT, state_.player, kTextBeforeDraw);
    if (TriggersPending()) field_.QueueCollectTriggers(kResponsesOnlyWindow);
    return StepResult::kContinue;
  }

  StepResult Draw() {
    // Under rule 3, turn 1 gives a count of 0 and no draw is queued, while turn 2 asks
    // GetDrawCount. Under rule 2, turn 1 draws too.
    const bool draws = field_.rule < kNoFirstDrawRule || field_.turn_count > 1;
    if (const int32_t count = draws ? field_.GetDrawCount(state_.player) : 0; count > 0) {
      field_.QueueDraw(nullptr, WHY_RULE, state_.player, state_.player, count);
      field_.QueueCollectTriggers();
    }
    field_.QueuePhaseWindow(STEP_DRAW);
    return unit_.ContinueAt(TurnStep::kOpenStandbyPhase);
  }

  StepResult OpenStandbyPhase() {
    EnterPhase(STEP_STANDBY);
    ClearWindowState();
    if (IsUnder(EFC_SKIP_STANDBY)) return Skip({STEP_STANDBY}, TurnStep::kOpenMainPhase1);
    WritePhase();
    Raise(EVC_PHASE_START_BASE + STEP_STANDBY);
    return StepResult::kContinue;
  }

  StepResult StandbyWindow() {
    // True unless the newest event is the start of this very phase. If it is and no trigger is
    // pending, collecting is left out and only the phase window is queued.
    const bool something_happened =
        flow_.new_events.empty() || flow_.new_events.back().code != EVC_PHASE_START_BASE + STEP_STANDBY;
    if (TriggersPending() || something_happened) field_.QueueCollectTriggers();
    field_.QueuePhaseWindow(STEP_STANDBY);
    return StepResult::kContinue;
  }

  StepResult OpenMainPhase1() {
    EnterPhase(STEP_MAIN1);
    return RaisePhaseStart();
  }

  // Serves both main phases and tells them apart by field_.phase. After main phase 1,
  // OpenBattlePhase reads the chosen command from the reply.
  StepResult TakeCommands() {
    ClearWindowState();
    WritePhase();
    if (field_.phase == STEP_MAIN2) field_.hand_shuffle_allowed = true;
    field_.QueueIdleCommand();
    return StepResult::kContinue;
  }

  StepResult OpenBattlePhase() {
    // Has to come before EnterPhase, so that a player who goes straight to the end phase is never
    // counted as having entered a battle phase.
    if (field_.reply.Int() == MAIN_COMMAND_TO_END) return unit_.ContinueAt(TurnStep::kOpenEndPhase);
    EnterPhase(STEP_BATTLE_START);
    ClearWindowState();
    // Counted ahead of the skip test, so a battle phase skipped by an effect counts too. Such a
    // skip leads to the end phase, without a main phase 2.
    ++field_.activity_counts[ACTV_BATTLE_PHASE][state_.player];
    WritePhase();
    if (IsUnder(EFC_SKIP_BATTLE))
      return Skip({STEP_BATTLE_START, STEP_BATTLE_STEP, STEP_BATTLE}, TurnStep::kOpenEndPhase);
    return RaisePhaseStart();
  }

  StepResult BattleStartWindow() {
    if (TriggersPending()) field_.QueueCollectTriggers();
    field_.QueuePhaseWindow(STEP_BATTLE_START);
    return StepResult::kContinue;
  }

  StepResult Battle() {
    EnterPhase(STEP_BATTLE_STEP);
    ClearWindowState();
    flow_.in_chain_attack = false;
    field_.QueueBattle();
    return StepResult::kContinue;
  }

  // The battle has left its closing command in the reply, and after it whether another battle phase is due.
  StepResult OpenMainPhase2() {
    // The exchange runs only if another battle phase is due. The first time it finds false, sets
    // true and goes back; a second request finds true and goes on to main phase 2.
    if (field_.reply.Int(1) != 0 && !std::exchange(state_.battle_repeated, true)) {
      // Both sides forget their attacks, so the repeated battle phase starts with clean records.
      for (const PlayerState& player : field_.players) std::ranges::for_each(player.Monsters(), ForgetAttacks);
      return unit_.ContinueAt(TurnStep::kOpenBattlePhase);
    }
    flow_.skip_main2 = field_.reply.Int() == BATTLE_COMMAND_TO_END;
    EnterPhase(STEP_MAIN2);
    return RaisePhaseStart();
  }

  StepResult CollectPendingTriggers() {
    if (TriggersPending()) field_.QueueCollectTriggers();
    return StepResult::kContinue;
  }

  StepResult OpenEndPhase() {
    EnterPhase(STEP_END);
    if (IsUnder(EFC_SKIP_END)) return Skip({STEP_END}, TurnStep::kEndTurn);
    WritePhase();
    return RaisePhaseStart();
  }

  StepResult EndWindow() {
    ClearWindowState();
    field_.QueuePhaseWindow(STEP_END);
    return StepResult::kContinue;
  }

  StepResult EndTurn() { return RaiseAndAdjust(EVC_TURN_END); }

  // NonTurnPlayer still refers to the turn that is ending, since turn_player changes only in
  // BeginTurn. Naming just the player puts battle_repeated back to false.
  StepResult PassTurn() {
    ClearWindowState();
    state_ = {.player = field_.NonTurnPlayer()};
    return unit_.ContinueAt(TurnStep::kBeginTurn);
  }

  // What would have ended with a skipped phase ends all the same.
  StepResult Skip(std::initializer_list<uint16_t> phases, TurnStep next) {
    for (const uint16_t phase : phases) field_.ResetPhaseEffects(phase);
    field_.QueueAdjust();
    return unit_.ContinueAt(next);
  }

  void EnterPhase(uint16_t phase) {
    field_.phase = phase;
    field_.phase_activity = false;
  }

  void Raise(uint32_t code) {
    field_.RaiseEvent(nullptr, code, nullptr, 0, state_.player, state_.player);
    field_.ProcessRaisedEvents();
  }

  // The adjustment is only queued, so it happens after the step has returned and before the next
  // one.
  StepResult RaiseAndAdjust(uint32_t code) {
    Raise(code);
    field_.QueueAdjust();
    return StepResult::kContinue;
  }

  void ClearWindowState() {
    flow_.new_forced_triggers.clear();
    flow_.new_optional_triggers.clear();
    flow_.forced_quick.clear();
    flow_.new_delayed_quick.clear();
  }

  // Takes the event code from field_.phase, so EnterPhase must have been called first.
  StepResult RaisePhaseStart() { return RaiseAndAdjust(EVC_PHASE_START_BASE + field_.phase); }
  void WritePhase() { field_.duel.Write(DMSG_NEW_PHASE).U16(field_.phase); }
  bool IsUnder(uint32_t code) { return field_.GetPlayerAffectingEffect(state_.player, code) != nullptr; }
  bool TriggersPending() const { return !flow_.new_forced_triggers.empty() || !flow_.new_optional_triggers.empty(); }

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
  TurnState& state_;
};

}  // namespace

void DuelField::QueueTurn(uint8_t player) { AddUnit(PROC_TURN).With(TurnState{player}); }

StepResult DuelField::StepTurn(ProcessingUnit& unit) { return Turn(*this, unit).Run(); }

}  // namespace vantor
