// Where a duel's interpreter makes its tables, functions, handles and threads. Lua places such a key in a table by its
// address, and where it lands decides whether a new key takes the place of one that went or grows the table, which is
// charged and decides the length of a table with a hole. The process's allocator hands out addresses by everything
// else that the process holds, so they differ between a room, its replay and another process. An arena of the duel's
// own lies where the low words of its addresses are the same in every process, and hands out its places by the duel's
// own requests and frees alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantor {

class ObjectArena {
 public:
  // Reserves room for `capacity` bytes of objects, and holds none of it yet. Where the system gives no such room at
  // any base that it tries, the arena is closed and takes nothing (see open()), and a duel is not made on it: its
  // objects would be placed by the process's allocator.
  explicit ObjectArena(size_t capacity);
  ~ObjectArena();
  ObjectArena(const ObjectArena&) = delete;
  ObjectArena& operator=(const ObjectArena&) = delete;

  // The largest block that the arena takes; a larger one is none of its.
  static constexpr size_t kLargestBlock = 8192;
  // What a block of `bytes` takes of the arena: its size rounded up to its class.
  static size_t PlaceBytes(size_t bytes);

  bool open() const { return base_ != nullptr; }
  bool Takes(size_t bytes) const { return open() && bytes <= kLargestBlock; }
  // Whether a block of `bytes` that the arena takes would find a place.
  bool HasRoomFor(size_t bytes) const;
  // A place for a block of `bytes`, or null when the arena is full.
  void* Allocate(size_t bytes);
  // Gives back the place of a block of `bytes`, which the arena made. The collector frees a duel's objects at its own
  // pace, which the host's questions hasten, so the place is only taken again once Reclaim() has taken it in.
  void Free(void* place, size_t bytes);
  // Whether the places given back should be taken in before a block of `bytes` is placed: the arena would grow past
  // what it holds live by more than its step, or find no room. Only right after a full collection, when every dead
  // object of the duel has been given back whatever the collector's pace was, are the places the same in every duel of
  // one course.
  bool DueToReclaim(size_t bytes) const;
  void Reclaim();
  bool Contains(const void* address) const {
    const auto at = reinterpret_cast<uintptr_t>(address);
    const auto base = reinterpret_cast<uintptr_t>(base_);
    return at >= base && at < base + capacity_;
  }

  // Which reservations the system is made to refuse, so that a test can show what follows.
  enum class Refusal : uint8_t {
    kNone,
    kWithSpareRoom,  // The one that asks for 4 GiB beyond the arena, to find a base on the boundary within it.
    kAll,
  };
  static void RefuseReservationsForTests(Refusal refusal);

  // What the process holds for the arena: the pages that its places have reached.
  size_t committed_bytes() const { return committed_; }
  // What the process holds for all the arenas that are open, which its allocator's figures leave out.
  static size_t HeldInProcess();

 private:
  // Small places come in steps of 16 bytes, which keeps a block as aligned as the process's allocator would, and the
  // larger ones, which only closures of many upvalues and the core's larger handles take, in steps of 256.
  static constexpr size_t kSmallStep = 16;
  static constexpr size_t kLargestSmall = 1024;
  static constexpr size_t kLargeStep = 256;
  static constexpr size_t kClasses = kLargestSmall / kSmallStep + (kLargestBlock - kLargestSmall) / kLargeStep;
  static constexpr size_t kHoleWords = (kClasses + 63) / 64;
  struct Hole {
    char* place;
    size_t bytes;
  };
  static size_t ClassOf(size_t bytes);
  static size_t ServedBy(size_t bytes);
  // The smallest class of holes that holds one that serves a block of `bytes`.
  std::optional<size_t> HoleFor(size_t bytes) const;
  void AddHole(char* place, size_t bytes);

  char* base_ = nullptr;
  size_t capacity_ = 0;
  size_t carved_ = 0;     // Bytes from the base that are a place or a hole.
  size_t committed_ = 0;  // Bytes from the base that may be read and written.
  // The holes taken in, by the largest class of place that each serves, each kept as a heap of the lowest first, and
  // which of them hold any.
  std::vector<std::vector<Hole>> holes_;
  std::array<uint64_t, kHoleWords> holding_{};
  size_t free_bytes_ = 0;         // What the holes taken in hold.
  std::vector<Hole> given_back_;  // Places given back since the last Reclaim().
  size_t reclaim_at_;             // How far the arena is carved before it takes them in.
};

}  // namespace vantor
