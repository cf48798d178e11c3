// The texts of the short strings that a duel has made. Lua interns a short string: making one whose twin is still in
// its table, if only as garbage that the collector has not freed yet, allocates nothing, so whether a string reaches
// the allocator follows the collector's pace. Whether the duel has made its text before does not: a short string is
// charged the first time the duel makes its text, and never again, the same in a room and in its replay.
//
// The allocator sees the string's block before Lua writes the text into it: the text is read at the allocator's next
// request, or by whatever looks at the count first.
//
// A text also belongs to whoever made it first: every later block of it, however the collector went meanwhile, is that
// maker's (see HeapOwners).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantor {

class InternedTexts {
 public:
  // Finds where a string's text lies in its block, from a string just made whose text is at `text`.
  void LearnLayout(const char* text);

  // The interpreter has just made a short string of `block_size` bytes at `block`, for `maker`.
  void Made(void* block, size_t block_size, uint32_t maker);
  struct Settled {
    void* block = nullptr;  // Of the string made last; null when none waits.
    size_t size = 0;        // Of its block.
    bool fresh = false;     // Its text is one that none before it had.
    uint32_t maker = 0;     // Who first made its text: its own maker, for a fresh text.
  };
  // Settles the string made last; a fresh text is remembered from now on, with its maker, if `remember`.
  Settled SettleNew(bool remember) { return waiting() ? SettleWaiting(remember) : Settled{}; }
  // Whether a string made last waits to be settled.
  bool waiting() const { return pending_ != nullptr; }

  // What the record holds, for the cap.
  size_t bytes() const { return slots_.capacity() * sizeof(uint64_t) + makers_.capacity() * sizeof(uint32_t); }

 private:
  Settled SettleWaiting(bool remember);
  static uint64_t Hash(const char* text, size_t size);
  size_t Home(uint64_t hash) const;
  Settled Insert(uint64_t hash, bool remember, Settled settled);
  void Grow();

  char* pending_ = nullptr;
  size_t pending_size_ = 0;
  uint32_t pending_maker_ = 0;
  size_t text_offset_ = 0;
  size_t terminator_ = 1;
  // Hashes of texts, by open addressing with linear probing, at most half full; 0 marks an empty slot.
  std::vector<uint64_t> slots_;
  std::vector<uint32_t> makers_;  // Beside each slot.
  size_t count_ = 0;
};

}  // namespace vantor
