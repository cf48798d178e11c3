// The blocks of the interpreter's own structure, its stacks and its table of strings, told apart from the hash parts
// and arrays that tables grow. The structure's size follows the collector, which shrinks it when it runs, so it is
// never charged; a table's new part is.
//
// Both come to the allocator as a new block of no kind. Lua moves a stack by making its new block and then freeing the
// old one, and that alone tells them apart: a new block is held, with the charge it would cost, until the allocator's
// next request, and settled then, or by whatever looks at the count first.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <utility>

namespace vantor {

class StructureBlocks {
 public:
  // The blocks that the interpreter makes for itself as it opens, and a thread's first stack.
  void Add(const void* block) { blocks_.insert(Address(block)); }
  bool Contains(const void* block) const { return blocks_.contains(Address(block)); }
  // `from` is the address of a block that has been reallocated, and may be gone.
  void Moved(uintptr_t from, const void* to);
  void Freed(const void* block) { blocks_.erase(Address(block)); }

  // A new block of no kind that may be a stack: it costs `charge` unless the next request proves it one.
  void Hold(const void* block, int64_t charge);
  // For each request, before the allocator acts on it: answers the charge that the held block turns out to owe.
  int64_t SettleBefore(const void* block, bool frees);
  // For whatever looks at the count: the held block is settled as a table's part.
  int64_t Settle() {
    held_ = 0;
    return std::exchange(held_charge_, 0);
  }
  // The block held until the next request tells what it is; null when none is.
  const void* held() const { return reinterpret_cast<const void*>(held_); }

 private:
  static uintptr_t Address(const void* block) { return reinterpret_cast<uintptr_t>(block); }

  std::unordered_set<uintptr_t> blocks_;
  uintptr_t held_ = 0;
  int64_t held_charge_ = 0;
};

}  // namespace vantor
