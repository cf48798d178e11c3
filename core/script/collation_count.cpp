// The program's own strcoll stands before the C library's and counts the collations that found two pieces alike. The
// interpreter's library calls it through its table of imports, where the program's definition wins.
#include "core/script/collation_count.h"

#include <dlfcn.h>

#include <cstring>

namespace vantor {
namespace {

thread_local int64_t alike_pieces = 0;
thread_local CollationCharges* charges = nullptr;
thread_local int64_t next_charge = 0;
// The charges refused the last: every pair of pieces asks again whether the orderings may go on.
thread_local bool refused = false;

// What an ordering that may not go on answers for the pair of pieces before it: that they differ, so that it ends.
constexpr int kUnlike = 1;

// A script's ordering: the interpreter collates a script's strings in no other way. Most pieces of a long string of
// zero bytes are empty.
int CollateForScript(const char* a, const char* b) {
  if (refused) {
    if (!charges->ChargeCollated()) return kUnlike;
    refused = false;
  }
  const int order =
      *a == '\0' || *b == '\0' ? static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b) : std::strcmp(a, b);
  if (order != 0) return order;
  if (++alike_pieces >= next_charge) {
    next_charge = alike_pieces + kCollatedBetweenCharges;
    refused = !charges->ChargeCollated();
  }
  return 0;
}

}  // namespace

int64_t CollatedAlikePieces() { return alike_pieces; }

void ChargeCollationsTo(CollationCharges* to) {
  charges = to;
  next_charge = alike_pieces + kCollatedBetweenCharges;
  refused = false;
}

bool ChargesCollationsTo(const CollationCharges* to) { return charges == to; }

}  // namespace vantor

// Declared as the C library declares it, which in C++ is noexcept on some systems and not on others.
extern "C" int strcoll(const char* a, const char* b) noexcept(noexcept(::strcoll("", ""))) {
  if (vantor::charges != nullptr) return vantor::CollateForScript(a, b);
  using Collate = int (*)(const char*, const char*);
  static const auto library = reinterpret_cast<Collate>(dlsym(RTLD_NEXT, "strcoll"));
  const int order = library != nullptr ? library(a, b) : std::strcmp(a, b);
  if (order == 0) ++vantor::alike_pieces;
  return order;
}
