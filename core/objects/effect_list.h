// Containers of effects. Scripts and prompts see their order, so it is by creation and never by address.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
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

// What the effect collectors fill. It lives on the stack, and drops without notice whatever exceeds its capacity.
class EffectList {
 public:
  static constexpr size_t kCapacity = 64;

  // The slots beyond the count stay uninitialised: lists are made at a great rate and are mostly empty.
  EffectList() {}
  EffectList(const EffectList& other) { *this = other; }
  EffectList& operator=(const EffectList& other) {
    count_ = other.count_;
    for (size_t i = 0; i < count_; ++i) effects_[i] = other.effects_[i];
    return *this;
  }

  void Add(DuelEffect* effect) {
    if (count_ < kCapacity) effects_[count_++] = effect;
  }
  void RemoveAt(size_t index) {
    std::copy(begin() + index + 1, end(), begin() + index);
    --count_;
  }
  template <typename Predicate>
  void RemoveIf(Predicate predicate) {
    count_ = static_cast<size_t>(std::remove_if(begin(), end(), predicate) - begin());
  }
  // Oldest first (EffectIdLess); equal ids keep their order.
  void Sort();
  void clear() { count_ = 0; }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  DuelEffect* operator[](size_t index) const { return effects_[index]; }
  DuelEffect* front() const { return effects_[0]; }
  DuelEffect* back() const { return effects_[count_ - 1]; }
  DuelEffect** begin() { return effects_.data(); }
  DuelEffect** end() { return begin() + count_; }
  DuelEffect* const* begin() const { return effects_.data(); }
  DuelEffect* const* end() const { return begin() + count_; }

 private:
  std::array<DuelEffect*, kCapacity> effects_;
  size_t count_ = 0;
};

// The effects filed under one code, copied out so that scripts may change the container during the walk. Allocates only
// for more than an EffectList holds.
class EffectsWithCode {
 public:
  EffectsWithCode(const EffectsByCode& container, uint32_t code) {
    for (auto entry = container.lower_bound(code); entry != container.end() && entry->first.code == code; ++entry) {
      Add(entry->second);
    }
  }

  // The effects of every code, by ascending code.
  explicit EffectsWithCode(const EffectsByCode& container) {
    for (const auto& entry : container) Add(entry.second);
  }

  bool empty() const { return few_.empty(); }
  DuelEffect* const* begin() const { return many_.empty() ? few_.begin() : many_.data(); }
  DuelEffect* const* end() const { return many_.empty() ? few_.end() : many_.data() + many_.size(); }

 private:
  void Add(DuelEffect* effect);

  EffectList few_;
  EffectVector many_;
};

}  // namespace vantor
