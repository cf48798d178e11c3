// Telling a stack that moves from a table's new part.
#include "core/script/structure_blocks.h"

#include <utility>

namespace vantor {

void StructureBlocks::Moved(uintptr_t from, const void* to) {
  blocks_.erase(from);
  blocks_.insert(Address(to));
}

void StructureBlocks::Hold(const void* block, int64_t charge) {
  held_ = Address(block);
  held_charge_ = charge;
}

// The stack has moved to the held block when the very next request frees a block of the structure.
int64_t StructureBlocks::SettleBefore(const void* block, bool frees) {
  if (held_ == 0) return 0;
  if (frees && block && Contains(block)) {
    blocks_.insert(std::exchange(held_, 0));
    held_charge_ = 0;
    return 0;
  }
  return Settle();
}

}  // namespace vantor
