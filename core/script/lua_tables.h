// Lua's tables and closures, as the interpreter lays them out: what the growth of their parts is kept by, and what the
// lengths that the host's questions take must leave as they found it.
#pragma once

namespace vantor {

// What a table begins with: its array, and its hash part, which is a shared empty one of the interpreter's, none of the
// allocator's, while the last free place is null. The array's limit is the size of the array, or a hint below it that
// a length may move.
struct LuaTableStart {
  void* next;
  unsigned char type;
  unsigned char marked;
  unsigned char flags;
  unsigned char size_log;
  unsigned int array_limit;
  void* array;
  void* node;
  void* last_free;
  void* metatable;
};

// What a Lua closure begins with, its upvalues after it: its prototype is the same for every closure that one piece of
// a script's text makes.
struct LuaClosureStart {
  void* next;
  unsigned char type;
  unsigned char marked;
  unsigned char upvalue_count;
  void* gray_list;
  const void* prototype;
  void* upvalues[1];
};

// The mark in a table's flags that its array's limit is a hint below the array's size.
constexpr unsigned char kLimitBelowArraySize = 1 << 7;

}  // namespace vantor
