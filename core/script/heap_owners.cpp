#include "core/script/heap_owners.h"

#include <algorithm>

namespace vantor {
namespace {

bool SameOwner(const ScriptOwner& one, const ScriptOwner& other) {
  return one.code == other.code && one.file == other.file;
}

uint64_t Key(const ScriptOwner& owner) { return (uint64_t{owner.code} << 32) | static_cast<uint32_t>(owner.file); }

}  // namespace

HeapOwners::Index HeapOwners::IndexOf(const ScriptOwner& owner) {
  if (!owner.known()) return kNobody;
  if (SameOwner(owners_[last_].owner, owner)) return last_;
  const auto [found, added] = index_.try_emplace(Key(owner), static_cast<Index>(owners_.size()));
  if (added) owners_.push_back({.owner = owner});
  last_ = found->second;
  return last_;
}

size_t HeapOwners::HeldBy(const ScriptOwner& owner) const {
  if (!owner.known()) return 0;
  if (SameOwner(owners_[last_].owner, owner)) return owners_[last_].held;
  const auto found = index_.find(Key(owner));
  return found != index_.end() ? owners_[found->second].held : 0;
}

void HeapOwners::Add(Index owner, size_t bytes) {
  Entry& entry = owners_[owner];
  entry.held += bytes;
  if (owner != kNobody) peak_ = std::max(peak_, entry.held);
}

void HeapOwners::Remove(Index owner, size_t bytes) {
  Entry& entry = owners_[owner];
  entry.held -= std::min(bytes, entry.held);
}

}  // namespace vantor
