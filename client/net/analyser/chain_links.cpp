/*
 * Takes one chain link from the bytes of a message to the end of the field's chain. It is first
 * read into a record, then made the pending entry together with the point of its marker, and at
 * last copied into the chain list. The last two steps share field.pending_chain_entry, so a link
 * must be announced before it is added.
 */
#include "client/net/analyser/chain_links.h"

#include <algorithm>

namespace vantor {

LinkRecord ReadLinkRecord(DuelMessage& m) {
  LinkRecord link;
  link.entry.code = m.ReadU32();
  link.card_place = m.ReadLocation();
  const PackedLocation marker = m.ReadShortPlace();
  // A link that was activated from no place has no controller there.
  link.entry.controller = marker.location != 0 ? m.SideOf(marker.controller) : kLocalSide;
  link.entry.location = marker.location;
  link.entry.sequence = marker.sequence;
  link.entry.description = m.ReadU32();
  return link;
}

void AnnounceLink(FieldModel& field, const LinkRecord& link, CardView* card) {
  constexpr float kHandOffset = 0.35f, kStackingOffset = 0.25f;
  ClientChainEntry& entry = field.pending_chain_entry = link.entry;
  entry.card = card;
  entry.mark_pos = field.LocateChainMark(entry.controller, entry.location, entry.sequence);
  if (entry.location == ZONE_HAND) {
    entry.mark_pos.X += kHandOffset;
    return;
  }
  // In these two piles the sequence is ignored, so all earlier links there of the same side count.
  // The new link is not in the list yet: with two earlier ones its marker moves by 2 * 0.25 = 0.5.
  const bool whole_pile = entry.location == ZONE_GRAVE || entry.location == ZONE_REMOVED;
  const auto links_there = std::ranges::count_if(field.chain_entries, [&](const ClientChainEntry& earlier) {
    return earlier.controller == entry.controller && earlier.location == entry.location &&
           (whole_pile || earlier.sequence == entry.sequence);
  });
  entry.mark_pos.Y += kStackingOffset * static_cast<float>(links_there);
}

void AddPendingLink(DuelMessage& m) {
  const ClientChainEntry& entry = m.field.pending_chain_entry;
  m.memory.event_line = SystemText(kTextEventActivated, card_database.CardName(entry.code));
  m.field.chain_entries.push_back(entry);
  m.field.chain_just_added = true;
}

}  // namespace vantor
