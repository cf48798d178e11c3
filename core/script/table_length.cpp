// The linker passes Lua's calls of its length of a table, and of its reads of a table's keys, here (see
// cmake/Dependencies.cmake): the instructions `#` and indexing, the C interface's lengths and reads, and through them
// every library function that takes a table's length or reads its keys. Lua's own table code reads integer keys
// through its read of any key, which passes here as well. The functions lie beside the host's questions, which the
// budget makes, so that the linker has taken them in by the time it reads Lua's archive.
#include "core/script/table_length.h"

#include <lua.hpp>

#include "core/script/lua_tables.h"

// Lua's own types, as its library names them.
struct Table;
struct TValue;

namespace vantor {
namespace {

thread_local int hints_kept = 0;

// Runs Lua's look at a table, which may move its hint, and puts the hint back while the host asks.
template <typename Look>
auto KeepingTheHint(Table* table, Look look) {
  if (hints_kept == 0) return look();
  auto& head = *reinterpret_cast<LuaTableStart*>(table);
  const unsigned int limit = head.array_limit;
  const unsigned char below = head.flags & kLimitBelowArraySize;
  const auto found = look();
  head.array_limit = limit;
  head.flags = static_cast<unsigned char>((head.flags & ~kLimitBelowArraySize) | below);
  return found;
}

}  // namespace

void BeginKeepingLengthHints() { ++hints_kept; }

void EndKeepingLengthHints() { --hints_kept; }

extern "C" {

// The mangled names of the functions of Lua's build for C++.
lua_Unsigned __real__Z9luaH_getnP5Table(Table* table);
const TValue* __real__Z11luaH_getintP5Tablex(Table* table, lua_Integer key);
const TValue* __real__Z8luaH_getP5TablePK6TValue(Table* table, const TValue* key);

lua_Unsigned __wrap__Z9luaH_getnP5Table(Table* table) {
  return KeepingTheHint(table, [&] { return __real__Z9luaH_getnP5Table(table); });
}

// A read of an integer key past the hint and within the array raises the hint to the key.
const TValue* __wrap__Z11luaH_getintP5Tablex(Table* table, lua_Integer key) {
  return KeepingTheHint(table, [&] { return __real__Z11luaH_getintP5Tablex(table, key); });
}

const TValue* __wrap__Z8luaH_getP5TablePK6TValue(Table* table, const TValue* key) {
  return KeepingTheHint(table, [&] { return __real__Z8luaH_getP5TablePK6TValue(table, key); });
}

}  // extern "C"

}  // namespace vantor
