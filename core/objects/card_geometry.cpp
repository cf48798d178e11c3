// Where a link monster points, and which zones share a card's column. Seen from the card's controller:
//
//   opponent's spells     4  3  2  1  0
//   opponent's monsters   4  3  2  1  0
//   extra monster zones      5     6       (the opponent's 6 and 5)
//   own monsters          0  1  2  3  4
//   own spells            0  1  2  3  4
#include <array>
#include <bit>

#include "core/field/field.h"
#include "core/objects/card.h"

namespace vantor {
namespace {

// Answers questions about links and columns with bit masks of zones, seen from the controller of
// the card that is asked: own zones in the low half, the opponent's above ZMASK_OPPONENT_SHIFT.
// MonsterZoneAt turns a point of the grid into bits; GetLinkedZone adds up the points that the
// link markers reach, and the mutual and group queries build on it. A mask made by another card
// has to go through SeenBy before it is combined with one of this card.
constexpr int kLastColumn = MAIN_SLOT_COUNT - 1;
constexpr int kLeftExtraColumn = 1;
constexpr int kRightExtraColumn = 3;

constexpr uint32_t OwnZone(int sequence) { return 1u << sequence; }
constexpr uint32_t OpponentZone(int sequence) { return OwnZone(sequence) << ZMASK_OPPONENT_SHIFT; }

// One zone with two names, as the left one for a player is the right one for the other. It has a
// bit in each half, and a monster there is found only under its controller's bit.
constexpr uint32_t kLeftExtraZone = OwnZone(SEQ_EXTRA_MONSTER_LEFT) | OpponentZone(SEQ_EXTRA_MONSTER_RIGHT);
constexpr uint32_t kRightExtraZone = OwnZone(SEQ_EXTRA_MONSTER_RIGHT) | OpponentZone(SEQ_EXTRA_MONSTER_LEFT);

constexpr int kOwnRow = 0;
constexpr int kExtraRow = 1;
constexpr int kOpponentRow = 2;

// The monster zone at a point of the grid above; 0 where there is none.
constexpr uint32_t MonsterZoneAt(int row, int column) {
  if (column < 0 || column > kLastColumn) return 0;
  if (row == kOwnRow) return OwnZone(column);
  // The opponent's zones run the other way, so own column 0 faces their sequence 4.
  if (row == kOpponentRow) return OpponentZone(kLastColumn - column);
  if (row == kExtraRow && column == kLeftExtraColumn) return kLeftExtraZone;
  if (row == kExtraRow && column == kRightExtraColumn) return kRightExtraZone;
  return 0;
}

// A link arrow as a step on the grid, where up leads towards the opponent.
struct Marker {
  uint32_t bit;
  int rows_up;
  int columns_right;
};

constexpr std::array<Marker, 8> kMarkers{{
    {MARKER_BOTTOM_LEFT, -1, -1},
    {MARKER_BOTTOM, -1, 0},
    {MARKER_BOTTOM_RIGHT, -1, 1},
    {MARKER_LEFT, 0, -1},
    {MARKER_RIGHT, 0, 1},
    {MARKER_TOP_LEFT, 1, -1},
    {MARKER_TOP, 1, 0},
    {MARKER_TOP_RIGHT, 1, 1},
}};

bool IsInExtraZone(const DuelCard& card) { return card.IsLocation(ZONE_MONSTER) && card.Sequence() >= MAIN_SLOT_COUNT; }

int ColumnOf(const DuelCard& card) {
  if (!IsInExtraZone(card)) return card.Sequence();
  return card.Sequence() == SEQ_EXTRA_MONSTER_LEFT ? kLeftExtraColumn : kRightExtraColumn;
}

// The same zones, as `viewer` sees a mask that `card` has made.
uint32_t SeenBy(const DuelCard& viewer, const DuelCard& card, uint32_t zones) {
  // The rotation swaps both halves at once, which relies on the shift being half the width of the
  // mask.
  return card.current.controller == viewer.current.controller ? zones : std::rotl(zones, ZMASK_OPPONENT_SHIFT);
}

// The monster in the lowest zone of a mask, if there is one.
DuelCard* MonsterInFirstZone(const DuelCard& viewer, uint32_t zones) {
  // The mask must not be 0, since there would be no bit to count up to; the callers test this
  // first.
  const auto bit = static_cast<uint32_t>(std::countr_zero(zones));
  // A bit in the upper half divides to 1, and the xor then picks the other player. The remainder
  // is the sequence.
  const auto player = static_cast<uint8_t>(viewer.current.controller ^ (bit / ZMASK_OPPONENT_SHIFT));
  return viewer.field().GetFieldCard(player, ZONE_MONSTER, bit % ZMASK_OPPONENT_SHIFT);
}

uint32_t FirstZone(uint32_t zones) { return 1u << std::countr_zero(zones); }

CardSet CardsInZones(const DuelCard& viewer, uint32_t zones) {
  CardSet cards;
  if (zones == 0) return cards;
  for (const uint8_t player : {0, 1}) {
    // Brings the half that belongs to this player down to the low bits, where the zone masks
    // apply.
    const uint32_t side = player == viewer.current.controller ? zones : zones >> ZMASK_OPPONENT_SHIFT;
    viewer.field().CollectZoneCards(cards, player, ZONE_MONSTER, side & ZMASK_MONSTER);
    viewer.field().CollectZoneCards(cards, player, ZONE_SPELL, (side & ZMASK_SPELL) >> ZMASK_SPELL_SHIFT);
  }
  return cards;
}

}  // namespace

uint32_t DuelCard::GetLinkedZone() const {
  if (!HasPrintedType(CTYPE_LINK) || !IsLocation(ZONE_MONSTER) || IsLocationPending()) return 0;
  const int row = IsInExtraZone(*this) ? kExtraRow : kOwnRow;
  const int column = ColumnOf(*this);
  uint32_t zones = 0;
  for (const Marker& marker : kMarkers) {
    // From the left extra zone, at row 1 and column 1, a bottom left marker gives own zone 0 and a
    // top marker the opponent's zone 3. Points off the grid add nothing.
    if (IsLinkMarker(marker.bit)) zones |= MonsterZoneAt(row + marker.rows_up, column + marker.columns_right);
  }
  return zones;
}

uint32_t DuelCard::GetMutualLinkedZone() const {
  uint32_t mutual = 0;
  for (uint32_t zones = GetLinkedZone(); zones != 0; zones &= ~FirstZone(zones)) {
    const DuelCard* other = MonsterInFirstZone(*this, zones);
    // The other card's mask is turned to this side first; without that, two monsters facing each
    // other would test the wrong half.
    if (other && (SeenBy(*this, *other, other->GetLinkedZone()) & OwnZone(Sequence())) != 0) {
      mutual |= FirstZone(zones);
    }
  }
  return mutual;
}

CardSet DuelCard::GetLinkedGroup() const { return CardsInZones(*this, GetLinkedZone()); }

CardSet DuelCard::GetMutualLinkedGroup() const { return CardsInZones(*this, GetMutualLinkedZone()); }

bool DuelCard::IsLinkState() const {
  if (!IsLocation(ZONE_MONSTER)) return false;
  // Pointing at a card is enough, and so is standing in a zone that is linked for the controller.
  return !GetLinkedGroup().empty() || (field().GetLinkedZone(current.controller) & OwnZone(Sequence())) != 0;
}

bool DuelCard::IsExtraLinkState() const {
  if (!IsLocation(ZONE_MONSTER)) return false;
  uint32_t reached = GetMutualLinkedZone();
  uint32_t visited = OwnZone(Sequence());
  // Follows mutual links from monster to monster until both extra zones are reached. Each turn
  // marks one more zone as visited, so the walk ends even when the links form a ring.
  while ((reached & kLeftExtraZone) == 0 || (reached & kRightExtraZone) == 0) {
    const uint32_t unvisited = reached & ~visited;
    if (unvisited == 0) return false;
    // Never null, because GetMutualLinkedZone sets a bit only where it has found a monster.
    const DuelCard* next = MonsterInFirstZone(*this, unvisited);
    reached |= SeenBy(*this, *next, next->GetMutualLinkedZone());
    visited |= FirstZone(unvisited);
  }
  return true;
}

uint32_t DuelCard::GetColumnZone(uint32_t locations) const {
  const bool in_main_spell_zone = IsLocation(ZONE_SPELL) && Sequence() < MAIN_SLOT_COUNT;
  // Spell zones beyond the main ones belong to no column.
  if (!IsLocation(ZONE_MONSTER) && !in_main_spell_zone) return 0;
  const int column = ColumnOf(*this);
  const uint32_t main_zones = MonsterZoneAt(kOwnRow, column) | MonsterZoneAt(kOpponentRow, column);
  uint32_t zones = 0;
  if ((locations & ZONE_MONSTER) != 0) {
    zones |= IsInExtraZone(*this) ? main_zones : main_zones | MonsterZoneAt(kExtraRow, column);
  }
  if ((locations & ZONE_SPELL) != 0) zones |= main_zones << ZMASK_SPELL_SHIFT;
  // The card's own zone does not count as part of its column here.
  return zones & ~(OwnZone(Sequence()) << (in_main_spell_zone ? ZMASK_SPELL_SHIFT : 0));
}

CardSet DuelCard::GetColumnGroup() const { return CardsInZones(*this, GetColumnZone(ZONE_ONFIELD)); }

bool DuelCard::IsAllColumn() const {
  const bool has_extra_zone = field().rule >= kExtraZoneRule && MonsterZoneAt(kExtraRow, ColumnOf(*this)) != 0;
  // Two monster zones and two spell zones make 4, less the card's own 3; an extra zone in the
  // column makes it 4 again. A card in the extra zone has the 4 main zones as its others.
  const size_t other_zones = has_extra_zone ? 4 : 3;
  return GetColumnGroup().size() == other_zones;
}

}  // namespace vantor
