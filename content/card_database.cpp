/*
 * Keeps card records and card texts in two maps under the same code, and answers lookups from
 * them. `StoreCard` fills both maps together and keeps a running total of text characters, which
 * it checks against the bounds before it changes anything. The lookups go through `FindCardRecord`
 * and `FindCardText`, and those that return text fall back to `MISSING_TEXT`. Nothing here locks,
 * so storing must be over before other threads read.
 */
#include "content/card_database.h"

#include <algorithm>
#include <utility>

#include "core/objects/card_profile.h"

namespace vantor {
namespace {

// Room for a full card database, so that loading one does not rehash.
constexpr size_t kCardBuckets = 16384;
// `copy_n` checks no bounds, so the set code arrays of both the record and the profile must hold
// at least this many.
constexpr size_t kSetCodesGivenToCore = 8;

const wchar_t* OrMissing(const std::wstring& text) { return text.empty() ? MISSING_TEXT : text.c_str(); }

size_t CharactersOf(const CardTextRecord& text) {
  size_t characters = text.name.size() + text.description.size();
  for (const std::wstring& hint : text.hint_strings) characters += hint.size();
  return characters;
}

}  // namespace

CardDatabase card_database;

CardDatabase::CardDatabase() : card_records(kCardBuckets), card_texts(kCardBuckets) {}

bool CardDatabase::StoreCard(const CardRecord& record, CardTextRecord text) {
  const auto replaced = card_texts.find(record.code);
  const bool is_new = !card_records.contains(record.code);
  // The text about to be replaced is taken off first, so a replacement counts only by its
  // difference: with 10000 characters held, 300 in place of 500 give 9800. A known code passes a
  // full store's card bound, but its new text can still be refused.
  const size_t kept = text_characters_ - (replaced != card_texts.end() ? CharactersOf(replaced->second) : 0);
  const size_t characters = CharactersOf(text);
  if ((is_new && card_records.size() >= kMaxCards) || kept + characters > kMaxTextCharacters) return false;
  text_characters_ = kept + characters;
  card_records.insert_or_assign(record.code, record);
  card_texts.insert_or_assign(record.code, std::move(text));
  return true;
}

const CardRecord* CardDatabase::FindCardRecord(uint32_t code) const {
  const auto entry = card_records.find(code);
  return entry != card_records.end() ? &entry->second : nullptr;
}

const CardTextRecord* CardDatabase::FindCardText(uint32_t code) const {
  const auto entry = card_texts.find(code);
  return entry != card_texts.end() ? &entry->second : nullptr;
}

bool CardDatabase::CopyCardText(uint32_t code, CardTextRecord& out) const {
  if (const CardTextRecord* text = FindCardText(code)) {
    out.Assign(*text);
    return true;
  }
  // The hints in `out` stay as the caller left them.
  out.name = out.description = MISSING_TEXT;
  return false;
}

bool CardDatabase::CopyCardProfile(uint32_t code, CardProfile* out) const {
  const CardRecord* card = FindCardRecord(code);
  // With a null `out` this only tells whether the code is known.
  if (!card || !out) return card != nullptr;
  out->code = card->code;
  out->alias_code = card->alias_code;
  std::copy_n(card->set_codes.begin(), kSetCodesGivenToCore, out->set_codes.begin());
  out->type = card->type;
  out->level = card->level;
  out->attribute = card->attribute;
  out->race = card->race;
  out->attack = card->attack;
  out->defense = card->defense;
  out->left_scale = card->left_scale;
  out->right_scale = card->right_scale;
  out->link_marker = card->link_marker;
  return true;
}

const wchar_t* CardDatabase::CardName(uint32_t code) const {
  const CardTextRecord* text = FindCardText(code);
  return text ? OrMissing(text->name) : MISSING_TEXT;
}

const wchar_t* CardDatabase::CardDescription(uint32_t code) const {
  const CardTextRecord* text = FindCardText(code);
  return text ? OrMissing(text->description) : MISSING_TEXT;
}

const wchar_t* CardDatabase::DescriptionText(uint32_t id) const {
  if (id < kSystemStringLimit) return SystemString(id);
  // Id 136200931, for example, is hint 3 of card 8512558, as 8512558 * 16 + 3 gives it.
  const CardTextRecord* text = FindCardText(id / CardTextRecord::kHintCount);
  return text ? OrMissing(text->hint_strings[id % CardTextRecord::kHintCount]) : MISSING_TEXT;
}

}  // namespace vantor
