// A card's printed properties, as a host hands them to the duel core.
#pragma once

#include <array>
#include <cstdint>

namespace vantor {

struct CardProfile {
  uint32_t code = 0;
  uint32_t alias_code = 0;               // The card this one counts as; 0 for none.
  std::array<uint16_t, 16> set_codes{};  // Ends at the first 0.
  uint32_t type = 0;
  uint32_t level = 0;  // Also the rank, or the link rating.
  uint32_t attribute = 0;
  uint32_t race = 0;
  int32_t attack = 0;
  int32_t defense = 0;
  uint32_t left_scale = 0;
  uint32_t right_scale = 0;
  uint32_t link_marker = 0;

  bool operator==(const CardProfile&) const = default;
};
static_assert(sizeof(CardProfile) == 76);

}  // namespace vantor
