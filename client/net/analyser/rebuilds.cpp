// Messages that replace many cards at once: a tag partner takes over, or the whole field is described anew.
#include <array>
#include <vector>

#include "client/net/analyser/chain_links.h"

namespace vantor {
namespace {

// Only these three change hands between partners. The field, the graveyard and the banished cards
// stay as they are.
constexpr uint8_t kPartnersOwn[] = {ZONE_DECK, ZONE_HAND, ZONE_EXTRA};

// The cards that stay keep their codes. A full field leaves the pile short.
void Resize(FieldModel& field, int side, uint8_t location, size_t size) {
  // Cards are dropped from and added at the end, so the sequences stay without gaps: a pile of
  // three that grows to five gets cards with sequences 3 and 4.
  CardViewList& cards = *field.Container(side, location);
  while (cards.size() > size) field.DeleteCard(*cards.back());
  while (cards.size() < size) {
    CardView* made = field.NewCard();
    if (!made) return;
    CardView& card = *made;
    card.controller = side;
    card.location = location;
    card.SetSequence(static_cast<int>(cards.size()));
    cards.push_back(&card);
  }
}

// The two sides leave in opposite directions along Y. The steps are per frame: over the five
// frames of kShortMove, 0.4 and -0.6 add up to the 2.0 and -3.0 from which SlideIn starts.
void SlideAway(DuelMessage& m, int side) {
  for (const uint8_t location : kPartnersOwn) {
    for (CardView* card : *m.field.Container(side, location)) {
      m.Move(*card, {0, side == kLocalSide ? 0.4f : -0.6f, 0}, {}, kShortMove);
    }
  }
  m.Wait(kShortMove);
}

void SlideIn(DuelMessage& m, int side) {
  for (const uint8_t location : kPartnersOwn) {
    for (CardView* card : *m.field.Container(side, location)) {
      // PlaceCard puts the card at rest. It is then shifted off its place, and the move brings it
      // back.
      m.field.PlaceCard(*card);
      card->place_xyz.Y += side == kLocalSide ? 2.0f : -3.0f;
      m.Move(*card, kShortMove);
    }
  }
  m.Wait(kShortMove);
}

void ReplaceCards(FieldModel& field, int side, uint8_t location, const std::vector<uint32_t>& codes) {
  Resize(field, side, location, codes.size());
  // The pile may end up shorter than the list but not longer, so the sequence is a valid index.
  // The mask removes the flags that travel with a code.
  for (CardView* card : *field.Container(side, location)) card->code = codes[card->Sequence()] & CODE_MASK;
}

void OnPartnersSwapped(DuelMessage& m) {
  const int side = m.ReadSide();
  const uint8_t deck_count = m.ReadU8();
  const uint8_t extra_count = m.ReadU8();
  const uint8_t face_up_count = m.ReadU8();
  const uint8_t hand_count = m.ReadU8();
  const uint32_t top_code = m.ReadU32();
  // The counts for both lists come earlier in the message, and the hand is listed before the extra
  // deck.
  const auto hand_codes = m.ReadEach(hand_count, &DuelMessage::ReadU32);
  const auto extra_codes = m.ReadEach(extra_count, &DuelMessage::ReadU32);
  size_t leaving = 0;
  for (const uint8_t location : kPartnersOwn) leaving += m.field.CardCount(side, location);
  const size_t coming = size_t{deck_count} + hand_count + extra_count;
  // The subtraction is unsigned and would wrap if fewer cards came than left, so it is reached
  // only in the other case. With 60 leaving and 66 coming, room for six is needed.
  m.Require(coming <= leaving || m.field.HasRoomFor(coming - leaving));
  if (!m.ok() || face_up_count > extra_count) return;

  SlideAway(m, side);
  Resize(m.field, side, ZONE_DECK, deck_count);
  // For the deck the message has just a count and the code of the top card. An empty deck has no
  // card to give it to.
  if (!m.field.deck_pile[side].empty()) m.field.deck_pile[side].back()->code = top_code;
  ReplaceCards(m.field, side, ZONE_HAND, hand_codes);
  ReplaceCards(m.field, side, ZONE_EXTRA, extra_codes);
  m.field.extra_face_up_count[side] = face_up_count;
  for (CardView* card : m.field.extra_pile[side]) {
    // The face-up cards lie at the end of the pile. Of 15 cards with three face up, sequences 0 to
    // 11 are face down and 12 to 14 face up.
    card->position = card->Sequence() < extra_count - face_up_count ? FACE_DOWN_DEFENSE : FACE_UP_DEFENSE;
  }
  SlideIn(m, side);
}

// A snapshot has no codes: they follow as query records.
struct SideSnapshot {
  struct Placed {
    uint8_t location, sequence, position, materials;
  };
  struct Pile {
    uint8_t location;
    uint16_t size;
  };

