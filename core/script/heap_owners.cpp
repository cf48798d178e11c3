/*
 * Keeps a running count of bytes for each owner, apart for the duel and for the host's questions.
 * IndexOf turns an owner into a place in owners_, which callers then hand to Add and Remove.
 * Places are never removed or reordered, so an index once given stays good, and marks_ and live_
 * can be plain copies by index.
 */
#include "core/script/heap_owners.h"

#include <algorithm>

namespace vantor {
namespace {

bool SameOwner(const ScriptOwner& one, const ScriptOwner& other) {
  return one.code == other.code && one.file == other.file;
}

// Narrowing the file to 32 bits keeps it out of the upper half, which holds the code.
uint64_t Key(const ScriptOwner& owner) { return (uint64_t{owner.code} << 32) | static_cast<uint32_t>(owner.file); }

}  // namespace

// A question's holding comes among the duel's in the order of the tags, which leaves the order of the duel's own alone.
HeapOwners::Index HeapOwners::IndexOf(const ScriptOwner& owner, bool question) {
  if (!owner.known()) return kNobody;
  const Entry& last = owners_[last_];
  if (last.question == question && SameOwner(last.owner, owner)) return last_;
  auto& index = question ? question_index_ : index_;
  // The size before the push is the new entry's place, so the push must follow at once.
  const auto [found, added] = index.try_emplace(Key(owner), static_cast<Index>(owners_.size()));
  if (added) owners_.push_back({.owner = owner, .question = question});
  last_ = found->second;
  return last_;
}

// Unlike IndexOf, a lookup here adds no entry and leaves last_ alone.
size_t HeapOwners::HeldBy(const ScriptOwner& owner, bool question) const {
  if (!owner.known()) return 0;
  const Entry& last = owners_[last_];
  if (last.question == question && SameOwner(last.owner, owner)) return last.held;
  const auto& index = question ? question_index_ : index_;
  const auto found = index.find(Key(owner));
  return found != index.end() ? owners_[found->second].held : 0;
}

size_t HeapOwners::HeldAtMark(const ScriptOwner& owner) const {
  const auto found = owner.known() ? index_.find(Key(owner)) : index_.end();
  // An owner added after the mark has an index past the end of marks_.
  return found != index_.end() && found->second < marks_.size() ? marks_[found->second] : 0;
}

void HeapOwners::NoteLive() {
  live_.resize(owners_.size());
  std::ranges::transform(owners_, live_.begin(), &Entry::held);
}

size_t HeapOwners::HeldWhenNoted(const ScriptOwner& owner) const {
  const auto found = owner.known() ? index_.find(Key(owner)) : index_.end();
  return found != index_.end() && found->second < live_.size() ? live_[found->second] : 0;
}

void HeapOwners::Add(Index owner, size_t bytes) {
  Entry& entry = owners_[owner];
  entry.held += bytes;
  if (entry.question) {
    held_in_questions_ += bytes;
  } else if (owner != kNobody) {
    peak_ = std::max(peak_, entry.held);
  }
}

void HeapOwners::MoveGlobalKey(Index from, Index to) {
  if (from == to) return;
  if (from != kNobody && from < owners_.size()) Remove(from, kGlobalKeyBytes);
  if (to != kNobody) Add(to, kGlobalKeyBytes);
}

void HeapOwners::Remove(Index owner, size_t bytes) {
  Entry& entry = owners_[owner];
  // Held bytes are unsigned and must not wrap: removing 96 from 40 takes 40, here and from the
  // questions' total, which stays the sum of its entries.
  const size_t removed = std::min(bytes, entry.held);
  entry.held -= removed;
  if (entry.question) held_in_questions_ -= removed;
}

}  // namespace vantor
