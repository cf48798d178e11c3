// The one store of printed card data and card texts, together with the text tables. It is filled on the main thread
// at start-up; afterwards any thread may read it.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "content/card_record.h"
#include "content/string_table.h"

namespace vantor {

struct CardProfile;

class CardDatabase : public StringTable {
 public:
  using RecordMap = std::unordered_map<uint32_t, CardRecord>;
  using TextRecordMap = std::unordered_map<uint32_t, CardTextRecord>;

  CardDatabase();

  enum class FileEnd {
    kWhole,
    kDamaged,  // it could not be read to its end
    kAtBound,  // the store reached one of the bounds below
  };
  struct FileRead {
    FileEnd end = FileEnd::kWhole;
    // A file in write-ahead mode is read without the log beside it, so the cards written since it was last merged are
    // left out.
    bool log_left_out = false;
    explicit operator bool() const { return end == FileEnd::kWhole && !log_left_out; }
  };

  // Adds the cards of an SQLite file, plain or inside a mounted archive; a code already known is replaced. Where the
  // file ends early, the cards read so far stay.
  FileRead LoadCardFile(std::wstring_view path);
  // Every printed card is about 13,000, with texts of a few MB in all. These stand far above, and keep databases that
  // hold millions of cards, or long texts on every card, from taking gigabytes: past them no further card is added.
  static constexpr size_t kMaxCards = 200'000;
  static constexpr size_t kMaxTextCharacters = size_t{32} << 20;

  // Adds or replaces one card; false, storing nothing, for a new card past the bounds.
  bool StoreCard(const CardRecord& record, CardTextRecord text);

  // Null for an unknown code. A record never moves, so decks may point at it.
  const CardRecord* FindCardRecord(uint32_t code) const;
  const CardTextRecord* FindCardText(uint32_t code) const;

  // Every card by its code, in no particular order.
  const RecordMap& all_records() const { return card_records; }
  const TextRecordMap& all_texts() const { return card_texts; }

  // False for an unknown code, whose name and description become `MISSING_TEXT`.
  bool CopyCardText(uint32_t code, CardTextRecord& out) const;
  // False for an unknown code, which leaves `out` alone. `out` may be null.
  bool CopyCardProfile(uint32_t code, CardProfile* out) const;

  // Never null: `MISSING_TEXT` stands in for an unknown card and for an empty text.
  const wchar_t* CardName(uint32_t code) const;
  const wchar_t* CardDescription(uint32_t code) const;
  // A system string, or from `kSystemStringLimit` on the hint `id % 16` of the card `id / 16`.
  const wchar_t* DescriptionText(uint32_t id) const;

 private:
  RecordMap card_records;
  TextRecordMap card_texts;
  // Of the texts that the store holds.
  size_t text_characters_ = 0;
};

extern CardDatabase card_database;

}  // namespace vantor
