#include "core/objects/kept_objects.h"

#include <algorithm>

namespace vantor {

bool KeptObjects::MayKeep(const ScriptOwner& owner, size_t bytes) const {
  const size_t kept = KeptBy(owner);
  const bool little = owner.known() && kept <= kModestKeptObjects && bytes <= kModestKeptObjects - kept;
  const size_t cap = little ? kKeptObjectMemoryCap : kKeptObjectMemoryCap / kScriptMemoryOpenShare;
  return total_ <= cap && bytes <= cap - total_;
}

void KeptObjects::Keep(const ScriptOwner& owner, size_t bytes) {
  total_ += bytes;
  size_t& kept = by_owner_[KeyOf(owner)];
  kept += bytes;
  if (owner.known()) most_ = std::max(most_, kept);
}

void KeptObjects::Release(const ScriptOwner& owner, size_t bytes) {
  total_ -= std::min(bytes, total_);
  const auto kept = by_owner_.find(KeyOf(owner));
  if (kept != by_owner_.end()) kept->second -= std::min(bytes, kept->second);
}

void KeptObjects::Clear() {
  by_owner_.clear();
  total_ = 0;
}

size_t KeptObjects::KeptBy(const ScriptOwner& owner) const {
  const auto kept = by_owner_.find(KeyOf(owner));
  return kept == by_owner_.end() ? 0 : kept->second;
}

}  // namespace vantor
