// The units that run an effect's cost, target and operation functions as coroutines, so that these can ask a player or
// wait for an operation, and the unit that runs a continuous effect through them.
#include "core/flow/windows.h"

namespace vantor {
namespace {

constexpr uint16_t kStartFunction = 0;  // every later step resumes it
// Cost and target functions also answer whether they could be carried out. This argument says: do it.
constexpr int kCarryOut = 1;

struct FunctionState {
  uint8_t player = PLAYER_NONE;
  ScriptRef function = 0;
  bool callers_shuffle_check_off = false;
  ScriptHost::CoroutineHold coroutine;  // While it waits for the core.
};

void QueueFunction(DuelField& field, UnitType type, DuelEffect* effect, uint8_t player, const RaisedEvent& event) {
  field.flow.queued_script_events.push_back(event);
  field.AddUnit(type).With(FunctionState{player}).effect = effect;
}

// The usual arguments go in front of any that the caller has added.
void BeginFunction(DuelField& field, ProcessingUnit& unit, FunctionState& state) {
  ScriptHost& host = field.duel.script_host;
  if (unit.type != PROC_RUN_OPERATION) host.AddParamsAtFront(kCarryOut);
  host.AddParamsAtFront(unit.effect, state.player, field.flow.script_events.front());
  if (field.flow.script_step_depth++ == 0) field.hand_reshuffle_pending = field.deck_reshuffle_pending = {};
  state.callers_shuffle_check_off = std::exchange(field.shuffle_check_off, false);
}

// Piles are shuffled once, when the outermost function is done with them.
void EndFunction(DuelField& field, const FunctionState& state) {
  field.reason_effect = nullptr;
  field.reason_player = PLAYER_NONE;
  if (--field.flow.script_step_depth == 0) field.ShuffleMarkedPiles();
  field.shuffle_check_off = state.callers_shuffle_check_off;
}

StepResult RunFunction(DuelField& field, ProcessingUnit& unit, ScriptRef EffectData::*function) {
  FunctionState& state = unit.State<FunctionState>();
  ScriptHost& host = field.duel.script_host;
  const bool starts = unit.step == kStartFunction;
  if (starts) {
    field.flow.script_events.splice(field.flow.script_events.begin(), field.flow.queued_script_events);
    state.function = unit.effect->*function;
    if (state.function == 0) {
      host.pending_params.clear();
      return StepResult::kFinished;
    }
    BeginFunction(field, unit, state);
  }
  field.reason_effect = unit.effect;
  field.reason_player = state.player;
  if (starts && host.StartsSilenced(state.function)) {
    host.pending_params.clear();
    field.reply.SetInt(0);
    EndFunction(field, state);
    return StepResult::kFinished;
  }
  // A function that an event started runs for the event's raiser, over all its resumes.
  const RaisedEvent* event = starts ? &field.flow.script_events.front() : nullptr;
  const ScriptBudget::CausedBy cause(host.budget, event ? event->cause : 0, event ? event->raise : 0);
  const ScriptOwners::RaisedBy raised(host.owners, event ? ScriptOwners::OfEvent(event->raiser) : ScriptOwner());
  const CoroutineResult result = host.CallCoroutine(state.function, host.pending_params.size(), /*resume=*/!starts);
  if (result.status == CoroutineStatus::kYielded) {
    if (starts) state.coroutine = host.HoldInnermostCoroutine();
    return unit.ContinueAt(kStartFunction + 1);
  }
  state.coroutine.Forget();
  field.reply.SetInt(result.value);
  EndFunction(field, state);
  return StepResult::kFinished;
}

enum class ContinuousStep : uint16_t { kRunTarget = 0, kRunOperation = 2, kFinish = 3, kStartNextDeferred = 4 };

struct ContinuousState {
  DuelEffect* callers_effect = nullptr;
  uint8_t callers_player = PLAYER_NONE;
};

// Each node of a list, and the holder of a unit's state, carries two pointers beside what it holds.
static_assert(sizeof(ContinuousRecord) + sizeof(ProcessingUnit) + sizeof(ContinuousState) + 6 * sizeof(void*) <=
              kWaitingRecordMemory);

// While such an effect runs, the continuous effects that can wait do so.
bool DefersOthers(const DuelEffect* effect) {
  return effect->HasProperty(EFP_DELAYED) || effect->GetCodeClass() == CodeClass::kPhase;
}

// The unit's own record is the front of FlowState::continuous_batch: those that it causes are done before it goes on.
class ContinuousRun {
 public:
  ContinuousRun(DuelField& field, ProcessingUnit& unit)
      : field_(field), flow_(field.flow), unit_(unit), state_(unit.State<ContinuousState>()) {}

  StepResult Run() {
    switch (unit_.Step<ContinuousStep>()) {
      case ContinuousStep::kRunTarget: return RunTarget();
      case ContinuousStep::kRunOperation: return RunOperation();
      case ContinuousStep::kFinish: return Finish();
      case ContinuousStep::kStartNextDeferred: StartNextDeferred(); break;
    }
    return StepResult::kFinished;
  }

