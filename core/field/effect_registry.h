// The effects that work beyond their own card, filed by kind and code so that windows and queries find them quickly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_map>

#include "core/objects/effect_list.h"

namespace vantor {

enum class EffectKind : uint8_t {
  kPassive,
  kIgnition,
  kCardActivation,
  kOptionalTrigger,
  kForcedTrigger,
  kOptionalQuick,
  kForcedQuick,
  kContinuous,
};

class EffectRegistry {
 public:
  class Walk;

  // Both answer whether they changed anything.
  bool Add(DuelEffect* effect);
  bool Remove(DuelEffect* effect);
  bool Contains(const DuelEffect* effect) const { return effect_entries_.contains(effect); }

  // An effect that answers nothing any more leaves the walks and stays registered, so that the clones of a silenced
  // effect cost nothing at the events after it: they come by the hundred thousand. Restored, it takes its place among
  // the others of its code again. Both answer whether they changed anything.
  bool SetAside(DuelEffect* effect);
  bool Restore(DuelEffect* effect);
  // How many times an effect was set aside so far, and when the effect was, if it is: a reset of a flag that comes
  // after that ends the flag, without walking those set aside, which a silenced card hoards.
  uint64_t asides() const { return asides_; }
  std::optional<uint64_t> SetAsideAt(const DuelEffect* effect) const;
  bool HasSetAside(EffectKind kind, uint32_t code) const {
    return aside_by_kind_[static_cast<size_t>(kind)].contains(code);
  }

  // In the order of registration; without a code, by ascending code first.
  Walk Find(EffectKind kind, uint32_t code) const;
  Walk Find(EffectKind kind) const;

 private:
  static constexpr size_t kKindCount = static_cast<size_t>(EffectKind::kContinuous) + 1;

  struct Entry {
    EffectKind kind;
    EffectsByCode::iterator position;  // In the list of its kind, or of those set aside.
    bool aside = false;
    uint64_t aside_at = 0;
  };

  EffectsByCode& ListOf(const Entry& entry) {
    return (entry.aside ? aside_by_kind_ : by_kind_)[static_cast<size_t>(entry.kind)];
  }
  // Moves the effect between the walks and those set aside, at the same place.
  void Move(Entry& entry, bool aside);

  std::array<EffectsByCode, kKindCount> by_kind_;
  // Those of each kind that are set aside, still at their places.
  std::array<EffectsByCode, kKindCount> aside_by_kind_;
  uint64_t filed_ = 0;
  uint64_t asides_ = 0;
  // An effect of no kind is registered without an entry. Only looked up: its order is by address.
  std::unordered_map<const DuelEffect*, std::optional<Entry>> effect_entries_;
  uint64_t removals_ = 0;
};

// A range of effects that is safe while scripts change the registry: it is a snapshot, and it skips the effects that
// have been removed since. It allocates only for more effects than an EffectList holds.
class EffectRegistry::Walk {
 public:
  class Iterator {
   public:
    explicit Iterator(const Walk& walk) : walk_(walk), rest_(walk.effects_.begin(), walk.effects_.end()) {
      SkipRemoved();
    }
    DuelEffect* operator*() const { return rest_.front(); }
    Iterator& operator++() {
      rest_ = rest_.subspan(1);
      SkipRemoved();
      return *this;
    }
    bool operator==(std::default_sentinel_t) const { return rest_.empty(); }

   private:
    void SkipRemoved() {
      if (walk_.registry_.removals_ == walk_.removals_) return;
      while (!rest_.empty() && !walk_.registry_.Contains(rest_.front())) rest_ = rest_.subspan(1);
    }

    const Walk& walk_;
    std::span<DuelEffect* const> rest_;
  };

  Iterator begin() const { return Iterator(*this); }
  std::default_sentinel_t end() const { return {}; }
  bool empty() const { return begin() == end(); }

 private:
  friend class EffectRegistry;

  template <typename... Code>
  Walk(const EffectRegistry& registry, EffectKind kind, Code... code)
      : registry_(registry),
        removals_(registry.removals_),
        effects_(registry.by_kind_[static_cast<size_t>(kind)], code...) {}

  const EffectRegistry& registry_;
  uint64_t removals_;
  EffectsWithCode effects_;
};

inline EffectRegistry::Walk EffectRegistry::Find(EffectKind kind, uint32_t code) const { return {*this, kind, code}; }
inline EffectRegistry::Walk EffectRegistry::Find(EffectKind kind) const { return {*this, kind}; }

}  // namespace vantor
