// Keeps the computation of a card's property from starting again when a script that it runs asks for the same property.
#pragma once

#include <cstdint>

#include "core/objects/card.h"

namespace vantor {

enum class Property : uint16_t {
  kCode = 1 << 0,
  kType = 1 << 1,
  kLevel = 1 << 2,
  kRank = 1 << 3,
  kAttribute = 1 << 4,
  kRace = 1 << 5,
  kLeftScale = 1 << 6,
  kRightScale = 1 << 7,
  kBaseAttackDefense = 1 << 8,
  kAttackDefense = 1 << 9,
  kRetyped = 1 << 10,
};

// The mark is kept apart from the interim value in DuelCard::computing, which may be any number.
class PropertyGuard {
 public:
  PropertyGuard(DuelCard& card, Property property) : card_(card), before_(card.properties_in_progress) {
    card_.properties_in_progress |= static_cast<uint16_t>(property);
  }
  PropertyGuard(const PropertyGuard&) = delete;
  PropertyGuard& operator=(const PropertyGuard&) = delete;
  ~PropertyGuard() { card_.properties_in_progress = before_; }

  // Whether the property was being computed already: the request is then answered with the interim value.
  bool nested() const { return card_.properties_in_progress == before_; }

 private:
  DuelCard& card_;
  uint16_t before_;
};

}  // namespace vantor
