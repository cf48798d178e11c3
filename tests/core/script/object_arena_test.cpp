// Where the system refuses the room that a duel's arena asks for.
#include "core/script/object_arena.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <tuple>

#include "core/objects/core_api.h"
#include "tests/support/duel/refused_reservations.h"

namespace vantor {
namespace {

constexpr uintptr_t kBoundary = uintptr_t{1} << 32;
constexpr size_t kCapacity = size_t{256} << 20;

// Where the system has no 4 GiB to spare beyond the arena, the arena alone still lies on a boundary; where it has no
// room on any, no duel is made, since its objects would lie where the process's allocator puts them, and so would the
// keys of its scripts' tables.
TEST(ObjectArenaTest, LiesOnABoundaryOrNoDuelIsMade) {
  using enum ObjectArena::Refusal;
  const std::tuple<ObjectArena::Refusal, bool> kCases[] = {{kNone, true}, {kWithSpareRoom, true}, {kAll, false}};
  for (const auto& [refusal, made] : kCases) {
    const RefusedReservations refused(refusal);
    ObjectArena arena(kCapacity);
    EXPECT_EQ(arena.open(), made) << static_cast<int>(refusal);
    if (arena.open()) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(arena.Allocate(64)) % kBoundary, 0U);
    }
    const DuelHandle duel(CoreCreateDuel(1));
    EXPECT_EQ(duel != nullptr, made) << static_cast<int>(refusal);
  }
}

}  // namespace
}  // namespace vantor
