#include "core/objects/group.h"

#include "core/objects/card.h"

namespace vantor {

DuelCard* DuelGroup::GetFirst() {
  not_started = false;
  cursor = cards.empty() ? nullptr : *cards.begin();
  return cursor;
}

DuelCard* DuelGroup::GetNext() {
  if (cursor) cursor = CardAfter(cards, cursor);
  return cursor;
}

}  // namespace vantor
