// A set of hashes. Two texts of one hash count as one: the second is never charged, in every run of the duel alike,
// since whether a hash is new depends on nothing but the texts made before it.
#include "core/script/interned_texts.h"

#include <bit>
#include <utility>

namespace vantor {
namespace {

// Made parks one block, and settling it hashes the text inside and looks the hash up in two
// parallel arrays, of hashes and of their first makers. Nothing is hashed until LearnLayout has
// found where text begins. A block must be settled before the next Made, which overwrites it.
constexpr size_t kFirstSlots = 1024;
constexpr uint64_t kOffsetBasis = 0xCBF29CE484222325ULL;
constexpr uint64_t kPrime = 0x100000001B3ULL;
constexpr uint64_t kSpread = 0x9E3779B97F4A7C15ULL;

}  // namespace

void InternedTexts::LearnLayout(const char* text) {
  if (pending_ && text > pending_ && text < pending_ + pending_size_) text_offset_ = text - pending_;
  pending_ = nullptr;
}

void InternedTexts::Made(void* block, size_t block_size, uint32_t maker) {
  pending_ = static_cast<char*>(block);
  pending_size_ = block_size;
  pending_maker_ = maker;
}

InternedTexts::Settled InternedTexts::SettleWaiting(bool remember) {
  char* block = std::exchange(pending_, nullptr);
  const Settled settled{.block = block, .size = pending_size_, .maker = pending_maker_};
  // An offset of 0 means the layout is still unknown: the block is reported as not fresh, and its
  // bytes stay unread.
  if (text_offset_ == 0 || pending_size_ < text_offset_ + terminator_) return settled;
  return Insert(Hash(block + text_offset_, pending_size_ - text_offset_ - terminator_), remember, settled);
}

size_t InternedTexts::Home(uint64_t hash) const {
  const int bits = std::countr_zero(slots_.size());
  // The top bits pick the slot, so the size must be a power of two: 1024 slots give 10 bits, a
  // shift of 54 and homes 0 to 1023.
  return static_cast<size_t>((hash * kSpread) >> (64 - bits));
}

uint64_t InternedTexts::Hash(const char* text, size_t size) {
  uint64_t hash = kOffsetBasis ^ size;
  for (size_t at = 0; at < size; ++at) hash = (hash ^ static_cast<unsigned char>(text[at])) * kPrime;
  // 0 would read as an empty slot.
  return hash == 0 ? 1 : hash;
}

InternedTexts::Settled InternedTexts::Insert(uint64_t hash, bool remember, Settled settled) {
  if (slots_.empty()) {
    slots_.assign(kFirstSlots, 0);
    makers_.assign(kFirstSlots, 0);
  }
  const size_t mask = slots_.size() - 1;
  size_t at = Home(hash);
  while (slots_[at] != 0) {
    if (slots_[at] == hash) {
      settled.maker = makers_[at];
      return settled;
    }
    at = (at + 1) & mask;
  }
  settled.fresh = true;
  // Unremembered, the same text comes out fresh again next time.
  if (!remember) return settled;
  slots_[at] = hash;
  makers_[at] = settled.maker;
  // The 513th hash doubles 1024 slots; the free half ends every probe.
  if (++count_ * 2 > slots_.size()) Grow();
  return settled;
}

void InternedTexts::Grow() {
  std::vector<uint64_t> old = std::exchange(slots_, std::vector<uint64_t>(slots_.size() * 2, 0));
  // slots_ has already doubled here, so makers_ matches its new size.
  std::vector<uint32_t> old_makers = std::exchange(makers_, std::vector<uint32_t>(slots_.size(), 0));
  const size_t mask = slots_.size() - 1;
  for (size_t from = 0; from < old.size(); ++from) {
    if (old[from] == 0) continue;
    size_t at = Home(old[from]);
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = old[from];
    makers_[at] = old_makers[from];
  }
}

}  // namespace vantor
