/*
 * Gathers the effects a player may activate, turns the chosen one into a chain link and clears up
 * after the chain. Candidates collect in FlowState::select_chains, the player's reply is an index
 * into that list, and an accepted candidate moves on to new_chain_links. The functions keep no
 * state of their own: everything passes through the field and its flow state, so a list must be
 * filled before the prompt and read before it is cleared.
 */
#include "core/flow/windows.h"

#include <optional>
#include <utility>

#include "core/flow/effect_walk_charges.h"

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"

namespace vantor {

// A negative reply turns into a huge unsigned index, -1 into 4294967295, and so counts as a pass.
// The pointer leads into select_chains and is of no use once that list changes.
const ChainLink* ChosenCandidate(const DuelField& field) {
  const auto index = static_cast<uint32_t>(field.reply.Int());
  return index < field.flow.select_chains.size() ? &field.flow.select_chains[index] : nullptr;
}

// Holding the link comes first because it alone can fail; the status and the use count are touched
// only after that.
bool TakeCandidate(DuelField& field, const ChainLink& link) {
  std::optional<WaitingLink> chosen = field.HoldWaitingLink(link);
  if (!chosen) return false;
  link.effect->GetHandler()->SetStatus(CSTAT_CHAIN_CHOSEN, true);
  link.effect->UseCountLimit(link.triggering_player);
  field.flow.new_chain_links.push_back(std::move(*chosen));
  return true;
}

// Lifts only the limits in chain_limits. Those in chain_limits_till_end stay until ForgetChain.
void QueueChainResolution(DuelField& field, TriggerWindow next) {
  field.ClearChainLimits(field.flow.chain_limits);
  field.UnmarkChainHandlers();
  field.QueueSolveChain(next);
}

void ForgetChain(DuelField& field) {
  FlowState& flow = field.flow;
  field.ExpireEvents(flow.window_events);
  field.ClearChainLimits(flow.chain_limits_till_end);
  field.code_limit_counts.chain.clear();
  field.ResetChainEffects();
}

bool CanRespond(DuelEffect* effect, uint8_t player, const RaisedEvent& event, ActivationSkips skips) {
  return !effect->field().SetsAsideSilenced(effect) && effect->CanChainNow(player) &&
         effect->IsActivatable(player, event, skips);
}

bool SuitsTheMoment(DuelField& field, DuelEffect* effect, uint8_t player) {
  return field.MatchesHintTiming(effect) || field.HasTrapActivationTriggers(effect, player);
}

// Adds to select_chains without clearing it, so candidates found earlier keep their index.
int OfferContinuousEffects(DuelField& field, uint8_t player, uint32_t code, const RaisedEvent& event) {
  int count = 0;
  EffectWalkCharges charges(field.duel, kEffectOfferWork);
  for (DuelEffect* effect : field.effects_by_kind.Find(EffectKind::kContinuous, code)) {
    charges.Visit(effect);
    if (effect->GetHandlerPlayer() != player || field.SetsAsideSilenced(effect)) continue;
    if (!effect->IsActivatable(player, event)) continue;
    count += field.flow.select_chains.push_back({.effect = effect});
  }
  charges.Charge();
  return count;
}

void OfferCommandActivations(DuelField& field) {
  const bool in_main_phase = field.phase & (STEP_MAIN1 | STEP_MAIN2);
  EffectWalkCharges charges(field.duel, kEffectOfferWork);
  const auto offer = [&](const EffectRegistry::Walk& effects) {
    for (DuelEffect* effect : effects) {
      if (field.SetsAsideSilenced(charges.Visit(effect))) continue;
      // Recorded before IsActivatable is asked, and for effects that turn out not to be usable as
      // well.
      effect->RecordActivateLocation();
      // Outside the main phases only effects with a spell speed above 1 are offered, and ignition
      // effects are not looked at.
      if (effect->IsActivatable(field.turn_player, kFreeChainEvent) && (in_main_phase || effect->GetSpellSpeed() > 1)) {
        field.flow.select_chains.push_back({.effect = effect});
      }
    }
  };
  field.flow.select_chains.clear();
  offer(field.effects_by_kind.Find(EffectKind::kCardActivation, EVC_FREE_CHAIN));
  offer(field.effects_by_kind.Find(EffectKind::kOptionalQuick, EVC_FREE_CHAIN));
  OfferContinuousEffects(field, field.turn_player, EVC_FREE_CHAIN, kFreeChainEvent);
  if (in_main_phase) offer(field.effects_by_kind.Find(EffectKind::kIgnition));
  charges.Charge();
}

// The index must lie within select_chains, as it is not checked here. The effect is copied out
// before the list is cleared. False also comes back when the card may not hold the link, and then
// no chain is opened.
bool StartCommandActivation(DuelField& field, size_t index) {
  DuelEffect* effect = field.flow.select_chains[index].effect;
  field.flow.select_chains.clear();
  if (effect->HasType(EFT_CONTINUOUS)) {
    field.QueueContinuousEffect(effect->GetHandlerPlayer(), effect, kFreeChainEvent);
    return false;
  }
  if (!TakeCandidate(field, field.MakeCandidate(effect, {.code = effect->code}, field.turn_player))) return false;
  field.QueueAddChainAndRespond(field.NonTurnPlayer());
  return true;
}

void QueueLeavingWindow(DuelField& field, uint32_t text, uint32_t timing) {
  const uint8_t opponent = field.NonTurnPlayer();
  field.WriteHint(HINT_EVENT_TEXT, opponent, text);
  field.flow.select_chains.clear();
  field.hint_timing[field.turn_player] = timing;
  field.QueueQuickWindow(opponent);
  field.window_passed[field.turn_player] = true;
  field.window_passed[opponent] = false;
}

// Leaves the link alone unless the card is in the hand and the effect works there. Otherwise the
// player, the recorded location and the captured state are all renewed together, so that they
// describe the same holder.
void FollowTriggerIntoHand(ChainLink& link) {
  DuelEffect* effect = link.effect;
  DuelCard* handler = effect->GetHandler();
  if (effect->HasProperty(EFP_OWNER_RELATIVE) || !effect->HasType(EFT_AREA) || !(effect->range & ZONE_HAND) ||
      handler->current.location != ZONE_HAND) {
    return;
  }
  // A card without a relation to the link gains one only if the condition also holds for its
  // present controller.
  if (!handler->IsRelateToChain(link) && effect->PassesConditionForEvent(handler->current.controller, link.event)) {
    handler->CreateChainRelation(link);
  }
  effect->RecordActivateLocation();
  link.triggering_player = handler->current.controller;
  link.handler_state.Capture(handler);
}

void NoteDelayedQuickEffects(DuelField& field, const RaisedEvent& event, DelayedQuickSet& answers,
                             EffectWalkCharges& charges) {
  for (DuelEffect* effect : field.effects_by_kind.Find(EffectKind::kOptionalQuick, event.code)) {
    charges.Visit(effect);
    const DuelCard* handler = effect->GetHandler();
    if (!field.SetsAsideSilenced(effect) && handler && effect->HasProperty(EFP_DELAYED) &&
        effect->PassesConditionForEvent(handler->current.controller, event)) {
      answers.emplace(effect, event);
    }
  }
}

void MarkLinkIfDisabled(DuelCard* handler, const ChainLink& link, uint32_t reset_flags) {
  DuelEffect* disabling = handler->GetAffectingEffect(EFC_DISABLE_ACTIVATED);
  if (!disabling) return;
  // The value of the disabling effect supplies reset flags, which are joined with the caller's.
  // The mark carries the chain id, which ties it to this one link.
  DuelEffect* mark =
      handler->duel.CreateOwnCardEffect(disabling->owner, EFC_DISABLED_LINK, 0, disabling->EvaluateInt() | reset_flags);
  mark->SetValue(link.chain_id);
  handler->RegisterEffect(mark);
}

bool StartDeferredContinuous(DuelField& field, uint8_t player) {
  // Index 0 is the turn player's list and index 1 the opponent's.
  ContinuousRecordList& deferred = field.flow.delayed_continuous[player != field.turn_player];
  if (deferred.empty()) return false;
  field.flow.continuous_player = player;
  ContinuousRecordList first;
  // Moves exactly one record out of the list; the rest wait for further calls.
  first.splice(first.end(), deferred, deferred.begin());
  field.QueueContinuousRecords(first);
  return true;
}

}  // namespace vantor
