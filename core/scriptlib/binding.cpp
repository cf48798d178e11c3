#include "core/scriptlib/binding.h"

#include <cstddef>

namespace vantor {
namespace {

// The entry of a function that changes the duel is its upvalue: the check comes before anything else of the call.
int CallChangingFunction(lua_State* state) {
  CheckDuelMayChange(state);
  return static_cast<const LibraryFunction*>(lua_touserdata(state, lua_upvalueindex(1)))->function(state);
}

void PushFunction(lua_State* state, const LibraryFunction& entry) {
  if (entry.use == DuelUse::kReads) {
    lua_pushcfunction(state, entry.function);
    return;
  }
  // The tables of entries are constants, which last as long as the program.
  lua_pushlightuserdata(state, const_cast<LibraryFunction*>(&entry));
  lua_pushcclosure(state, CallChangingFunction, 1);
}

}  // namespace

void OpenLibrary(lua_State* state, const char* name, LibraryUse use, std::initializer_list<LibraryTable> topics) {
  luaL_checkversion(state);
  size_t size = 0;
  for (const LibraryTable topic : topics) size += topic.size();
  lua_createtable(state, 0, static_cast<int>(size));
  for (const LibraryTable topic : topics) {
    for (const LibraryFunction& entry : topic) {
      PushFunction(state, entry);
      lua_setfield(state, -2, entry.name);
    }
  }
  if (use == LibraryUse::kMetatable) {
    lua_pushvalue(state, -1);
    lua_setfield(state, -2, "__index");
  }
  lua_setglobal(state, name);
}

}  // namespace vantor
