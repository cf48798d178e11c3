// Which cards to offer while a player types the name or code of the card to declare.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantor {

class CardDatabase;

// The codes of the cards that pass the filter program and whose name contains `typed`. A card that has exactly that
// name comes first, as does `selected_code` when nothing is typed. A typed code that passes is the only result.
std::vector<uint32_t> ListDeclarableCards(const CardDatabase& database, std::span<const uint32_t> program,
                                          std::wstring_view typed, uint32_t selected_code = 0);

}  // namespace vantor
