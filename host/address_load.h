// What each peer address costs the room server: the connections it holds, and how often it has connected lately. When
// the places run short, the address that costs the most gives way first, so that a crowd pays for itself and a
// household of friends behind one address, or a player on a slow link, keeps its place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace vantor {

class AddressLoad {
 public:
  using Clock = std::chrono::steady_clock;

  // Connections lately weigh half as much after this long: a player who comes back a few times is soon as cheap as a
  // newcomer, while a crowd that connects several times a second weighs ever more.
  static constexpr std::chrono::seconds kHalfLife{10};
  // Addresses that hold nothing and have not connected for a while are forgotten once the book grows past this.
  static constexpr size_t kMaxForgettable = 4096;

  void Arrive(uint32_t address, Clock::time_point now);
  void Depart(uint32_t address);
  // For a connection that costs nothing after all: the host's own.
  void Exempt(uint32_t address);
  size_t Held(uint32_t address) const;
  // The connections it made lately, decayed.
  double Arrivals(uint32_t address, Clock::time_point now) const;
  // The connections it holds, and twice those it made lately, decayed: 3 for one player who has just connected.
  double Cost(uint32_t address, Clock::time_point now) const;

 private:
  struct Entry {
    size_t held = 0;
    double arrivals = 0;  // as of `updated`
    Clock::time_point updated;
  };
  static double Decayed(const Entry& entry, Clock::time_point now);
  void ForgetIdle(Clock::time_point now);

  std::unordered_map<uint32_t, Entry> entries_;
};

}  // namespace vantor
