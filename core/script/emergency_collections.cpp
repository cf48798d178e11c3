// Finding the flag by the bytes that the interpreter keeps beside the seed, and proving it by a refusal.
#include "core/script/emergency_collections.h"

#include <lua.hpp>

namespace vantor {
namespace {

// After the seed, the interpreter keeps one byte each: the current white of its marks, the collector's state, its kind,
// the flag, two measures of generational collections, and whether the collector is stopped.
constexpr int kWhiteAfterSeed = sizeof(unsigned int);
constexpr int kStateAfterSeed = kWhiteAfterSeed + 1;
constexpr int kKindAfterSeed = kWhiteAfterSeed + 2;
constexpr int kFlagAfterSeed = kWhiteAfterSeed + 3;
constexpr int kStoppedAfterSeed = kWhiteAfterSeed + 6;
constexpr unsigned char kWhites[] = {1 << 3, 1 << 4};
constexpr unsigned char kPausedState = 8;
constexpr unsigned char kIncrementalKind = 0;
constexpr unsigned char kStoppedByUser = 1;

// An allocator that refuses every request for more, and counts them.
struct Refusing {
  lua_Alloc allocator;
  void* data;
  int refused = 0;
};

void* Refuse(void* data, void* block, size_t old_size, size_t new_size) {
  auto& refusing = *static_cast<Refusing*>(data);
  // For a new block, Lua passes its kind in place of its old size.
  if (new_size == 0 || (block && new_size <= old_size)) {
    return refusing.allocator(refusing.data, block, old_size, new_size);
  }
  ++refusing.refused;
  return nullptr;
}

int MakeTable(lua_State* state) {
  lua_newtable(state);
  return 1;
}

// How many times Lua asks for a new table before it fails; none where it does not fail for want of memory.
int RequestsOfARefusedTable(lua_State* state) {
  Refusing refusing;
  refusing.allocator = lua_getallocf(state, &refusing.data);
  lua_pushcfunction(state, MakeTable);
  lua_setallocf(state, Refuse, &refusing);
  const int status = lua_pcall(state, 0, 1, 0);
  lua_setallocf(state, refusing.allocator, refusing.data);
  lua_pop(state, 1);
  return status == LUA_ERRMEM ? refusing.refused : 0;
}

bool IsWhite(unsigned char marks) { return marks == kWhites[0] || marks == kWhites[1]; }

}  // namespace

EmergencyCollections EmergencyCollections::Find(lua_State* state, char* seed) {
  EmergencyCollections found;
  if (!seed) return found;
  auto* bytes = reinterpret_cast<unsigned char*>(seed);
  if (!IsWhite(bytes[kWhiteAfterSeed]) || bytes[kStateAfterSeed] != kPausedState ||
      bytes[kKindAfterSeed] != kIncrementalKind || bytes[kFlagAfterSeed] != 0 ||
      bytes[kStoppedAfterSeed] != kStoppedByUser) {
    return found;
  }
  // Clear, the refusal is answered by a collection and asked again; set, it is final.
  if (RequestsOfARefusedTable(state) != 2) return found;
  unsigned char& flag = bytes[kFlagAfterSeed];
  flag = 1;
  const int requests = RequestsOfARefusedTable(state);
  flag = 0;
  if (requests == 1) found.flag_ = &flag;
  return found;
}

}  // namespace vantor
