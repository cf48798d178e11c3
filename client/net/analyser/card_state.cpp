// What changes about a card while it stays in its place: its values, its links to other cards and its counters.
#include <algorithm>

#include "client/net/analyser/duel_message.h"

namespace vantor {
namespace {

// Applies messages that alter cards in place. Zone and card updates read a short header and pass
// the remaining bytes on to the field model, while links and counters are changed on the cards
// themselves. Link handlers also repair the marks of a hovered card's partners, since those would
// otherwise wait for the pointer to move.
void OnZoneUpdate(DuelMessage& m) {
  const int side = m.ReadSide();
  const uint8_t location = m.ReadU8();
  if (m.ok()) m.field.ApplyZoneQuery(side, location, m.ReadRest());
}

void OnCardUpdate(DuelMessage& m) {
  const PackedLocation place = m.ReadShortPlace();
  const int side = m.SideOf(place.controller);
  if (m.ok()) m.field.ApplyCardQuery(side, place.location, place.sequence, m.ReadRest());
}

// While the pointer rests on one of two linked cards, the other one is marked.
void UpdateHoverMark(const DuelMessage& m, CardView& a, CardView& b, bool CardView::*mark, bool linked) {
  // The mark goes on the partner, not on the hovered card; if neither is hovered, nothing changes.
  if (m.field.hovered_card == &a) {
    b.*mark = linked;
  } else if (m.field.hovered_card == &b) {
    a.*mark = linked;
  }
}

void OnEquip(DuelMessage& m) {
  CardView* equipment = m.ReadCard();
  CardView* host = m.ReadCard();
  if (!m.ok()) return;
  m.Sound(SFX_EQUIP);
  // Equipment that leaves a hovered host must lose its mark. If the new host is the hovered one,
  // UpdateHoverMark sets it again.
  if (equipment->equip_host) equipment->equip_mark = false;
  equipment->EquipTo(*host);
  UpdateHoverMark(m, *equipment, *host, &CardView::equip_mark, true);
}

void OnUnequip(DuelMessage& m) {
  CardView* equipment = m.ReadCard();
  if (!m.ok() || !equipment->equip_host) return;
  // Runs before Unequip, while equip_host still names the partner.
  UpdateHoverMark(m, *equipment, *equipment->equip_host, &CardView::equip_mark, false);
  equipment->Unequip();
}

template <bool Linked>
void OnTargetLink(DuelMessage& m) {
  CardView* card = m.ReadCard();
  CardView* target = m.ReadCard();
  if (!m.ok()) return;
  Linked ? card->LinkTarget(*target) : card->UnlinkTarget(*target);
  UpdateHoverMark(m, *card, *target, &CardView::target_mark, Linked);
}

template <bool Added>
void OnCounters(DuelMessage& m) {
  const int32_t type = m.ReadI16();
  CardView* card = m.CardAt(m.ReadShortPlace());
  // The 64-bit type keeps the sum below from overflowing before the clamp: INT32_MAX plus 3 stays
  // INT32_MAX, and 2 minus 5 becomes 0.
  const int64_t count = m.ReadI16();
  if (!m.ok()) return;
  int32_t* held = card->CounterCount(type);
  if (!held) return;
  *held = static_cast<int32_t>(std::clamp<int64_t>(*held + (Added ? count : -count), 0, INT32_MAX));
  // A count of 0 is dropped from the table, and held is not used after this.
  if (*held == 0) card->counter_table.erase(type);
  // The count is already stored, so fast-forwarding skips only the sound, the hint and the
  // highlight.
  if (m.FastForward()) return;

  m.Sound(Added ? SFX_COUNTER_ADDED : SFX_COUNTER_REMOVED);
  m.app.ShowBriefHint(SystemText(Added ? kTextCountersAdded : kTextCountersRemoved, card_database.CardName(card->code),
                                 count, card_database.CounterName(static_cast<uint32_t>(type))));
  card->highlighted = true;
  m.Wait(kAnnouncementWait);
  card->highlighted = false;
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_ZONE_UPDATE, OnZoneUpdate},
    {DMSG_CARD_UPDATE, OnCardUpdate},
    {DMSG_EQUIP, OnEquip},
    {DMSG_UNEQUIP, OnUnequip},
    {DMSG_TARGET_LINKED, OnTargetLink<true>},
    {DMSG_TARGET_UNLINKED, OnTargetLink<false>},
    {DMSG_COUNTER_ADDED, OnCounters<true>},
    {DMSG_COUNTER_REMOVED, OnCounters<false>},
};

}  // namespace

MessageHandlers CardStateHandlers() { return kHandlers; }

}  // namespace vantor
