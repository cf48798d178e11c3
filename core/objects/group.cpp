/*
 * Walks a group's cards by cursor, and returns an unheld group for reuse.
 */
#include "core/objects/group.h"

#include "core/objects/card.h"
#include "core/objects/duel.h"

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

void GroupHold::Drop() {
  // The count drops here even when nothing waits to reuse the group.
  if (!group_ || --group_->holds != 0 || !group_->reuse_when_unheld) return;
  group_->reuse_when_unheld = false;
  group_->duel.Reuse(group_);
}

}  // namespace vantor
