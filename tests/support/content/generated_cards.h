// Card databases for tests and benchmarks: a few cards given by hand, or a full-sized pool that is the same every time.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "content/card_record.h"

namespace vantor {

inline constexpr size_t kFullCardPoolSize = 16000;

struct GeneratedCard {
  CardRecord record;
  CardTextRecord text;
};

// Monsters of every kind, spells and traps with ascending codes, names of a few words, descriptions of about 350
// characters and up to three hints. `CardDatabase::StoreCard` takes them without a file.
std::vector<GeneratedCard> GenerateCards(size_t count = kFullCardPoolSize);

// Writes a new SQLite card file, which holds a card's first four set codes. Throws when it cannot.
void WriteCardFile(const std::string& path, std::span<const GeneratedCard> cards);

// Runs SQL on a file, to give it what `WriteCardFile` would never write. Throws when it cannot.
void RunSql(const std::string& path, const std::string& sql);

}  // namespace vantor
