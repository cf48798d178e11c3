// One link of the chain, a candidate for one, or the one-link record of a continuous effect.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "core/constants/turn.h"
#include "core/flow/raised_event.h"
#include "core/objects/card.h"
#include "core/objects/effect_list.h"

namespace vantor {

// The card that handles a link's effect, as it was when the link was made.
struct ChainHandlerState {
  void Capture(DuelCard* card);

  uint8_t controller = PLAYER_NONE;
  uint16_t location = 0;  // With ZONE_FIELD_SPELL or ZONE_PENDULUM added for a card in such a zone.
  uint8_t sequence = 0;
  uint8_t position = 0;
  CardSnapshot snapshot;  // Only codes, level, rank, attribute, race, attack and defence are filled.
};

// What a target function has declared about one category of its operation.
struct OperationInfo {
  GroupHold cards;  // Kept alive until the link is removed.
  uint8_t count = 0;
  uint8_t player = 0;
  uint32_t param = 0;
};

struct ChainLink {
  uint16_t chain_id = 0;    // Shared by all copies of one candidate; 0 for a continuous effect.
  uint8_t chain_count = 0;  // The place in the chain, from 1.
  uint8_t triggering_player = PLAYER_NONE;
  ChainHandlerState handler_state{};
  DuelEffect* effect = nullptr;
  GroupHold target_cards;         // Kept alive until the link is removed.
  int32_t replace_operation = 0;  // A script function that runs instead of the effect's own operation.
  int32_t target_param = 0;
  uint8_t target_player = PLAYER_NONE;
  uint8_t disable_player = PLAYER_NONE;
  DuelEffect* disable_reason = nullptr;
  RaisedEvent event{};
  std::map<uint32_t, OperationInfo> operation_infos{};  // By category.
  uint32_t flags = 0;                                   // CHAIN_ bits.
  EffectList permits{};                                 // The effects that permitted a card activation.
};

using ChainLinkList = std::list<ChainLink>;
using ChainLinkVector = std::vector<ChainLink>;

// A candidate that waits in a list for its window, such as a trigger that answers an event, with what it holds of the
// scripts' memory: its card's while it waits (see DuelField::HoldWaitingLink). A card may register clones of a trigger
// by the hundred thousand that all answer one event, and the lists would hold far more than the cap leaves the duel. A
// link that is chosen holds as much again, in the chain and on the way to it, until it resolves. A copy, as a prompt
// offers it, is a plain link, counted by whoever keeps it.
struct WaitingLink : ChainLink {
  HeldCoreMemory held{};
};

using WaitingLinkList = std::list<WaitingLink>;
using WaitingLinkVector = std::vector<WaitingLink>;

// A continuous effect that waits for its turn to run: all that its link is made from once it runs. An event may queue
// every effect of the field that answers it, and a whole link for each would hold far more than the effects do. What
// it holds counts in the scripts' memory for the card whose effect waits (see DuelField::MakeContinuousRecord).
struct ContinuousRecord {
  uint8_t triggering_player = PLAYER_NONE;
  DuelEffect* effect = nullptr;
  RaisedEvent event{};
  HeldCoreMemory held{};
};

using ContinuousRecordList = std::list<ContinuousRecord>;

// The record under which a continuous or replacement effect runs.
ChainLink MakeContinuousLink(uint8_t player, DuelEffect* effect, const RaisedEvent& event);

// For a link that is being removed: its targets and the cards of its operation infos go with it.
void DeleteLinkGroups(DuelInstance& duel, const ChainLink& link);

// The order in which prompts list candidates. It is not transitive: sort with SortChainCandidates only.
bool CompareChainCandidates(const ChainLink& a, const ChainLink& b);
void SortChainCandidates(ChainLinkVector& candidates);

}  // namespace vantor
