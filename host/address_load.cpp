#include "host/address_load.h"

#include <algorithm>
#include <cmath>

namespace vantor {
namespace {

// Each connection made, whether it was taken or turned away, costs the server more than one that stays: it is taken,
// counted and answered. A crowd that knocks again and again then weighs more than a household that comes once each.
constexpr double kArrivalWeight = 2;
// An address that holds nothing and weighs less than this says nothing that a new entry would not.
constexpr double kNegligibleArrivals = 0.25;

}  // namespace

double AddressLoad::Decayed(const Entry& entry, Clock::time_point now) {
  const std::chrono::duration<double> since = now - entry.updated;
  const std::chrono::duration<double> half_life = kHalfLife;
  return entry.arrivals * std::exp2(-since.count() / half_life.count());
}

void AddressLoad::Arrive(uint32_t address, Clock::time_point now) {
  if (entries_.size() >= kMaxForgettable) ForgetIdle(now);
  Entry& entry = entries_[address];
  entry.arrivals = Decayed(entry, now) + 1;
  entry.updated = now;
  ++entry.held;
}

void AddressLoad::Depart(uint32_t address) {
  const auto entry = entries_.find(address);
  if (entry != entries_.end() && entry->second.held > 0) --entry->second.held;
}

void AddressLoad::Exempt(uint32_t address) {
  Depart(address);
  if (const auto entry = entries_.find(address); entry != entries_.end()) {
    entry->second.arrivals = std::max(0.0, entry->second.arrivals - 1);
  }
}

size_t AddressLoad::Held(uint32_t address) const {
  const auto entry = entries_.find(address);
  return entry == entries_.end() ? 0 : entry->second.held;
}

double AddressLoad::Arrivals(uint32_t address, Clock::time_point now) const {
  const auto entry = entries_.find(address);
  return entry == entries_.end() ? 0 : Decayed(entry->second, now);
}

double AddressLoad::Cost(uint32_t address, Clock::time_point now) const {
  const auto entry = entries_.find(address);
  if (entry == entries_.end()) return 0;
  return static_cast<double>(entry->second.held) + kArrivalWeight * Decayed(entry->second, now);
}

// Only a crowd of addresses that each came once or twice gets here. What each of them weighed is gone in a few
// half-lives; a crowd too wide for that loses what it weighed at once, since the book holds no more than the
// connections besides.
void AddressLoad::ForgetIdle(Clock::time_point now) {
  std::erase_if(entries_, [&](const auto& entry) {
    return entry.second.held == 0 && Decayed(entry.second, now) < kNegligibleArrivals;
  });
  if (entries_.size() < kMaxForgettable) return;
  std::erase_if(entries_, [](const auto& entry) { return entry.second.held == 0; });
}

}  // namespace vantor
