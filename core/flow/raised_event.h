// One thing that happened in the duel, as triggers and continuous effects get to see it.
#pragma once

#include <cstdint>
#include <list>

#include "core/constants/cards.h"
#include "core/constants/event_codes.h"
#include "core/objects/group.h"
#include "core/script/owners.h"

namespace vantor {

class DuelCard;
class DuelEffect;

struct RaisedEvent {
  DuelCard* card = nullptr;  // Single events only: the card whose own effects are addressed.
  GroupHold cards;           // Kept alive until the event expires.
  DuelEffect* reason_effect = nullptr;
  uint32_t code = 0;
  uint32_t value = 0;
  uint32_t reason = 0;
  uint8_t event_player = PLAYER_NONE;
  uint8_t reason_player = PLAYER_NONE;
  // The script run that raised it, whose function answers for what the runs it starts spend (see ScriptRun), and the
  // number of this raise among all the duel's: the runs that one raise starts are one answer of each function however
  // many clones of it answer.
  uint64_t cause = 0;
  uint64_t raise = 0;
  // The card or file whose script raised it, or whose effect the core raised it for, if any: the lines of the log that
  // the calls answering it write are on its counts too (see ScriptOwners::Causer).
  ScriptOwnerId raiser;
};

using EventList = std::list<RaisedEvent>;

// What an activation that answers no event is tested against.
inline const RaisedEvent kFreeChainEvent{.code = EVC_FREE_CHAIN};

// A total order over events that is the same in every run of a duel. It follows no rule of the game.
bool CompareKey40(const RaisedEvent& a, const RaisedEvent& b);

}  // namespace vantor
