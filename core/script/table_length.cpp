// The linker passes Lua's calls of its length of a table here (see cmake/Dependencies.cmake): the instruction `#`, the
// C interface's raw and plain lengths, and through them every library function that takes a table's length. The
// function lies beside the host's questions, which the budget makes, so that the linker has taken it in by the time it
// reads Lua's archive.
#include "core/script/table_length.h"

#include <lua.hpp>

// Lua's own type, as its library names it.
struct Table;

namespace vantor {
namespace {

// What a table begins with, as the interpreter lays it out (as in table_writes.cpp).
struct LuaTableHead {
  void* next;
  unsigned char type;
  unsigned char marked;
  unsigned char flags;
  unsigned char size_log;
  unsigned int array_limit;
};

// The mark in a table's flags that its array's limit is a hint below the array's size.
constexpr unsigned char kLimitBelowArraySize = 1 << 7;

thread_local int hints_kept = 0;

}  // namespace

void BeginKeepingLengthHints() { ++hints_kept; }

void EndKeepingLengthHints() { --hints_kept; }

extern "C" {

// The mangled name of the function of Lua's build for C++.
lua_Unsigned __real__Z9luaH_getnP5Table(Table* table);

lua_Unsigned __wrap__Z9luaH_getnP5Table(Table* table) {
  if (hints_kept == 0) return __real__Z9luaH_getnP5Table(table);
  auto& head = *reinterpret_cast<LuaTableHead*>(table);
  const unsigned int limit = head.array_limit;
  const unsigned char below = head.flags & kLimitBelowArraySize;
  const lua_Unsigned length = __real__Z9luaH_getnP5Table(table);
  head.array_limit = limit;
  head.flags = static_cast<unsigned char>((head.flags & ~kLimitBelowArraySize) | below);
  return length;
}

}  // extern "C"

}  // namespace vantor
