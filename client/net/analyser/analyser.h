// The client's one entry for duel messages, whether they come from a room, a replay or a puzzle.
#pragma once

#include "common/byte_reader.h"

namespace vantor {

struct DuelControls;

// Plays one message, type byte first, on the field and the screen, and returns when its animations have been drawn. A
// message that is cut short, or does not fit the field, is skipped. False when the caller must wait for the player's
// reply, or the duel has been abandoned. Called on a message thread, without `gui_mutex` unless a replay fast-forwards.
bool AnalyzeDuelMessage(ByteSpan message);

// These are called with `gui_mutex` held.

// Forgets all that the messages of one duel leave for those after them.
void ResetAnalyser();
void HidePhaseButtons(const DuelControls& controls);

}  // namespace vantor
