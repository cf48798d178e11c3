// The client's own random numbers: delays before automatic answers, random placements and shuffle jitter.
#pragma once

#include <cstdint>
#include <limits>
#include <random>

namespace vantor {

// Drawn only by the thread that handles duel messages; reseeded on every connect, before that thread starts.
inline std::mt19937 client_rng;

// A uniformly chosen number from `low` to `high`, both included.
inline uint32_t ClientRandomInRange(std::mt19937& generator, uint32_t low, uint32_t high) {
  constexpr uint32_t kLargest = std::numeric_limits<uint32_t>::max();
  const uint32_t count = high - low + 1;
  if (count == 0) return static_cast<uint32_t>(generator());
  const uint32_t limit = kLargest - kLargest % count;
  while (true) {
    const auto drawn = static_cast<uint32_t>(generator());
    if (drawn < limit) return low + drawn % count;
  }
}

}  // namespace vantor
