/*
 * Keeps the running totals that bound the objects outlasting script calls: over all owners, by
 * owner, and by pair of copier and copied script. MayKeep only answers and changes nothing, so
 * what is then kept must be recorded with Keep. Release needs the same owner, holding and copy
 * arguments as that Keep, since they pick the totals to lower.
 */
#include "core/objects/kept_objects.h"

#include <algorithm>

namespace vantor {

bool KeptObjects::MayKeep(const ScriptOwner& owner, size_t bytes, bool for_copy, const ScriptOwner& copied) const {
  size_t kept = 0;
  size_t by_all_copies = 0;
  if (const auto found = by_owner_.find(KeyOf(owner)); found != by_owner_.end()) {
    kept = found->second.bytes - found->second.for_copies;
    by_all_copies = found->second.for_copies;
  }
  if (for_copy) {
    const auto found = for_copies_of_.find({KeyOf(owner), KeyOf(copied)});
    kept = found == for_copies_of_.end() ? 0 : found->second;
  }
  const size_t modest = for_copy ? kModestKeptByCopies : kModestKeptObjects;
  // Each limit is compared before it is subtracted from, so the unsigned difference cannot wrap.
  // An owner with 200 KB of its own may ask for 56 KB more and still count as little, but not for
  // 57 KB.
  const bool little =
      owner.known() && kept <= modest && bytes <= modest - kept &&
      (!for_copy || (by_all_copies <= kModestKeptByAllCopies && bytes <= kModestKeptByAllCopies - by_all_copies));
  const size_t cap = little ? kKeptObjectMemoryCap : kKeptObjectMemoryCap / kScriptMemoryOpenShare;
  return total_ <= cap && bytes <= cap - total_;
}

void KeptObjects::Keep(const ScriptOwner& owner, size_t bytes, HeapOwners::Index holding, bool for_copy,
                       const ScriptOwner& copied) {
  total_ += bytes;
  Kept& kept = by_owner_[KeyOf(owner)];
  kept.bytes += bytes;
  if (for_copy) {
    kept.for_copies += bytes;
    for_copies_of_[{KeyOf(owner), KeyOf(copied)}] += bytes;
  }
  if (holding != HeapOwners::kNobody) {
    const auto same = [holding](const auto& entry) { return entry.first == holding; };
    if (const auto entry = std::ranges::find_if(kept.held, same); entry != kept.held.end()) {
      entry->second += bytes;
    } else {
      kept.held.emplace_back(holding, bytes);
    }
  }
  // An unknown owner's bytes count in the totals above, but never in the peaks.
  if (!owner.known()) return;
  most_ = std::max(most_, kept.bytes);
  most_for_copies_ = std::max(most_for_copies_, kept.for_copies);
}

void KeptObjects::Release(const ScriptOwner& owner, size_t bytes, HeapOwners::Index holding, bool for_copy,
                          const ScriptOwner& copied) {
  total_ -= std::min(bytes, total_);
  if (for_copy) {
    if (const auto of = for_copies_of_.find({KeyOf(owner), KeyOf(copied)}); of != for_copies_of_.end()) {
      of->second -= std::min(bytes, of->second);
      if (of->second == 0) for_copies_of_.erase(of);
    }
  }
  const auto found = by_owner_.find(KeyOf(owner));
  if (found == by_owner_.end()) return;
  Kept& kept = found->second;
  kept.bytes -= std::min(bytes, kept.bytes);
  if (for_copy) kept.for_copies -= std::min(bytes, kept.for_copies);
  // Releasing an owner's own bytes can take the sum below the part for copies; MayKeep subtracts
  // one from the other, so the part must never be larger.
  kept.for_copies = std::min(kept.for_copies, kept.bytes);
  const auto same = [holding](const auto& entry) { return entry.first == holding; };
  if (const auto entry = std::ranges::find_if(kept.held, same); entry != kept.held.end()) {
    entry->second -= std::min(bytes, entry->second);
  }
}

// Letting go of a holding is the same in any order.
std::vector<std::pair<HeapOwners::Index, size_t>> KeptObjects::Clear() {
  std::vector<std::pair<HeapOwners::Index, size_t>> held;
  for (const auto& [key, kept] : by_owner_) {
    for (const auto& entry : kept.held) {
      // Release leaves emptied holdings in the list, so they are skipped here.
      if (entry.second > 0) held.push_back(entry);
    }
  }
  by_owner_.clear();
  for_copies_of_.clear();
  total_ = 0;
  return held;
}

// Counts what copies kept for the owner too, which MayKeep weighs apart.
size_t KeptObjects::KeptBy(const ScriptOwner& owner) const {
  const auto kept = by_owner_.find(KeyOf(owner));
  return kept == by_owner_.end() ? 0 : kept->second.bytes;
}

}  // namespace vantor
