// Containers of effects. Scripts and prompts see their order, so it is by creation and never by address.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vantor {

class DuelEffect;

// Older first by `field_id`, which is renewed when an effect comes into force: the order in which effects apply.
// Since the id changes, this sorts lists but must not key a container.
struct EffectIdLess {
  template <typename Effect>
  bool operator()(const Effect* a, const Effect* b) const {
    return a->field_id < b->field_id;
  }
};

// Older first by `serial`, which never changes.
struct EffectSerialLess {
  using is_transparent = void;  // Lets a set be searched with a pointer to const.

  template <typename Effect>
  bool operator()(const Effect* a, const Effect* b) const {
    return a->serial < b->serial;
  }
};

// A set of effects never holds null, and must not be searched for it.
using EffectSet = std::set<DuelEffect*, EffectSerialLess>;
using EffectVector = std::vector<DuelEffect*>;
template <typename Value>
using EffectMap = std::map<DuelEffect*, Value, EffectSerialLess>;
// Where an effect is filed: by its code, and among those of its code by when it was filed. An effect set aside and
// put back takes its place again, since the order of the effects of one code decides which applies first.
struct EffectPlace {
  uint32_t code;
  uint64_t order;
};

// Also finds the places of one code, given the code alone.
struct EffectPlaceLess {
  using is_transparent = void;

  bool operator()(const EffectPlace& a, const EffectPlace& b) const {
    return a.code != b.code ? a.code < b.code : a.order < b.order;
  }
  bool operator()(const EffectPlace& place, uint32_t code) const { return place.code < code; }
  bool operator()(uint32_t code, const EffectPlace& place) const { return code < place.code; }
};

// Effects filed by code; those of one code stay in the order of their registration.
using EffectsByCode = std::map<EffectPlace, DuelEffect*, EffectPlaceLess>;

// What the effect collectors fill. It lives on the stack and keeps its first effects in place; beyond them it spills
// all onto the heap, so that no effect in force is dropped, however many a card registered before an honest one.
class EffectList {
 public:
  // Its heap part takes the room of three in place, so that the list is no larger than 64 effects and a count.
  static constexpr size_t kCapacity = 61;

  // The slots beyond the count stay uninitialised: lists are made at a great rate and are mostly empty.
  EffectList() {}
  EffectList(const EffectList& other) { *this = other; }
  EffectList(EffectList&& other) noexcept { *this = std::move(other); }
  EffectList& operator=(const EffectList& other) {
    if (this == &other) return *this;
    many_ = other.many_;
    count_ = other.count_;
    if (many_.empty()) std::copy(other.begin(), other.end(), few_.begin());
    return *this;
  }
  EffectList& operator=(EffectList&& other) noexcept {
    if (this == &other) return *this;
    many_ = std::move(other.many_);
    count_ = std::exchange(other.count_, 0);
    if (many_.empty()) std::copy(other.few_.begin(), other.few_.begin() + count_, few_.begin());
    other.many_.clear();
    return *this;
  }

  void Add(DuelEffect* effect) {
    if (!many_.empty()) {
      many_.push_back(effect);
    } else if (count_ < kCapacity) {
      few_[count_] = effect;
    } else {
      Spill(effect);
    }
    ++count_;
  }
  // Asks `predicate` of each in turn, once, and keeps the others in their order.
  template <typename Predicate>
  void RemoveIf(Predicate predicate) {
    DuelEffect** kept = begin();
    for (DuelEffect* effect : *this) {
      if (!predicate(effect)) *kept++ = effect;
    }
    Shrink(static_cast<size_t>(kept - begin()));
  }
  // Oldest first (EffectIdLess); equal ids keep their order.
  void Sort();
  void clear() { Shrink(0); }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  DuelEffect* operator[](size_t index) const { return begin()[index]; }
  DuelEffect* front() const { return begin()[0]; }
  DuelEffect* back() const { return begin()[count_ - 1]; }
  DuelEffect** begin() { return many_.empty() ? few_.data() : many_.data(); }
  DuelEffect** end() { return begin() + count_; }
  DuelEffect* const* begin() const { return many_.empty() ? few_.data() : many_.data(); }
  DuelEffect* const* end() const { return begin() + count_; }

 private:
  // Moves the effects in place onto the heap, and adds `effect` after them.
  void Spill(DuelEffect* effect);
  // A spilled list stays on the heap, whose size is its count, until it is empty.
  void Shrink(size_t count) {
    count_ = count;
    if (!many_.empty()) many_.resize(count_);
  }

  std::array<DuelEffect*, kCapacity> few_;
  EffectVector many_;
  size_t count_ = 0;
};
static_assert(sizeof(EffectList) <= 65 * sizeof(DuelEffect*), "a chain link counts a list of this size");

// The effects filed under one code, copied out so that scripts may change the container during the walk. Allocates only
// for more than an EffectList holds in place.
class EffectsWithCode {
 public:
  EffectsWithCode(const EffectsByCode& container, uint32_t code) {
    for (auto entry = container.lower_bound(code); entry != container.end() && entry->first.code == code; ++entry) {
      effects_.Add(entry->second);
    }
  }

  // The effects of every code, by ascending code.
  explicit EffectsWithCode(const EffectsByCode& container) {
    for (const auto& entry : container) effects_.Add(entry.second);
  }

  bool empty() const { return effects_.empty(); }
  DuelEffect* const* begin() const { return effects_.begin(); }
  DuelEffect* const* end() const { return effects_.end(); }

 private:
  EffectList effects_;
};

}  // namespace vantor
