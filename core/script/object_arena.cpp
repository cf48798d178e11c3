#include "core/script/object_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>

namespace vantor {
namespace {

// Lua places a key by the low 32 bits of its address: a base on a boundary of 4 GiB leaves them to the offset alone.
constexpr uintptr_t kBaseAlignment = uintptr_t{1} << 32;
// The arena asks the system for its pages this many at a time, as its places reach them.
constexpr size_t kCommitStep = size_t{64} << 10;
// The arena grows by at least this much, and by as much as it holds live, before it takes in the places given back.
constexpr size_t kReclaimStep = size_t{4} << 20;

constexpr size_t RoundUp(size_t bytes, size_t step) { return (bytes + step - 1) / step * step; }

std::atomic<size_t> held_in_process{0};

std::atomic<ObjectArena::Refusal> refusal_for_tests{ObjectArena::Refusal::kNone};

int ReservationFlags() {
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_NORESERVE
  flags |= MAP_NORESERVE;
#endif
  return flags;
}

void* Map(void* at, size_t bytes, int flags, bool with_spare_room) {
  const ObjectArena::Refusal refusal = refusal_for_tests.load(std::memory_order_relaxed);
  if (refusal == ObjectArena::Refusal::kAll || (refusal == ObjectArena::Refusal::kWithSpareRoom && with_spare_room)) {
    return MAP_FAILED;
  }
  return mmap(at, bytes, PROT_NONE, flags, -1, 0);
}

// Asks for 4 GiB beyond the arena and keeps the part that begins on the boundary: no pages are held for it until
// they are committed.
char* ReserveWithSpareRoom(size_t capacity) {
  const size_t reserved = capacity + kBaseAlignment;
  void* raw = Map(nullptr, reserved, ReservationFlags(), /*with_spare_room=*/true);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t base = RoundUp(start, kBaseAlignment);
  if (base > start) munmap(raw, base - start);
  if (const uintptr_t end = start + reserved; end > base + capacity) {
    munmap(reinterpret_cast<void*>(base + capacity), end - (base + capacity));
  }
  return reinterpret_cast<char*>(base);
}

// The boundaries around where the system would place the arena, nearest first, on either side.
constexpr int kBasesTried = 32;

// Where the address space is bounded, or too broken up for 4 GiB to spare, the arena alone may still fit on a boundary
// near where the system places its mappings.
char* ReserveOnANearBoundary(size_t capacity) {
  const int flags = ReservationFlags();
  void* probe = Map(nullptr, capacity, flags, /*with_spare_room=*/false);
  if (probe == MAP_FAILED) return nullptr;
  munmap(probe, capacity);
  const uintptr_t near = reinterpret_cast<uintptr_t>(probe) / kBaseAlignment * kBaseAlignment;
  for (int tried = 0; tried < kBasesTried; ++tried) {
    const intptr_t step = tried % 2 == 0 ? tried / 2 : -(tried / 2 + 1);
    const uintptr_t base = near + static_cast<uintptr_t>(step) * kBaseAlignment;
    if (base == 0 || (step < 0 && base > near)) continue;
    void* at = reinterpret_cast<void*>(base);
#ifdef MAP_FIXED_NOREPLACE
    void* got = Map(at, capacity, flags | MAP_FIXED_NOREPLACE, /*with_spare_room=*/false);
#else
    void* got = Map(at, capacity, flags, /*with_spare_room=*/false);
#endif
    if (got == at) return static_cast<char*>(got);
    // A system that knows no such flag takes the base as a hint only.
    if (got != MAP_FAILED) munmap(got, capacity);
  }
  return nullptr;
}

// A reservation of `capacity` bytes whose base lies on the boundary, or null.
char* Reserve(size_t capacity) {
  if (char* base = ReserveWithSpareRoom(capacity)) return base;
  return ReserveOnANearBoundary(capacity);
}

}  // namespace

void ObjectArena::RefuseReservationsForTests(Refusal refusal) {
  refusal_for_tests.store(refusal, std::memory_order_relaxed);
}

ObjectArena::ObjectArena(size_t capacity) : holes_(kClasses), reclaim_at_(kReclaimStep) {
  capacity = RoundUp(capacity, kCommitStep);
  base_ = Reserve(capacity);
  if (base_) capacity_ = capacity;
}

ObjectArena::~ObjectArena() {
  if (!base_) return;
  munmap(base_, capacity_);
  held_in_process.fetch_sub(committed_, std::memory_order_relaxed);
}

size_t ObjectArena::HeldInProcess() { return held_in_process.load(std::memory_order_relaxed); }

size_t ObjectArena::ClassOf(size_t bytes) {
  if (bytes <= kLargestSmall) return (std::max<size_t>(bytes, 1) - 1) / kSmallStep;
  return kLargestSmall / kSmallStep + (bytes - kLargestSmall - 1) / kLargeStep;
}

size_t ObjectArena::PlaceBytes(size_t bytes) {
  return bytes <= kLargestSmall ? RoundUp(std::max<size_t>(bytes, 1), kSmallStep) : RoundUp(bytes, kLargeStep);
}

// The class of the largest place that a hole of `bytes`, a multiple of the small step, can serve.
size_t ObjectArena::ServedBy(size_t bytes) {
  if (bytes <= kLargestSmall) return bytes / kSmallStep - 1;
  return std::min(kLargestSmall / kSmallStep - 1 + (bytes - kLargestSmall) / kLargeStep, kClasses - 1);
}

std::optional<size_t> ObjectArena::HoleFor(size_t bytes) const {
  for (size_t word = ClassOf(PlaceBytes(bytes)) / 64, from = ClassOf(PlaceBytes(bytes)) % 64; word < kHoleWords;
       ++word, from = 0) {
    if (const uint64_t found = holding_[word] >> from << from) return word * 64 + std::countr_zero(found);
  }
  return std::nullopt;
}

void ObjectArena::AddHole(char* place, size_t bytes) {
  const size_t served = ServedBy(bytes);
  std::vector<Hole>& holes = holes_[served];
  holes.push_back({place, bytes});
  std::ranges::push_heap(holes, std::greater<>(), &Hole::place);
  holding_[served / 64] |= uint64_t{1} << (served % 64);
  free_bytes_ += bytes;
}

// The lowest hole of the smallest class that serves the block is taken, and what it holds beyond the place stays a
// hole: which holes there are follows from what the duel has made and freed, and so does the place of its next object.
void* ObjectArena::Allocate(size_t bytes) {
  const size_t size = PlaceBytes(bytes);
  if (const std::optional<size_t> served = HoleFor(bytes)) {
    std::vector<Hole>& holes = holes_[*served];
    std::ranges::pop_heap(holes, std::greater<>(), &Hole::place);
    const Hole hole = holes.back();
    holes.pop_back();
    if (holes.empty()) holding_[*served / 64] &= ~(uint64_t{1} << (*served % 64));
    free_bytes_ -= hole.bytes;
    if (hole.bytes > size) AddHole(hole.place + size, hole.bytes - size);
    return hole.place;
  }
  if (size > capacity_ - carved_) return nullptr;
  if (carved_ + size > committed_) {
    const size_t reach = std::min(RoundUp(carved_ + size, kCommitStep), capacity_);
    if (mprotect(base_ + committed_, reach - committed_, PROT_READ | PROT_WRITE) != 0) return nullptr;
    held_in_process.fetch_add(reach - committed_, std::memory_order_relaxed);
    committed_ = reach;
  }
  char* place = base_ + carved_;
  carved_ += size;
  return place;
}

void ObjectArena::Free(void* place, size_t bytes) {
  given_back_.push_back({static_cast<char*>(place), PlaceBytes(bytes)});
}

bool ObjectArena::HasRoomFor(size_t bytes) const {
  return HoleFor(bytes).has_value() || PlaceBytes(bytes) <= capacity_ - carved_;
}

bool ObjectArena::DueToReclaim(size_t bytes) const {
  if (given_back_.empty() || HoleFor(bytes)) return false;
  const size_t size = PlaceBytes(bytes);
  return carved_ + size > reclaim_at_ || size > capacity_ - carved_;
}

// Which places are free, and so where the next objects lie, follows from what the duel holds live alone. Neighbouring
// holes become one, whatever sizes their objects had, and the holes at the end of what is carved are carved again.
void ObjectArena::Reclaim() {
  std::vector<Hole> holes = std::move(given_back_);
  given_back_.clear();
  for (std::vector<Hole>& served : holes_) {
    holes.insert(holes.end(), served.begin(), served.end());
    served.clear();
  }
  holding_ = {};
  free_bytes_ = 0;
  std::ranges::sort(holes, {}, &Hole::place);
  std::vector<Hole> joined;
  for (const Hole& hole : holes) {
    if (!joined.empty() && joined.back().place + joined.back().bytes == hole.place) {
      joined.back().bytes += hole.bytes;
    } else {
      joined.push_back(hole);
    }
  }
  if (!joined.empty() && joined.back().place + joined.back().bytes == base_ + carved_) {
    carved_ = static_cast<size_t>(joined.back().place - base_);
    joined.pop_back();
  }
  for (const Hole& hole : joined) AddHole(hole.place, hole.bytes);
  reclaim_at_ = carved_ + std::max(kReclaimStep, carved_ - free_bytes_);
}

}  // namespace vantor
