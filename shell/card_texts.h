// A monster's printed values as the card panel and the deck builder's results write them.
#pragma once

#include <string>

#include "content/card_record.h"

namespace vantor {

// "★4" for a level, "☆4" for a rank, "LINK-2" for a link rating.
std::wstring LevelText(const CardRecord& monster);

// "1800/1200", with "?" for an unknown value and "-" for the defence of a link monster.
std::wstring AttackDefenseText(const CardRecord& monster);

}  // namespace vantor
