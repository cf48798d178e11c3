// The program's own strcoll stands before the C library's and counts what orderings collate. The interpreter's library
// calls it through its table of imports, where the program's definition wins.
#include "core/script/collation_count.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <lua.hpp>

namespace vantor {
namespace {

thread_local Collated collated;
thread_local CollationCharges* charges = nullptr;
thread_local Collated next_charge;
// The charges refused the last: every step asks again whether the orderings may go on.
thread_local bool refused = false;
std::atomic<bool> uncounted_for_tests = false;
std::atomic<bool> found_uncounted = false;

// What an ordering that may not go on answers for the pair of pieces before it: that they differ, so that it ends.
constexpr int kUnlike = 1;

void ChargeFromHere() {
  next_charge = {.pieces = collated.pieces + kCollatedBetweenCharges,
                 .bytes = collated.bytes + kCollatedBytesBetweenCharges};
}

// Whether the orderings may go on, once another step of `bytes` has been compared.
bool MayGoOn(size_t bytes) {
  collated.bytes += static_cast<int64_t>(bytes);
  if (refused || collated.bytes >= next_charge.bytes || collated.pieces >= next_charge.pieces) {
    ChargeFromHere();
    refused = !charges->ChargeCollated();
  }
  return !refused;
}

// A script's ordering: the interpreter collates a script's strings in no other way. Each step compares the bytes up to
// the piece's end or the step's length, whichever comes first, with the end's own byte where it comes: the order of
// strcmp. The steps grow from a few bytes, so that two pieces that differ early are not read far beyond. Most pieces
// of a long string of zero bytes are empty.
constexpr size_t kFirstStepBytes = 64;
int CollateForScript(const char* a, const char* b) {
  ++collated.pieces;
  if (refused && !MayGoOn(0)) return kUnlike;
  for (size_t most = kFirstStepBytes;; most = std::min(most * 2, kCollatedStepBytes)) {
    const size_t ahead = *a == '\0' ? 0 : strnlen(a, most);
    const bool ends = ahead < most;
    const size_t step = ends ? ahead + 1 : ahead;
    const int order =
        ahead == 0 ? static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b) : std::strncmp(a, b, step);
    if (order != 0) {
      MayGoOn(step);
      return order;
    }
    if (ends) {
      MayGoOn(step);
      return 0;
    }
    if (!MayGoOn(step)) return kUnlike;
    a += step;
    b += step;
  }
}

}  // namespace

Collated CollatedSoFar() { return collated; }

void ChargeCollationsTo(CollationCharges* to) {
  charges = to;
  ChargeFromHere();
  refused = false;
}

bool ChargesCollationsTo(const CollationCharges* to) { return charges == to; }

bool CountsCollationsOf(lua_State* state) {
  const int64_t before = collated.pieces;
  lua_pushliteral(state, "a");
  lua_pushliteral(state, "a");
  lua_compare(state, -2, -1, LUA_OPLT);
  lua_pop(state, 2);
  return collated.pieces != before;
}

bool FirstFoundUncounted() { return !found_uncounted.exchange(true); }

void LeaveCollationsUncountedForTests(bool uncounted) {
  uncounted_for_tests = uncounted;
  found_uncounted = false;
}

}  // namespace vantor

// Declared as the C library declares it, which in C++ is noexcept on some systems and not on others.
extern "C" int strcoll(const char* a, const char* b) noexcept(noexcept(::strcoll("", ""))) {
  using Collate = int (*)(const char*, const char*);
  static const auto library = reinterpret_cast<Collate>(dlsym(RTLD_NEXT, "strcoll"));
  if (vantor::uncounted_for_tests.load(std::memory_order_relaxed)) {
    return library != nullptr ? library(a, b) : std::strcmp(a, b);
  }
  if (vantor::charges != nullptr) return vantor::CollateForScript(a, b);
  ++vantor::collated.pieces;
  return library != nullptr ? library(a, b) : std::strcmp(a, b);
}
