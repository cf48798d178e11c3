// The short strings that the host's questions made. Lua interns a short string: left in its table of strings, a
// question's string would be found there by the duel's next string of the same text in a room, and made anew in its
// replay, which is never asked, with the charge of a new text, its owner and its place in the record of texts. So as a
// question ends its strings leave the table, and the duel makes its own; they come back only while the duel collects,
// for Lua frees a string by finding it there, and leave again after.
//
// A question's string that a later question meets is not the one that it makes of the same text: a value function may
// keep nothing from one question to the next.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "core/script/string_seed.h"

namespace vantor {

struct LuaShortString;

class QuestionStrings {
 public:
  // Finds the table of strings, and the cache of the strings that the core's texts became, where `strings` says they
  // lie; `fixed` is a string that is never freed, which takes a question's string's place in the cache.
  void Find(const SeededStrings& strings, const void* fixed);
  bool known() const { return table_ != nullptr; }

  // A question has made the short string at `block`.
  void Made(void* block) {
    if (known()) in_table_.insert(block);
  }
  // The interpreter frees the block: a string is freed only while it lies in the table.
  void Freed(void* block) {
    if (!in_table_.empty()) in_table_.erase(block);
  }
  // The questions' strings leave the table, as a question ends or the duel's collection has.
  void Hide();
  // They come back before the duel collects, or the interpreter closes.
  void Show();
  // Whether some lie in the table: made by the question that runs, or shown for a collection.
  bool shown() const { return !in_table_.empty(); }

 private:
  void Link(LuaShortString* string);
  bool Unlink(LuaShortString* string);

  struct LuaStringTable* table_ = nullptr;
  void** cache_ = nullptr;  // Of the core's texts, which Lua looks in before the table.
  size_t cache_words_ = 0;
  void* fixed_ = nullptr;
  std::unordered_set<void*> in_table_;
  std::unordered_set<void*> hidden_;
};

}  // namespace vantor
