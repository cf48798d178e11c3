// A chain that a script starts with an effect of its own choosing.
#include "core/field/field.h"

namespace vantor {
namespace {

// The first step builds the link and queues the responses; the second queues the solving of the
// chain.
enum class ActivateStep : uint16_t { kBuildChain = 0, kSolveChain = 1 };

StepResult BuildChain(DuelField& field, DuelEffect* effect) {
  DuelCard* handler = effect->GetHandler();
  const uint8_t player = handler ? handler->current.controller : PLAYER_NONE;
  // An effect without a handler gets PLAYER_NONE and ends here, so the handler is not null further
  // down.
  if (player == PLAYER_NONE || !effect->IsActivatable(player, kFreeChainEvent)) return StepResult::kFinished;
  std::optional<WaitingLink> link = field.HoldWaitingLink(field.MakeCandidate(effect, kFreeChainEvent, player));
  // Nothing has been marked or counted yet, so ending here leaves no chain status and spends no
  // use of the effect.
  if (!link) return StepResult::kFinished;
  field.flow.new_chain_links.push_back(std::move(*link));
  handler->SetStatus(CSTAT_CHAIN_CHOSEN, true);
  effect->UseCountLimit(player);
  field.QueueAddChainAndRespond(1 - player);
  return StepResult::kContinue;
}

}  // namespace

void DuelField::QueueActivateEffect(DuelEffect* effect) { AddUnit(PROC_ACTIVATE_EFFECT).effect = effect; }

StepResult DuelField::RunActivateEffectUnit(ProcessingUnit& unit) {
  if (unit.Step<ActivateStep>() == ActivateStep::kBuildChain) return BuildChain(*this, unit.effect);
  // The limits and handler marks of the building phase are dropped before the solving is queued.
  ClearChainLimits(flow.chain_limits);
  UnmarkChainHandlers();
  QueueSolveChain();
  return StepResult::kFinished;
}

}  // namespace vantor
