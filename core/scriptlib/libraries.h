// The five libraries through which scripts reach the duel. Each opener publishes its table as the global of that name
// and leaves the stack as it found it. `Card`, `Effect` and `Group` are their own `__index`.
#pragma once

struct lua_State;

namespace vantor {

void OpenCardLibrary(lua_State* state);
void OpenEffectLibrary(lua_State* state);
void OpenGroupLibrary(lua_State* state);
void OpenDuelLibrary(lua_State* state);
void OpenDebugLibrary(lua_State* state);

}  // namespace vantor
