/*
 * Makes a repeatable pool of invented cards and writes cards into SQLite files. GenerateCards
 * draws them one after another from a single CardGenerator, whose random engine starts from a
 * fixed seed. WriteCardFile turns each card into two rows, one in datas and one in texts under the
 * same code, and hands the whole script to RunSql as one transaction. The order of the random
 * draws is part of the result: adding or moving one changes the cards that follow.
 */
#include "tests/support/content/generated_cards.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#include "common/text.h"
#include "core/constants/cards.h"

namespace vantor {
namespace {

constexpr uint32_t kEffectMonster = CTYPE_MONSTER | CTYPE_EFFECT;

// Repeated by how common they are.
constexpr uint32_t kTypes[] = {
    kEffectMonster,
    kEffectMonster,
    kEffectMonster,
    kEffectMonster,
    kEffectMonster | CTYPE_TUNER,
    kEffectMonster | CTYPE_PENDULUM,
    CTYPE_MONSTER | CTYPE_NORMAL,
    kEffectMonster | CTYPE_FUSION,
    kEffectMonster | CTYPE_SYNCHRO,
    kEffectMonster | CTYPE_XYZ,
    kEffectMonster | CTYPE_LINK,
    CTYPE_SPELL,
    CTYPE_SPELL,
    CTYPE_SPELL | CTYPE_QUICK_PLAY,
    CTYPE_SPELL | CTYPE_CONTINUOUS,
    CTYPE_TRAP,
    CTYPE_TRAP | CTYPE_COUNTER,
};

// The last word begins with a letter outside ASCII, so some names take more bytes in UTF-8 than
// they have characters.
constexpr const wchar_t* kNameWords[] = {
    L"Ashen", L"Bastion", L"Cinder",  L"Drifting", L"Ember",    L"Fathom", L"Gilded",  L"Harbour",
    L"Ivory", L"Juniper", L"Kestrel", L"Lantern",  L"Marrow",   L"Nomad",  L"Orchard", L"Pilgrim",
    L"Quill", L"Reverie", L"Sentry",  L"Thistle",  L"Undertow", L"Vesper", L"Warden",  L"Élan",
};

constexpr const wchar_t* kSentences[] = {
    L"When this card arrives on the field, look at the top three cards of your deck and keep one of them.",
    L"Once in each of your turns, you may pay 800 life points to destroy one face-up card.",
    L"While this card is in the graveyard, your monsters have 300 more attack.",
    L"If this card leaves the field in battle, draw a card, then discard a card.",
    L"Choose a monster that your opponent controls and return it to its owner’s hand.",
    L"This card cannot be the target of your opponent’s spells or traps during the battle phase.",
    L"● Banish two cards from your graveyard to summon this card from your hand in defence position.",
    L"At the end of the turn, put one counter on this card for each spell that resolved.",
};

class CardGenerator {
 public:
  GeneratedCard Next() {
    GeneratedCard card;
    card.record = Record();
    // Two to four words for the name, and one to seven sentences for the description.
    card.text.name = Phrase(kNameWords, 2 + Below(3));
    card.text.description = Phrase(kSentences, 1 + Below(7));
    // Fills from the highest slot down to 0, so the hints stand in the first slots without a gap:
    // a draw of 3 fills slots 2, 1 and 0, and a draw of 0 fills none.
    for (uint32_t hints = Below(4); hints > 0; --hints) card.text.hint_strings[hints - 1] = Phrase(kNameWords, 3);
    return card;
  }

 private:
  // Gives 0 to limit - 1, so limit must not be 0. The C++ standard fixes the engine's numbers but
  // not those of its distributions, so a plain remainder keeps the cards the same with every
  // standard library.
  uint32_t Below(size_t limit) { return random_() % limit; }

  // The first piece is taken before the loop, so count must be at least 1; an unsigned 0 would
  // wrap round at the first decrement.
  std::wstring Phrase(std::span<const wchar_t* const> pieces, uint32_t count) {
    std::wstring phrase = pieces[Below(pieces.size())];
    while (--count > 0) phrase.append(L" ").append(pieces[Below(pieces.size())]);
    return phrase;
  }

  CardRecord Record() {
    CardRecord record;
    // Each code is 1 to 5000 above the last, so codes ascend and never repeat, as the tables'
    // primary keys need. Even 16000 steps of 5000 end at 90000000, well within 32 bits.
    record.code = last_code_ += 1 + Below(5000);
    record.type = kTypes[Below(std::size(kTypes))];
    record.ot = kPoolBitA | kPoolBitB;
    record.category = 1u << Below(32);
    if (Below(2)) record.set_codes[0] = 1 + Below(400);
    if (record.type & CTYPE_MONSTER) AddMonsterValues(record);
    return record;
  }

