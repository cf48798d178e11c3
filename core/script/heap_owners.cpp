#include "core/script/heap_owners.h"

#include <algorithm>

namespace vantor {
namespace {

bool SameOwner(const ScriptOwner& one, const ScriptOwner& other) {
  return one.code == other.code && one.file == other.file;
}

}  // namespace

HeapOwners::Index HeapOwners::IndexOf(const ScriptOwner& owner) {
  if (!owner.known()) return kNobody;
  if (SameOwner(owners_[last_].owner, owner)) return last_;
  const uint64_t key = (uint64_t{owner.code} << 32) | static_cast<uint32_t>(owner.file);
  const auto [found, added] = index_.try_emplace(key, static_cast<Index>(owners_.size()));
  if (added) owners_.push_back({.owner = owner});
  last_ = found->second;
  return last_;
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
