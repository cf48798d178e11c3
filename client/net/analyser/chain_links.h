// Chain links as messages describe them: one by one as they are added, or all together in a snapshot.
#pragma once

#include "client/net/analyser/duel_message.h"

namespace vantor {

struct LinkRecord {
  ClientChainEntry entry;  // without its card and its marker's point, which depend on the field
  PackedLocation card_place;
};

LinkRecord ReadLinkRecord(DuelMessage& m);
// Makes the link the pending one. `card` is null when it has left the duel.
void AnnounceLink(FieldModel& field, const LinkRecord& link, CardView* card);
void AddPendingLink(DuelMessage& m);

}  // namespace vantor
