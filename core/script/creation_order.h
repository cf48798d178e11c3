// The order in which a duel's interpreter made its tables, functions, threads and prototypes. Their addresses differ
// from process to process, and even in one process with every allocation made before them, so nothing a script sees
// may follow those; this order is the same wherever the duel is played, as long as the duel's own scripts and core run
// alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantor {

class CreationOrder {
 public:
  // No table, function or thread has this number.
  static constexpr uint64_t kUnnumbered = 0;

  // For each new block of the interpreter's, with the kind of object that Lua says it is for. An object made while the
  // host asks something takes a number from a range of its own, counted down from the top, so that what a room asks and
  // its replay does not leaves the numbers of the duel's own objects alike.
  void Made(const void* block, size_t kind, bool for_host) {
    if (IsNumbered(kind)) Number(block, for_host);
  }
  // For each block freed: its number, if it had one, is forgotten, and an object made later at its address has its own.
  void Freed(const void* block) {
    if (count_ != 0) Forget(block);
  }
  // The number of the table, function or thread whose block begins at `object` (for a thread, its extra space), or
  // kUnnumbered for one the interpreter did not make (a library's C function that Lua keeps as its bare address).
  uint64_t NumberOf(const void* object) const;
  // How many tables and functions have a number, the dead that the collector has not yet freed among them.
  size_t count() const { return count_; }
  // Whether a new block of this kind is numbered.
  static bool IsNumbered(size_t kind);

 private:
  struct Slot {
    uintptr_t address = 0;  // 0 for an empty slot.
    uint64_t number = 0;
  };

  void Number(const void* block, bool for_host);
  void Forget(const void* block);
  void Grow();
  size_t Home(uintptr_t address) const;
  size_t Find(uintptr_t address) const;

  // Open addressing with linear probing, at most half full: a free of a block that has no number, the common case,
  // ends at the first empty slot.
  std::vector<Slot> slots_;
  size_t count_ = 0;
  uint64_t next_ = 1;
  uint64_t next_for_host_ = UINT64_MAX;
};

}  // namespace vantor
