// Letting go of the effects that have ended, once nothing in the duel points at them.
#pragma once

namespace vantor {

class DuelField;

// As a turn begins: the effects that were deleted, and that no card, event, link, record, table of the field or other
// effect points at, go, with what they counted of their keepers' kept objects. A script's handle to one goes on
// reading as an ended effect's, by the serial that it keeps. While any unit but the turn's is under way, none goes,
// since a unit's state may point at one: which go depends on the duel's course alone.
// So do the effects that are not deleted, but that nothing of the core holds, and that no script can reach any more
// (see ScriptHost::EffectsNoScriptReaches), once enough of them have come.
void LetGoOfEndedEffects(DuelField& field);

}  // namespace vantor