  void AddMonsterValues(CardRecord& record) {
    record.attribute = 1u << Below(ATTRIBUTE_BIT_COUNT);
    record.race = 1u << Below(RACE_BIT_COUNT);
    record.attack = 100 * Below(36);
    if (record.type & CTYPE_LINK) {
      // The level of a link monster is its number of markers, so 2 has to agree with the two
      // markers set below.
      record.level = 2;
      record.link_marker = MARKER_BOTTOM_LEFT | MARKER_BOTTOM_RIGHT;
    } else {
      record.level = 1 + Below(12);
      record.defense = 100 * Below(31);
    }
    if (record.type & CTYPE_PENDULUM) record.left_scale = record.right_scale = Below(14);
  }

  std::mt19937 random_;
  uint32_t last_code_ = 10000000;
};

// The inserts name no columns, so the order here must match the order in which both InsertSql
// functions write their values.
std::string CreateTablesSql() {
  std::string sql =
      "create table datas(id integer primary key, ot integer, alias integer, setcode integer, type integer,"
      " atk integer, def integer, level integer, race integer, attribute integer, category integer);"
      "create table texts(id integer primary key, name text, description text";
  for (size_t hint = 0; hint < CardTextRecord::kHintCount; ++hint) sql += ", hint" + std::to_string(hint) + " text";
  return sql + ");";
}

std::string InsertSql(const CardRecord& card) {
  uint64_t set_codes = 0;
  // Packs four 16-bit codes into one number with slot 0 lowest, which is why it goes from slot 3
  // down. Slots 5, 7, 0, 0 give 0x00070005, or 458757.
  for (int slot = 3; slot >= 0; --slot) set_codes = set_codes << 16 | card.set_codes[slot];
  // In the order of the columns after id. A link monster's markers take the place of its defence.
  // The level column also carries the scales: level 4 with both scales 3 becomes 0x03030004.
  const int64_t columns[] = {card.ot,
                             card.alias_code,
                             static_cast<int64_t>(set_codes),
                             card.type,
                             card.attack,
                             card.type & CTYPE_LINK ? int64_t{card.link_marker} : card.defense,
                             card.left_scale << 24 | card.right_scale << 16 | card.level,
                             card.race,
                             card.attribute,
                             card.category};
  std::string sql = "insert into datas values(" + std::to_string(card.code);
  for (const int64_t value : columns) sql += "," + std::to_string(value);
  return sql + ");";
}

std::string Quoted(const std::wstring& text) {
  // With %Q SQLite adds the enclosing quotes and doubles any quote inside, so it's becomes
  // 'it''s'. The result comes from SQLite's own allocator and must go back through sqlite3_free.
  const std::unique_ptr<char, void (*)(void*)> quoted(sqlite3_mprintf("%Q", WideToUtf8(text).c_str()), sqlite3_free);
  return quoted.get();
}

std::string InsertSql(uint32_t code, const CardTextRecord& text) {
  std::string sql = "insert into texts values(" + std::to_string(code);
  sql += "," + Quoted(text.name) + "," + Quoted(text.description);
  for (const std::wstring& hint : text.hint_strings) sql += "," + Quoted(hint);
  return sql + ");";
}

}  // namespace

std::vector<GeneratedCard> GenerateCards(size_t count) {
  CardGenerator generator;
  std::vector<GeneratedCard> cards(count);
  for (GeneratedCard& card : cards) card = generator.Next();
  return cards;
}

void WriteCardFile(const std::string& path, std::span<const GeneratedCard> cards) {
  // An old file would make the create statements fail; a missing one is no error here.
  std::filesystem::remove(path);
  std::string sql = "pragma synchronous=off; begin;" + CreateTablesSql();
  for (const GeneratedCard& card : cards) sql += InsertSql(card.record) + InsertSql(card.record.code, card.text);
  RunSql(path, sql + "commit;");
}

void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* connection = nullptr;
  const int opened = sqlite3_open(path.c_str(), &connection);
  // SQLite can hand back a connection even when opening fails, so it is owned before the result is
  // looked at. The error text belongs to the connection, and is copied into the exception before
  // the owner closes it.
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(connection, sqlite3_close);
  if (opened != SQLITE_OK || sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw std::runtime_error(path + ": " + sqlite3_errmsg(connection));
  }
}

}  // namespace vantor
