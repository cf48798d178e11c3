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
  // The connection that came at `arrived` has entered the room.
  void Enter(uint32_t address, Clock::time_point arrived, Clock::time_point now);
  void Depart(uint32_t address, Clock::time_point arrived, bool entered, Clock::time_point now);
  // For a connection that costs nothing after all, which came at `arrived`: the host's own, or a watcher whom the room
  // sent away to make a place, which did not choose to go and so does not knock again.
  void Exempt(uint32_t address, Clock::time_point arrived, bool entered, Clock::time_point now);
  size_t Held(uint32_t address) const;

  // How often the address connected lately, decayed, leaving out the connections that are in the room now: a member
  // has shown what it came for, while a crowd knocks again and again, is turned away, or comes and goes.
  double Knocks(uint32_t address, Clock::time_point now) const;
  // What the address costs the room: the connections it holds, and twice its knocks: 1 for a watcher who has joined,
  // 3 for a player who has just connected.
  double Cost(uint32_t address, Clock::time_point now) const;
  // The same, leaving out also the knock of the connection that came at `arrived`: what the address cost before that
  // newcomer came. Those it is weighed against have joined, and their own knocks are left out too.
  double CostBesides(uint32_t address, Clock::time_point arrived, Clock::time_point now) const;
  // What the address costs those who wait at the door: its connections that have not entered the room, and twice its
  // knocks. A player whose household sits in the room then weighs no more for it than a crowd's connection does.
  double WaitingCost(uint32_t address, Clock::time_point now) const;

 private:
  struct Entry {
    size_t held = 0;
    size_t waiting = 0;   // of those held, the ones that have not entered the room
    double arrivals = 0;  // as of `updated`
    double inside = 0;    // of those arrivals, the ones that are in the room, as of `updated`
    Clock::time_point updated;
  };
  double KnocksBesides(uint32_t address, Clock::time_point arrived, Clock::time_point now) const;
  static double Weight(Clock::time_point arrived, Clock::time_point now);
  static double Decayed(double value, const Entry& entry, Clock::time_point now);
  static void Decay(Entry& entry, Clock::time_point now);
  void ForgetIdle(Clock::time_point now);

  std::unordered_map<uint32_t, Entry> entries_;
};

}  // namespace vantor
