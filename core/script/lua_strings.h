// Lua's short strings and its table of strings, as the interpreter lays them out: what the seed of their hashes and
// the questions' strings are found and moved by.
#pragma once

#include <lua.hpp>

namespace vantor {

// A short string, as the interpreter lays it out: a header of ten bytes, its kind of reserved word, its length, its
// hash, the next string of its slot in the table of strings, and its text.
struct LuaShortString {
  void* next_object;
  unsigned char type;
  unsigned char marked;
  unsigned char reserved;
  unsigned char length;
  unsigned int hash;
  LuaShortString* next_in_slot;
  char text[1];
};

// The kind of a short string: a string of the first variant.
constexpr unsigned char kShortStringType = LUA_TSTRING;

// The table of strings, as the interpreter keeps it in its global state.
struct LuaStringTable {
  LuaShortString** slots;
  int used;
  int size;
};

}  // namespace vantor
