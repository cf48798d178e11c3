// Whose scripts hold the interpreter's memory. Each block carries a small tag with the card or file whose call made it
// or last grew it, and each owner's bytes are kept as its blocks come and go, whichever call frees them. When the heap
// is full, the one who holds it is stopped, never whoever happens to ask next.
//
// What an owner holds is the same in a room and in its replay once the collector has freed what is dead: a block is
// tagged by the duel's own calls, never by the collector's, and a short string, which Lua shares between all who make
// its text, belongs to whoever first made that text in the duel (see InternedTexts). What the core keeps outside the
// heap for the objects that stay (effects, cards, kept groups) is their keeper's as well, so that a hoard of effects
// weighs on its maker as a hoard of text does. The interpreter's structure and the core's own handles belong to nobody.
// What the host's questions make, which a replay never makes, is held apart: each card or file has a second holding for
// its questions, which the duel's never counts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/script/owners.h"

namespace vantor {

class HeapOwners {
 public:
  // An owner's place in the tags; 0 is nobody.
  using Index = uint32_t;
  static constexpr Index kNobody = 0;
  // The stacks and call records that the host's questions grow: theirs, but no card's or file's.
  static constexpr Index kQuestionsThreads = 1;

  // What the tag adds before each block that Lua is given: the block stays aligned for everything Lua keeps in it.
  static constexpr size_t kTagBytes = 8;
  struct Tag {
    Index owner;
    uint32_t counted;  // The bytes, beyond the block's own, that its owner is charged for it.
  };
  static_assert(sizeof(Tag) == kTagBytes);

  // The tag of a block that Lua knows by `block`, and the block that the allocator knows by `base`.
  static Tag& TagOf(void* block) { return *reinterpret_cast<Tag*>(static_cast<char*>(block) - kTagBytes); }
  static void* BaseOf(void* block) { return block ? static_cast<char*>(block) - kTagBytes : nullptr; }
  static void* BlockAt(void* base) { return base ? static_cast<char*>(base) + kTagBytes : nullptr; }

  // The place of an owner's holding in the duel, or in the host's questions.
  Index IndexOf(const ScriptOwner& owner, bool question = false);
  const ScriptOwner& Owner(Index index) const { return owners_[index].owner; }

  // What a key of a script's own in the globals counts in its maker's holding, whose parts are nobody's: Lua keeps a
  // key of a table's hash part in 24 bytes, and never more than twice as many places as keys, and the globals and the
  // record of their makers each keep it. A card's new globals grow them by no more than that, however many another
  // card's keys make them double.
  static constexpr size_t kGlobalKeyBytes = 2 * 2 * 24;
  // The key counted in the holding `from` is counted in `to`'s; either may be nobody, for none.
  void MoveGlobalKey(Index from, Index to);

  void Add(Index owner, size_t bytes);
  void Remove(Index owner, size_t bytes);
  size_t Held(Index owner) const { return owners_[owner].held; }
  bool InQuestions(Index owner) const { return owners_[owner].question; }
  size_t HeldBy(const ScriptOwner& owner, bool question = false) const;
  // What the host's questions hold together.
  size_t held_in_questions() const { return held_in_questions_; }

  // The known owner, not among `passed`, that holds the most, in the duel or in the questions; the first of equals.
  // kNobody when none holds anything.
  template <typename Passed>
  Index TopHolder(const Passed& passed, bool question = false) const {
    Index top = kNobody;
    size_t most = 0;
    for (Index index = kNobody + 1; index < owners_.size(); ++index) {
      const Entry& entry = owners_[index];
      if (entry.question != question || entry.held <= most || !entry.owner.known() || passed(entry.owner)) continue;
      top = index;
      most = entry.held;
    }
    return top;
  }

  // Alike in the duel, by what each holds of what it held as NoteLive last found it: what it made since, which may be
  // garbage, counts for nothing. The holding it is ranked by is `held`.
  template <typename Passed>
  Index TopLiveHolder(const Passed& passed, size_t& held) const {
    Index top = kNobody;
    held = 0;
    for (Index index = kNobody + 1; index < owners_.size() && index < live_.size(); ++index) {
      const Entry& entry = owners_[index];
      const size_t live = std::min(entry.held, live_[index]);
      if (entry.question || live <= held || !entry.owner.known() || passed(entry.owner)) continue;
      top = index;
      held = live;
    }
    return top;
  }

  // Marks what each known owner of the duel not among `passed` holds now, and answers how many of them hold anything;
  // an owner that comes later, or held nothing then, has no mark.
  template <typename Passed>
  size_t Mark(const Passed& passed) {
    marks_.assign(owners_.size(), 0);
    size_t holding = 0;
    for (Index index = kNobody + 1; index < owners_.size(); ++index) {
      const Entry& entry = owners_[index];
      if (entry.question || entry.held == 0 || !entry.owner.known() || passed(entry.owner)) continue;
      marks_[index] = entry.held;
      ++holding;
    }
    return holding;
  }
  // What the owner held at the last mark, or 0.
  size_t HeldAtMark(const ScriptOwner& owner) const;

  // Notes what each owner holds now, just after a full collection has left only what is live; and what the owner held
  // then, or 0 where it held nothing or came since.
  void NoteLive();
  size_t HeldWhenNoted(const ScriptOwner& owner) const;

  // The most that any one known owner has held in the duel, over the life of the interpreter.
  size_t peak() const { return peak_; }

 private:
  struct Entry {
    ScriptOwner owner;
    bool question = false;
    size_t held = 0;
  };

  std::vector<Entry> owners_{Entry{}, Entry{.question = true}};
  std::unordered_map<uint64_t, Index> index_;           // By code and file.
  std::unordered_map<uint64_t, Index> question_index_;  // Likewise, for the questions.
  std::vector<size_t> marks_;                           // By index, as Mark found them.
  std::vector<size_t> live_;                            // By index, as NoteLive found them.
  Index last_ = kNobody;                                // Calls come in runs of one owner.
  size_t held_in_questions_ = 0;
  size_t peak_ = 0;
};

}  // namespace vantor
