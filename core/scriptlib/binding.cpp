#include "core/scriptlib/binding.h"

#include <cstddef>

namespace vantor {

void OpenLibrary(lua_State* state, const char* name, LibraryUse use, std::initializer_list<LibraryTable> topics) {
  luaL_checkversion(state);
  size_t size = 0;
  for (const LibraryTable topic : topics) size += topic.size();
  lua_createtable(state, 0, static_cast<int>(size));
  for (const LibraryTable topic : topics) {
    for (const LibraryFunction& entry : topic) {
      lua_pushcfunction(state, entry.function);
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