  int32_t life_points = 0;
  std::vector<Placed> on_field;
  std::vector<Pile> piles;
  uint16_t face_up_extra = 0;
};

SideSnapshot ReadSideSnapshot(DuelMessage& m) {
  SideSnapshot side;
  side.life_points = m.ReadI32();
  for (uint8_t slot = 0; slot < MONSTER_SLOT_COUNT; ++slot) {
    // The first byte tells whether the slot is filled. Position and materials follow only if it
    // is, so an empty slot takes a single byte.
    if (m.ReadU8()) side.on_field.push_back({ZONE_MONSTER, slot, m.ReadU8(), m.ReadU8()});
  }
  for (uint8_t slot = 0; slot < SPELL_SLOT_COUNT; ++slot) {
    if (m.ReadU8()) side.on_field.push_back({ZONE_SPELL, slot, m.ReadU8(), 0});
  }
  // The extra deck has to stay last, because the check below takes its size from the back of the
  // list.
  for (const uint8_t location : {ZONE_DECK, ZONE_HAND, ZONE_GRAVE, ZONE_REMOVED, ZONE_EXTRA}) {
    side.piles.push_back({location, m.ReadU16()});
  }
  side.face_up_extra = m.ReadU16();
  m.Require(side.face_up_extra <= side.piles.back().size);
  return side;
}

size_t CardsIn(const SideSnapshot& snapshot) {
  size_t count = 0;
  // Materials count as cards of their own, since BuildSide makes one for each: a monster with two
  // materials counts as three.
  for (const SideSnapshot::Placed& placed : snapshot.on_field) count += 1 + placed.materials;
  for (const SideSnapshot::Pile& pile : snapshot.piles) count += pile.size;
  return count;
}

// Called only for a snapshot that fits the field.
void BuildSide(DuelMessage& m, int side, const SideSnapshot& snapshot) {
  m.SetLifePoints(side, snapshot.life_points);
  for (const SideSnapshot::Placed& placed : snapshot.on_field) {
    // No test for null is needed, because the handler has compared the total with kMostCards and
    // emptied the field.
    CardView& card = *m.field.NewCard();
    card.position = placed.position;
    m.field.InsertCard(card, side, placed.location, placed.sequence);
    for (int i = 0; i < placed.materials; ++i) {
      CardView& material = *m.field.NewCard();
      material.owner = material.controller = side;
      m.field.AttachMaterial(card, material);
    }
  }
  for (const auto& [location, size] : snapshot.piles) Resize(m.field, side, location, size);
  m.field.extra_face_up_count[side] = snapshot.face_up_extra;
}

void OnFieldSnapshot(DuelMessage& m) {
  const uint8_t rule = m.ReadU8();
  const std::array players = {ReadSideSnapshot(m), ReadSideSnapshot(m)};
  const std::vector<LinkRecord> links = m.ReadList(ReadLinkRecord);
  // Everything is read and checked before the reset, so a snapshot that does not fit leaves the
  // present field untouched.
  m.Require(CardsIn(players[0]) + CardsIn(players[1]) <= FieldModel::kMostCards);
  if (!m.ok()) return;

  m.field.ResetField();
  m.screen.rule = rule;
  for (const int player : {0, 1}) BuildSide(m, m.app.ViewSideOf(player), players[player]);
  m.field.RelayoutAll();
  // The links are restored after the cards, since their places can be looked up only on the
  // rebuilt field. Each link is announced and added before the next, which keeps the order of the
  // chain.
  for (const LinkRecord& link : links) {
    const auto [player, location, sequence, index] = link.card_place;
    AnnounceLink(m.field, link, m.field.FindPlayerCard(player, location, sequence, index));
    AddPendingLink(m);
  }
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_PARTNERS_SWAPPED, OnPartnersSwapped},
    {DMSG_FIELD_SNAPSHOT, OnFieldSnapshot},
};

}  // namespace

MessageHandlers RebuildHandlers() { return kHandlers; }

}  // namespace vantor