 private:
  StepResult RunTarget() {
    flow_.continuous_batch.splice(flow_.continuous_batch.begin(), flow_.queued_continuous);
    const ContinuousRecord& record = flow_.continuous_batch.front();
    if (!record.effect->CheckCountLimit(record.triggering_player)) {
      flow_.continuous_batch.pop_front();
      return StepResult::kFinished;
    }
    if (RunsForNothing(record.effect)) return LeaveAsIfRun();
    std::optional<WaitingLink> link =
        field_.HoldWaitingLink(MakeContinuousLink(record.triggering_player, record.effect, record.event));
    if (!link) return LeaveAsIfRun();
    flow_.solving_continuous.push_back(std::move(*link));
    if (DefersOthers(record.effect)) flow_.continuous_solving = true;
    state_ = {field_.reason_effect, field_.reason_player};
    if (record.effect->target != 0) field_.QueueRunTarget(record.effect, record.triggering_player, record.event);
    return unit_.ContinueAt(ContinuousStep::kRunOperation);
  }

  StepResult RunOperation() {
    const ContinuousRecord& record = flow_.continuous_batch.front();
    if (record.effect->operation != 0) {
      record.effect->UseCountLimit(record.triggering_player);
      field_.QueueRunOperation(record.effect, record.triggering_player, record.event);
    }
    return StepResult::kContinue;
  }

  StepResult Finish() {
    const DuelEffect* effect = flow_.continuous_batch.front().effect;
    field_.reason_effect = state_.callers_effect;
    field_.reason_player = state_.callers_player;
    DeleteLinkGroups(field_.duel, flow_.solving_continuous.back());
    flow_.solving_continuous.pop_back();
    flow_.continuous_batch.pop_front();
    if (!DefersOthers(effect)) return StepResult::kFinished;
    flow_.continuous_solving = false;
    field_.QueueAdjust();
    return StepResult::kContinue;
  }

  // An effect whose operation is silenced, with nothing else to run or count, would only start its unit, find the
  // function silenced and end: the clones of such an effect may come by the hundred thousand at each adjustment.
  bool RunsForNothing(const DuelEffect* effect) const {
    return effect->target == 0 && !effect->HasProperty(EFP_COUNT_LIMITED) && !DefersOthers(effect) &&
           field_.duel.script_host.StartsSilenced(effect->operation);
  }

  // What such a run leaves behind: the outermost function takes over the piles marked for shuffling, and it answers
  // nothing.
  StepResult LeaveAsIfRun() {
    if (flow_.script_step_depth == 0) field_.hand_reshuffle_pending = field_.deck_reshuffle_pending = {};
    field_.duel.script_host.pending_params.clear();
    field_.reply.SetInt(0);
    flow_.continuous_batch.pop_front();
    return StepResult::kFinished;
  }

  // One player's deferred effects all run before the other's, beginning with the turn player.
  void StartNextDeferred() {
    const uint8_t player = flow_.continuous_player == PLAYER_NONE ? field_.turn_player : flow_.continuous_player;
    if (!StartDeferredContinuous(field_, player) && !StartDeferredContinuous(field_, 1 - player)) {
      flow_.continuous_player = PLAYER_NONE;
    }
  }

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
  ContinuousState& state_;
};

}  // namespace

void DuelField::QueueRunCost(DuelEffect* effect, uint8_t player, const RaisedEvent& event) {
  QueueFunction(*this, PROC_RUN_COST, effect, player, event);
}

void DuelField::QueueRunTarget(DuelEffect* effect, uint8_t player, const RaisedEvent& event) {
  QueueFunction(*this, PROC_RUN_TARGET, effect, player, event);
}

void DuelField::QueueRunOperation(DuelEffect* effect, uint8_t player, const RaisedEvent& event) {
  QueueFunction(*this, PROC_RUN_OPERATION, effect, player, event);
}

StepResult DuelField::StepRunCost(ProcessingUnit& unit) { return RunFunction(*this, unit, &DuelEffect::cost); }

StepResult DuelField::StepRunTarget(ProcessingUnit& unit) { return RunFunction(*this, unit, &DuelEffect::target); }

StepResult DuelField::StepRunOperation(ProcessingUnit& unit) {
  return RunFunction(*this, unit, &DuelEffect::operation);
}

void DuelField::QueueContinuousEffect(uint8_t player, DuelEffect* effect, const RaisedEvent& event) {
  ContinuousRecordList records;
  if (std::optional<ContinuousRecord> record = MakeContinuousRecord(player, effect, event)) {
    records.push_back(std::move(*record));
  }
  QueueContinuousRecords(records);
}

// The function that will run is the one whose card holds the record: the clones of one effect, by the hundred
// thousand, are their maker's hoard, and past what it may hold the card is silenced and its records left out, while
// an honest card's still wait in the reserve.
std::optional<ContinuousRecord> DuelField::MakeContinuousRecord(uint8_t player, DuelEffect* effect,
                                                                const RaisedEvent& event) {
  ScriptHost& host = duel.script_host;
  std::optional<HeldCoreMemory> held =
      HeldCoreMemory::Try(host.budget, HolderOfEffect(host.owners, *effect), kWaitingRecordMemory);
  if (!held) {
    host.LogSilencedOutsideCalls();
    return std::nullopt;
  }
  return ContinuousRecord{.triggering_player = player, .effect = effect, .event = event, .held = std::move(*held)};
}

// The nodes move over as they are: an event that many effects answer makes no second copy of their records.
void DuelField::QueueContinuousRecords(ContinuousRecordList& records) {
  for (size_t count = records.size(); count > 0; --count) AddUnit(PROC_RUN_CONTINUOUS);
  flow.queued_continuous.splice(flow.queued_continuous.end(), records);
}

StepResult DuelField::StepRunContinuous(ProcessingUnit& unit) { return ContinuousRun(*this, unit).Run(); }

}  // namespace vantor
