// The texts of the short strings that a duel has made. Lua interns a short string: making one whose twin is still in
// its table, if only as garbage that the collector has not freed yet, allocates nothing, so whether a string reaches
// the allocator follows the collector's pace. Whether the duel has made its text before does not: a short string is
// charged the first time the duel makes its text, and never again, the same in a room and in its replay.
//
// The allocator sees the string's block before Lua writes the text into it: the text is read at the allocator's next
// request, or by whatever looks at the count first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantor {

class InternedTexts {
 public:
  // Finds where a string's text lies in its block, from a string just made whose text is at `text`.
  void LearnLayout(const char* text);

  // The interpreter has just made a short string of `block_size` bytes at `block`.
  void Made(const void* block, size_t block_size);
  // Whether the string made last has a text that none before it had; it is remembered from now on if `remember`.
  // Answers false when no string waits.
  bool SettleNew(bool remember) { return pending_ != nullptr && SettleWaiting(remember); }

  // What the record holds, for the cap.
  size_t bytes() const { return slots_.capacity() * sizeof(uint64_t); }

 private:
  bool SettleWaiting(bool remember);
  static uint64_t Hash(const char* text, size_t size);
  size_t Home(uint64_t hash) const;
  bool Insert(uint64_t hash, bool remember);
  void Grow();

  const char* pending_ = nullptr;
  size_t pending_size_ = 0;
  size_t text_offset_ = 0;
  size_t terminator_ = 1;
  // Hashes of texts, by open addressing with linear probing, at most half full; 0 marks an empty slot.
  std::vector<uint64_t> slots_;
  size_t count_ = 0;
};

}  // namespace vantor
