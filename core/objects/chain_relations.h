// A card's relations to effects, each to its link's chain id or to the effect alone (0). The clones of a trigger, by
// the thousand, relate their card to each of their candidates at every event, so a relation is looked up, never
// searched for: what a look costs does not grow with the relations that a hoard made before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/objects/kept_share.h"

namespace vantor {

class DuelEffect;

class ChainRelations {
 public:
  using Relation = std::pair<DuelEffect*, uint32_t>;

  // What one more relation may make the process hold: its node in the table, with what it counted of the scripts'
  // memory and the hash that the table keeps beside it, and the count of its effect, each as the allocator rounds it
  // with its header, and for each the two places of buckets that a table just doubled keeps for it.
  // A table that has just doubled keeps two places of buckets for each entry, and a relation is an entry in two.
  static constexpr size_t kBucketPlacesPerEntry = 2;
  static constexpr size_t kHeldPerRelation = [] {
    // The allocator keeps its header beside the bytes and hands out blocks in steps, with a least block.
    constexpr size_t kAllocationStep = 16;
    constexpr size_t kLeastAllocation = 32;
    const auto allocated = [](size_t bytes) {
      const size_t rounded = (bytes + sizeof(size_t) + kAllocationStep - 1) / kAllocationStep * kAllocationStep;
      return rounded < kLeastAllocation ? kLeastAllocation : rounded;
    };
    constexpr size_t kEntriesPerRelation = 2;
    const size_t relation = allocated(sizeof(void*) + sizeof(Relation) + sizeof(KeptShare) + sizeof(size_t));
    const size_t count = allocated(sizeof(void*) + sizeof(std::pair<const DuelEffect*, size_t>));
    return relation + count + kEntriesPerRelation * kBucketPlacesPerEntry * sizeof(void*);
  }();

  bool contains(const Relation& relation) const { return relations_.contains(relation); }
  // To the effect, by any of its links or alone.
  bool ContainsEffect(const DuelEffect* effect) const { return by_effect_.contains(effect); }
  // With what it counted, for its keeper to let go of when the relation goes. Answers whether it is new.
  bool insert(const Relation& relation, const KeptShare& kept) {
    if (!relations_.try_emplace(relation, kept).second) return false;
    ++by_effect_[relation.first];
    return true;
  }
  // Answers what it counted, if it was there.
  std::optional<KeptShare> erase(const Relation& relation) {
    const auto found = relations_.find(relation);
    if (found == relations_.end()) return std::nullopt;
    const KeptShare kept = found->second;
    relations_.erase(found);
    const auto count = by_effect_.find(relation.first);
    if (--count->second == 0) by_effect_.erase(count);
    GiveBackSpareBuckets(relations_);
    GiveBackSpareBuckets(by_effect_);
    return kept;
  }
  // Answers what they counted, in the order of their addresses: letting go of them is the same in any order.
  std::vector<KeptShare> clear() {
    std::vector<KeptShare> kept;
    kept.reserve(relations_.size());
    for (const auto& [relation, share] : relations_) kept.push_back(share);
    relations_ = {};
    by_effect_ = {};
    return kept;
  }
  size_t size() const { return relations_.size(); }
  // In the order of their addresses.
  template <typename Visit>
  void ForEachEffect(Visit visit) const {
    for (const auto& [effect, count] : by_effect_) visit(effect);
  }
  // What the two tables keep of places of buckets.
  size_t bucket_places() const { return relations_.bucket_count() + by_effect_.bucket_count(); }

 private:
  // A table keeps its buckets as its entries go. Once it keeps more places than its entries count, it keeps half as
  // many again as it has entries, so that a card that makes and lets go of relations holds what they count, and a
  // table rebuilt goes on for a quarter of its entries at least before it is rebuilt again.
  static constexpr size_t kSpareBucketPlaces = 16;
  template <typename Table>
  static void GiveBackSpareBuckets(Table& table) {
    if (table.bucket_count() <= kBucketPlacesPerEntry * table.size() + kSpareBucketPlaces) return;
    table.rehash(table.size() + table.size() / 2);
  }

  struct Hash {
    size_t operator()(const Relation& relation) const {
      return std::hash<const void*>()(relation.first) ^ (std::hash<uint32_t>()(relation.second) * 0x9E3779B97F4A7C15u);
    }
  };

  // Only looked up, and walked only to let go of all at once: their order is the addresses'.
  std::unordered_map<Relation, KeptShare, Hash> relations_;
  std::unordered_map<const DuelEffect*, size_t> by_effect_;
};

}  // namespace vantor
