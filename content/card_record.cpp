/*
 * Tells tokens and extra deck cards apart by bits of the type word.
 */
#include "content/card_record.h"

#include "core/constants/cards.h"

namespace vantor {

bool CardRecord::IsToken() const { return (type & CTYPE_TOKEN) != 0; }

bool CardRecord::IsExtraDeckCard() const { return (type & CTYPE_EXTRA_DECK) != 0; }

}  // namespace vantor
