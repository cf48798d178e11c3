#include "core/script/object_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <functional>

namespace vantor {
namespace {

// Lua places a key by the low 32 bits of its address: a base on a boundary of 4 GiB leaves them to the offset alone.
constexpr uintptr_t kBaseAlignment = uintptr_t{1} << 32;
// Small places come in steps of 16 bytes, which keeps a block as aligned as the process's allocator would, and the
// larger ones, which only closures of many upvalues and the core's larger handles take, in steps of 256.
constexpr size_t kSmallStep = 16;
constexpr size_t kLargestSmall = 1024;
constexpr size_t kLargeStep = 256;
constexpr size_t kClasses = kLargestSmall / kSmallStep + (ObjectArena::kLargestBlock - kLargestSmall) / kLargeStep;
// The arena asks the system for its pages this many at a time, as its places reach them.
constexpr size_t kCommitStep = size_t{64} << 10;
// The arena grows by at least this much, and by as much as it holds live, before it takes in the places given back.
constexpr size_t kReclaimStep = size_t{4} << 20;

constexpr size_t RoundUp(size_t bytes, size_t step) { return (bytes + step - 1) / step * step; }

std::atomic<size_t> held_in_process{0};

}  // namespace

// The reservation is made larger by the alignment and cut down to the aligned part: no pages are held for it until
// they are committed.
ObjectArena::ObjectArena(size_t capacity) : free_(kClasses), reclaim_at_(kReclaimStep) {
  capacity = RoundUp(capacity, kCommitStep);
  const size_t reserved = capacity + kBaseAlignment;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_NORESERVE
  flags |= MAP_NORESERVE;
#endif
  void* raw = mmap(nullptr, reserved, PROT_NONE, flags, -1, 0);
  if (raw == MAP_FAILED) return;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t base = RoundUp(start, kBaseAlignment);
  if (base > start) munmap(raw, base - start);
  if (const uintptr_t end = start + reserved; end > base + capacity) {
    munmap(reinterpret_cast<void*>(base + capacity), end - (base + capacity));
  }
  base_ = reinterpret_cast<char*>(base);
  capacity_ = capacity;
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

// A freed place is taken again before the arena grows, the lowest first: which places are free follows from what the
// duel has made and freed, and so does the place of its next object, whatever the order of the frees.
void* ObjectArena::Allocate(size_t bytes) {
  std::vector<char*>& places = free_[ClassOf(bytes)];
  if (!places.empty()) {
    std::ranges::pop_heap(places, std::greater<>());
    char* place = places.back();
    places.pop_back();
    free_bytes_ -= PlaceBytes(bytes);
    return place;
  }
  const size_t size = PlaceBytes(bytes);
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
  given_back_.emplace_back(static_cast<char*>(place), ClassOf(bytes));
}

bool ObjectArena::DueToReclaim(size_t bytes) const {
  if (given_back_.empty() || !free_[ClassOf(bytes)].empty()) return false;
  const size_t size = PlaceBytes(bytes);
  return carved_ + size > reclaim_at_ || size > capacity_ - carved_;
}

// Which places are free, and so where the next objects lie, follows from what the duel holds live alone.
void ObjectArena::Reclaim() {
  for (const auto& [place, size_class] : given_back_) {
    std::vector<char*>& places = free_[size_class];
    places.push_back(place);
    std::ranges::push_heap(places, std::greater<>());
    free_bytes_ += size_class < kLargestSmall / kSmallStep
                       ? (size_class + 1) * kSmallStep
                       : kLargestSmall + (size_class - kLargestSmall / kSmallStep + 1) * kLargeStep;
  }
  given_back_.clear();
  reclaim_at_ = carved_ + std::max(kReclaimStep, carved_ - free_bytes_);
}

}  // namespace vantor
