// Telling a stack that moves from a table's new part.
#include "core/script/structure_blocks.h"

#include <utility>

namespace vantor {

void StructureBlocks::Moved(uintptr_t from, const void* to) {
  blocks_.erase(from);
  blocks_.insert(Address(to));
}

void StructureBlocks::Hold(const void* block, size_t size, int64_t charge) {
  held_ = Address(block);
  held_size_ = size;
  held_charge_ = charge;
}

// The stack has moved to the held block when the very next request frees a block of the structure.
StructureBlocks::Settled StructureBlocks::SettleBefore(const void* block, bool frees) {
  if (held_ == 0) return {};
  if (frees && block && Contains(block)) {
    const uintptr_t stack = std::exchange(held_, 0);
    blocks_.insert(stack);
    held_charge_ = 0;
    return {.stack = reinterpret_cast<void*>(stack), .size = held_size_};
  }
  return {.charge = Settle()};
}

}  // namespace vantor
