// Where a card is, as duel messages and query records carry it in one 32-bit word.
#pragma once

#include <cstdint>

namespace vantor {

// An overlay material carries its holder's controller and sequence, the holder's location with the overlay bit added,
// and its own index among the materials as `position`.
struct PackedLocation {
  uint8_t controller = 0;
  uint8_t location = 0;
  uint8_t sequence = 0;
  uint8_t position = 0;

  static constexpr PackedLocation FromWord(uint32_t word) {
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
            static_cast<uint8_t>(word >> 24)};
  }
  constexpr uint32_t Word() const {
    return uint32_t{controller} | uint32_t{location} << 8 | uint32_t{sequence} << 16 | uint32_t{position} << 24;
  }

  bool operator==(const PackedLocation&) const = default;
};

}  // namespace vantor
