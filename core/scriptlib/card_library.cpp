/*
 * Joins the function tables of the card topics into one Lua library named "Card", opened for use
 * as a metatable.
 */
#include "core/scriptlib/card_library.h"

#include "core/scriptlib/libraries.h"

namespace vantor {

void OpenCardLibrary(lua_State* state) {
  OpenLibrary(state, "Card", LibraryUse::kMetatable,
              {CardIdentityFunctions(), CardStatFunctions(), CardPlaceFunctions(), CardAbilityFunctions(),
               CardEffectFunctions(), CardRelationFunctions(), CardCounterFunctions()});
}

}  // namespace vantor
