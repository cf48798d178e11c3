/*
 * Turns typed text into a list of card codes, every one of which has passed the filter program. A
 * complete code is tried first and ends the search; otherwise all card names are scanned for the
 * text, and the best matches are put in front.
 */
#include "client/field/declarable_cards.h"

#include "content/card_database.h"
#include "core/objects/card_profile.h"
#include "core/operations/announce_filter.h"

namespace vantor {
namespace {

// 0 unless the text is all digits.
uint32_t TypedCode(std::wstring_view text) {
  // Empty text also gives 0.
  uint32_t code = 0;
  for (const wchar_t character : text) {
    if (character < L'0' || character > L'9') return 0;
    code = code * 10 + static_cast<uint32_t>(character - L'0');
  }
  return code;
}

// What a filter program can ask about.
CardProfile FilterProfile(const CardRecord& card) {
  return {.code = card.code,
          .alias_code = card.alias_code,
          .set_codes = card.set_codes,
          .type = card.type,
          .attribute = card.attribute,
          .race = card.race};
}

}  // namespace

std::vector<uint32_t> ListDeclarableCards(const CardDatabase& database, std::span<const uint32_t> program,
                                          std::wstring_view typed, uint32_t selected_code) {
  const uint32_t typed_code = TypedCode(typed);
  if (CardProfile card; database.CopyCardProfile(typed_code, &card) && IsDeclarable(card, program)) return {typed_code};

  const uint32_t preferred_code = typed.empty() ? selected_code : typed_code;
  std::vector<uint32_t> codes;
  for (const auto& [code, text] : database.all_texts()) {
    // Empty text is found in every name, so the filter alone then decides.
    if (text.name.find(typed) == std::wstring::npos) continue;
    const CardRecord* card = database.FindCardRecord(code);
    if (!card || !IsDeclarable(FilterProfile(*card), program)) continue;
    // Preferred matches are inserted at the front, the rest appended in the database's order. Of
    // two cards with exactly the typed name, the one met later ends up first.
    codes.insert(text.name == typed || code == preferred_code ? codes.begin() : codes.end(), code);
  }
  return codes;
}

}  // namespace vantor
