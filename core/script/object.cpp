// Reading a script's handle off the stack.
#include "core/script/object.h"

#include <lua.hpp>

namespace vantor {

const ScriptHandle* ToScriptHandle(lua_State* state, int index) {
  // Scripts cannot make userdata, so every one they hold is a handle.
  if (lua_type(state, index) != LUA_TUSERDATA) return nullptr;
  return static_cast<const ScriptHandle*>(lua_touserdata(state, index));
}

}  // namespace vantor
