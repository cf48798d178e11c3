// What the windows in which players activate effects have in common: finding candidates, and putting the chosen one on
// the chain.
#pragma once

#include <cstdint>

#include "core/field/field.h"

namespace vantor {

class EffectWalkCharges;

// The candidate of FlowState::select_chains that the reply names; null for a pass.
const ChainLink* ChosenCandidate(const DuelField& field);

// Uses up the effect's count and appends the link to FlowState::new_chain_links. False, with nothing taken, when its
// card may not hold the link (see DuelField::HoldWaitingLink).
bool TakeCandidate(DuelField& field, const ChainLink& link);

// For a chain that both players have stopped adding to.
void QueueChainResolution(DuelField& field, TriggerWindow next = {});

// Ends all that lasts for one chain, or for one window without a chain.
void ForgetChain(DuelField& field);

// Whether the effect can be chained in answer to the event right now.
bool CanRespond(DuelEffect* effect, uint8_t player, const RaisedEvent& event, ActivationSkips skips = {});

// Whether a free-chain effect suits the moment, so that its player would want to be asked about it.
bool SuitsTheMoment(DuelField& field, DuelEffect* effect, uint8_t player);

// Appends the player's continuous effects of that code that can be used for the event to FlowState::select_chains, and
// answers how many there are.
int OfferContinuousEffects(DuelField& field, uint8_t player, uint32_t code, const RaisedEvent& event);

// Replaces FlowState::select_chains by all that the turn player can activate by a command in this phase.
void OfferCommandActivations(DuelField& field);

// Starts what the command prompt's index names. A continuous effect runs by itself and gives false; any other opens a
// chain, which the caller has to have resolved.
bool StartCommandActivation(DuelField& field, size_t index);

// Wanting to leave a phase counts as the turn player's pass: the opponent may still act in it.
void QueueLeavingWindow(DuelField& field, uint32_t text, uint32_t timing);

// A trigger that works from the hand belongs to whoever holds its card now, also if the card came there after the
// event.
void FollowTriggerIntoHand(ChainLink& link);

// Notes the quick effects whose condition holds for the event, and which may still answer it later, telling `charges`
// of each effect it meets.
void NoteDelayedQuickEffects(DuelField& field, const RaisedEvent& event, DelayedQuickSet& answers,
                             EffectWalkCharges& charges);

// A card whose activated effects are disabled takes a mark that negates this link when it resolves.
void MarkLinkIfDisabled(DuelCard* handler, const ChainLink& link, uint32_t reset_flags);

// Starts the player's oldest deferred continuous effect; false when there is none.
bool StartDeferredContinuous(DuelField& field, uint8_t player);

}  // namespace vantor
