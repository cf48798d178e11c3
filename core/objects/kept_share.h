// What one kept object counts of the scripts' memory, and whose it is, so that it is let go of with the object.
#pragma once

#include <cstddef>

#include "core/script/heap_owners.h"
#include "core/script/owners.h"

namespace vantor {

struct KeptShare {
  ScriptOwnerId owner;
  size_t bytes = 0;                                 // None when nothing was counted.
  HeapOwners::Index holding = HeapOwners::kNobody;  // That counts it (see ScriptBudget::HoldKept).
  bool for_copy = false;                            // Kept by a copy of another script for its copier,
  ScriptOwnerId copied;                             // by that script's call.
};

}  // namespace vantor
