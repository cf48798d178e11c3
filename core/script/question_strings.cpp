// Taking strings out of Lua's table of strings, and putting them back at the end of their slot.
#include "core/script/question_strings.h"

#include <cstdint>

#include "core/script/lua_strings.h"

namespace vantor {
namespace {

// The cache holds a hundred entries or so.
constexpr size_t kLeastCacheEntries = 64;

}  // namespace

// Each entry of the cache holds a string of the table as the interpreter opens, and no other run of the global
// state's words that do is as long.
void QuestionStrings::Find(const SeededStrings& strings, const void* fixed) {
  if (!strings.table || !strings.global || !fixed) return;
  auto* const table = static_cast<LuaStringTable*>(strings.table);
  std::unordered_set<const void*> interned;
  for (int slot = 0; slot < table->size; ++slot) {
    for (const LuaShortString* string = table->slots[slot]; string; string = string->next_in_slot) {
      interned.insert(string);
    }
  }
  if (!interned.contains(fixed)) return;
  auto* const words = reinterpret_cast<void**>(strings.global);
  const size_t count = strings.length / sizeof(void*);
  size_t longest_at = 0;
  size_t longest = 0;
  for (size_t at = 0, run = 0; at < count; ++at) {
    run = interned.contains(words[at]) ? run + 1 : 0;
    if (run > longest) longest = run, longest_at = at + 1 - run;
  }
  if (longest < kLeastCacheEntries) return;
  table_ = table;
  cache_ = words + longest_at;
  cache_words_ = longest;
  fixed_ = const_cast<void*>(fixed);
}

bool QuestionStrings::Unlink(LuaShortString* string) {
  LuaShortString** at = &table_->slots[string->hash & static_cast<unsigned int>(table_->size - 1)];
  while (*at && *at != string) at = &(*at)->next_in_slot;
  if (!*at) return false;
  *at = string->next_in_slot;
  string->next_in_slot = nullptr;
  --table_->used;
  return true;
}

// At the end of its slot, behind the duel's string of the same text, if it made one meanwhile.
void QuestionStrings::Link(LuaShortString* string) {
  LuaShortString** at = &table_->slots[string->hash & static_cast<unsigned int>(table_->size - 1)];
  while (*at) at = &(*at)->next_in_slot;
  *at = string;
  string->next_in_slot = nullptr;
  ++table_->used;
}

void QuestionStrings::Hide() {
  if (in_table_.empty()) return;
  for (void* string : in_table_) {
    if (Unlink(static_cast<LuaShortString*>(string))) hidden_.insert(string);
  }
  in_table_.clear();
  // The cache of the core's texts, which Lua looks in before the table, forgets them too, as Lua's collection does.
  for (size_t word = 0; word < cache_words_; ++word) {
    if (hidden_.contains(cache_[word])) cache_[word] = fixed_;
  }
}

void QuestionStrings::Show() {
  for (void* string : hidden_) {
    Link(static_cast<LuaShortString*>(string));
    in_table_.insert(string);
  }
  hidden_.clear();
}

}  // namespace vantor
