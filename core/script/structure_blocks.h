// The blocks of the interpreter's own structure, its stacks and its table of strings, told apart from the hash parts
// and arrays that tables grow. The structure's size follows the collector, which shrinks it when it runs, so it is
// never charged; a table's new part is.
//
// Both come to the allocator as a new block of no kind. Lua moves a stack by making its new block and then freeing the
// old one, and that alone tells them apart: a new block is held, with the charge it would cost, until the allocator's
// next request, and settled then, or by whatever looks at the count first.
#pragma once

#include <cstddef>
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

  // A new block of no kind, of `size` bytes, that may be a stack: it costs `charge` unless the next request proves it
  // one.
  void Hold(const void* block, size_t size, int64_t charge);
  // What a request settles of the held block: the charge that it owes as a table's part, or, when it proves a stack
  // that moved, the block and its size, which are the structure's from now on.
  struct Settled {
    int64_t charge = 0;
    void* stack = nullptr;
    size_t size = 0;
  };
  // For each request, before the allocator acts on it.
  Settled SettleBefore(const void* block, bool frees);
  // For whatever looks at the count: the held block is settled as a table's part. Answers its charge.
  int64_t Settle() {
    held_ = 0;
    return std::exchange(held_charge_, 0);
  }

 private:
  static uintptr_t Address(const void* block) { return reinterpret_cast<uintptr_t>(block); }

  std::unordered_set<uintptr_t> blocks_;
  uintptr_t held_ = 0;
  size_t held_size_ = 0;
  int64_t held_charge_ = 0;
};

}  // namespace vantor
