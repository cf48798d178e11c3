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

double AddressLoad::Weight(Clock::time_point arrived, Clock::time_point now) {
  const std::chrono::duration<double> since = now - arrived;
  const std::chrono::duration<double> half_life = kHalfLife;
  return std::exp2(-std::max(0.0, since.count()) / half_life.count());
}

double AddressLoad::Decayed(double value, const Entry& entry, Clock::time_point now) {
  return value * Weight(entry.updated, now);
}

void AddressLoad::Decay(Entry& entry, Clock::time_point now) {
  entry.arrivals = Decayed(entry.arrivals, entry, now);
  entry.inside = std::clamp(Decayed(entry.inside, entry, now), 0.0, entry.arrivals);
  entry.updated = now;
}

void AddressLoad::Arrive(uint32_t address, Clock::time_point now) {
  if (entries_.size() >= kMaxForgettable) ForgetIdle(now);
  Entry& entry = entries_[address];
  Decay(entry, now);
  entry.arrivals += 1;
  ++entry.held;
  ++entry.waiting;
}

void AddressLoad::Enter(uint32_t address, Clock::time_point arrived, Clock::time_point now) {
  const auto entry = entries_.find(address);
  if (entry == entries_.end() || entry->second.waiting == 0) return;
  Decay(entry->second, now);
  --entry->second.waiting;
  entry->second.inside = std::min(entry->second.arrivals, entry->second.inside + Weight(arrived, now));
}

void AddressLoad::Depart(uint32_t address, Clock::time_point arrived, bool entered, Clock::time_point now) {
  const auto entry = entries_.find(address);
  if (entry == entries_.end() || entry->second.held == 0) return;
  Decay(entry->second, now);
  --entry->second.held;
  if (!entered) {
    if (entry->second.waiting > 0) --entry->second.waiting;
    return;
  }
  // Its arrival knocks again: a crowd that comes and goes weighs as one that is turned away.
  entry->second.inside = std::max(0.0, entry->second.inside - Weight(arrived, now));
}

void AddressLoad::Exempt(uint32_t address, Clock::time_point arrived, bool entered, Clock::time_point now) {
  Depart(address, arrived, entered, now);
  const auto entry = entries_.find(address);
  if (entry == entries_.end()) return;
  entry->second.arrivals = std::max(0.0, entry->second.arrivals - Weight(arrived, now));
  entry->second.inside = std::min(entry->second.inside, entry->second.arrivals);
}

size_t AddressLoad::Held(uint32_t address) const {
  const auto entry = entries_.find(address);
  return entry == entries_.end() ? 0 : entry->second.held;
}

double AddressLoad::Knocks(uint32_t address, Clock::time_point now) const {
  const auto entry = entries_.find(address);
  if (entry == entries_.end()) return 0;
  const Entry& found = entry->second;
  return std::max(0.0, Decayed(found.arrivals - found.inside, found, now));
}

double AddressLoad::KnocksBesides(uint32_t address, Clock::time_point arrived, Clock::time_point now) const {
  return std::max(0.0, Knocks(address, now) - Weight(arrived, now));
}

double AddressLoad::Cost(uint32_t address, Clock::time_point now) const {
  return static_cast<double>(Held(address)) + kArrivalWeight * Knocks(address, now);
}

double AddressLoad::CostBesides(uint32_t address, Clock::time_point arrived, Clock::time_point now) const {
  return static_cast<double>(Held(address)) + kArrivalWeight * KnocksBesides(address, arrived, now);
}

double AddressLoad::WaitingCost(uint32_t address, Clock::time_point now) const {
  const auto entry = entries_.find(address);
  if (entry == entries_.end()) return 0;
  return static_cast<double>(entry->second.waiting) + kArrivalWeight * Knocks(address, now);
}

// Only a crowd of addresses that each came once or twice gets here. What each of them weighed is gone in a few
// half-lives; a crowd too wide for that loses what it weighed at once, since the book holds no more than the
// connections besides.
void AddressLoad::ForgetIdle(Clock::time_point now) {
  std::erase_if(entries_, [&](const auto& entry) {
    return entry.second.held == 0 && Decayed(entry.second.arrivals, entry.second, now) < kNegligibleArrivals;
  });
  if (entries_.size() < kMaxForgettable) return;
  std::erase_if(entries_, [](const auto& entry) { return entry.second.held == 0; });
}

}  // namespace vantor
