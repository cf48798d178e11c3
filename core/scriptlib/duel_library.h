// The topics of the `Duel` library, and what they share.
#pragma once

#include <cstdint>

#include "core/scriptlib/binding.h"

namespace vantor {

LibraryTable DuelStateFunctions();
LibraryTable DuelMoveFunctions();
LibraryTable DuelSummonFunctions();
LibraryTable DuelLifePointFunctions();
LibraryTable DuelChainFunctions();
LibraryTable DuelEventFunctions();
LibraryTable DuelTargetFunctions();
LibraryTable DuelZoneFunctions();
LibraryTable DuelMatchingFunctions();
LibraryTable DuelMaterialFunctions();
LibraryTable DuelArrangingFunctions();
LibraryTable DuelBattleFunctions();
LibraryTable DuelQuestionFunctions();
LibraryTable DuelChanceFunctions();
LibraryTable DuelPermissionFunctions();

// An integer that stands for "this side too": any low byte but 0.
using SideFlag = uint8_t;
// A filter that has to be passed, but may be nil to accept every card.
using FilterArg = OrNil<FunctionArg>;

template <auto kMember>
auto FieldValue(ScriptCall& call) {
  return call.field().*kMember;
}

template <auto kMember>
auto FlowValue(ScriptCall& call) {
  return call.field().flow.*kMember;
}

// Turns one of the field's switches on, unless the script says off.
template <auto kMember>
void SetFieldSwitch(ScriptCall& call, Counted<bool, true> on) {
  call.field().*kMember = on;
}

// An amount of life points: any number, cut to a whole one. What is negative or does not fit reads as 0.
int32_t ReadAmount(const ScriptCall& call, AnyArg amount);

// The cards that pass the filter, or those of them that the reason effect can target.
CardSet CollectMatchingCards(DuelField& field, const CardFilter& filter, uint8_t player, uint32_t own,
                             uint32_t opponent, bool targetable = false);

}  // namespace vantor
