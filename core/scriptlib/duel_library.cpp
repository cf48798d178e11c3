/*
 * Assembles the script library named Duel from the function tables of its topics, and holds two
 * helpers those topics share. One turns a script's number into a whole amount, the other collects
 * the cards that pass a filter. A new topic has to be added to the list in OpenDuelLibrary for
 * scripts to see it.
 */
#include "core/scriptlib/duel_library.h"

#include <limits>

#include "core/scriptlib/libraries.h"

namespace vantor {

int32_t ReadAmount(const ScriptCall& call, AnyArg amount) {
  const lua_Number number = ToNumber(call.state, amount.position);
  constexpr lua_Number kTooLarge = std::numeric_limits<int32_t>::max() + 1.0;
  // 1500.7 reads as 1500. NaN fails both comparisons and gives 0, so the cast sees just values
  // that fit.
  return number > 0 && number < kTooLarge ? static_cast<int32_t>(number) : 0;
}

CardSet CollectMatchingCards(DuelField& field, const CardFilter& filter, uint8_t player, uint32_t own,
                             uint32_t opponent, bool targetable) {
  CardSet cards;
  field.FilterMatchingCards(filter, player, own, opponent, {.found = &cards, .targetable = targetable});
  return cards;
}

void OpenDuelLibrary(lua_State* state) {
  OpenLibrary(state, "Duel", LibraryUse::kPlain,
              {DuelStateFunctions(), DuelMoveFunctions(), DuelSummonFunctions(), DuelLifePointFunctions(),
               DuelChainFunctions(), DuelEventFunctions(), DuelTargetFunctions(), DuelZoneFunctions(),
               DuelMatchingFunctions(), DuelMaterialFunctions(), DuelArrangingFunctions(), DuelBattleFunctions(),
               DuelQuestionFunctions(), DuelChanceFunctions(), DuelPermissionFunctions()});
}

}  // namespace vantor
