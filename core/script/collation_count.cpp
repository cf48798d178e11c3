// The program's own strcoll stands before the C library's, which it calls, and counts the collations that found two
// pieces alike. The interpreter's library calls it through its table of imports, where the program's definition wins.
#include "core/script/collation_count.h"

#include <dlfcn.h>

#include <cstring>

namespace vantor {
namespace {

thread_local int64_t alike_pieces = 0;

}  // namespace

int64_t CollatedAlikePieces() { return alike_pieces; }

}  // namespace vantor

extern "C" int strcoll(const char* a, const char* b) noexcept {
  using Collate = int (*)(const char*, const char*);
  static const auto library = reinterpret_cast<Collate>(dlsym(RTLD_NEXT, "strcoll"));
  const int order = library != nullptr ? library(a, b) : std::strcmp(a, b);
  if (order == 0) ++vantor::alike_pieces;
  return order;
}
