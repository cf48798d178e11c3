// The texts that appear beside the pointer on the duel screen.
#pragma once

#include <string>

#include "client/field/field_model.h"

namespace vantor {

// For a known card in a hand or a zone: its name, values, counters and hints.
std::wstring FieldCardTip(const CardView& card);
// For a card in the picker or the pile viewer: its name, host, hints and part in the chain. May be empty.
std::wstring ListedCardTip(const FieldModel& field, const CardView& card);
// What follows a player's name: the hints on that side and, in the first turn, who moves first.
std::wstring PlayerTipLines(const FieldModel& field, const DuelScreenInfo& screen, int side);

}  // namespace vantor
