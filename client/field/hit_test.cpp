// From a point on the screen to the place of the field that it shows.
#include <algorithm>
#include <cmath>
#include <optional>

#include "client/draw/screen_scale.h"
#include "client/field/field_geometry.h"
#include "client/field/field_model.h"
#include "core/constants/cards.h"
#include "core/constants/messages.h"
#include "shell/duel_screen_info.h"

namespace vantor {
namespace {

struct Place {
  int side = kLocalSide;
  uint32_t location = 0;
  std::optional<int> sequence;  // None for a pile.
};

// The strip of the screen over which a hand is held.
struct HandBand {
  int side;
  Rect area;
  int pitch;        // From one card to the next while they do not overlap.
  int card_width;   // The last pixel of a card, counted from its first.
  int packed_span;  // From the first card to the last when they do.
};

const HandBand kHandBands[] = {
    {kLocalSide, {430, 504, 875, 600}, 76, 65, 380},
    {kOpponentSide, {531, 135, 800, 191}, 46, 38, 230},
};

// Counted from the left of the screen.
std::optional<int> HandCardAt(const HandBand& band, int hand_size, int x) {
  int offset = x - band.area.UpperLeftCorner.X;
  if (hand_size > kWidestUnpackedHand) return std::min(offset * (hand_size - 1) / band.packed_span, hand_size - 1);
  offset -= band.pitch / 2 * (kWidestUnpackedHand - hand_size);
  if (hand_size == 0 || offset < 0) return std::nullopt;
  const int index = std::min(offset / band.pitch, hand_size - 1);
  if (offset - index * band.pitch > band.card_width) return std::nullopt;
  return index;
}

Place HandPlaceAt(const FieldModel& field, const HandBand& band, int x) {
  const int hand_size = field.CardCount(band.side, ZONE_HAND);
  const std::optional<int> index = HandCardAt(band, hand_size, x);
  if (!index) return {};
  return {band.side, ZONE_HAND, band.side == kLocalSide ? *index : hand_size - 1 - *index};
}

using FieldPoint = irr::core::vector2d<double>;

// Follows the camera's ray through a point of the screen down to the field.
FieldPoint ProjectOntoField(int x, int y) {
  constexpr double kCameraX = 4.2, kCameraY = 8, kCameraHeight = 7.8;
  const double down = static_cast<double>(y) / kDesignHeight * 0.84 - 0.42;
  const double across = static_cast<double>(x) / kDesignWidth * 1.35 - 0.9;
  const double angle = kCameraTilt - std::atan(down);
  return {across * kCameraHeight / std::sqrt(down * down + 1) / std::cos(angle) + kCameraX,
          kCameraY - kCameraHeight * std::tan(angle)};
}

bool Between(double value, double a, double b) { return std::min(a, b) <= value && value <= std::max(a, b); }

bool InRow(const Quad& quad, FieldPoint point) { return Between(point.Y, quad[0].Pos.Y, quad[2].Pos.Y); }

bool Inside(const Quad& quad, FieldPoint point) {
  return Between(point.X, quad[0].Pos.X, quad[1].Pos.X) && InRow(quad, point);
}

// The piles and the three slots beside the main columns.
std::optional<Place> SidePlaceAt(int layout, FieldPoint point) {
  for (const int side : kSides) {
    for (const uint32_t pile : {ZONE_DECK, ZONE_GRAVE, ZONE_REMOVED, ZONE_EXTRA}) {
      if (Inside(*field_geometry.ZoneQuad(side, pile, 0, layout), point)) return Place{side, pile};
    }
    for (int slot = SEQ_FIELD_SPELL; slot < SPELL_SLOT_COUNT; ++slot) {
      if (Inside(field_geometry.spell_zones[side][slot][layout], point)) return Place{side, ZONE_SPELL, slot};
    }
  }
  return std::nullopt;
}

// Both sides share an extra monster zone. It counts as the opponent's when their monster stands in it or when a zone
// prompt offers it as theirs.
Place ExtraMonsterPlace(const FieldModel& field, bool choosing_zone, int own_slot) {
  const int facing_slot = ExtraZoneSeenByOpponent(own_slot);
  const bool offered = choosing_zone && (field.selectable_zones >> (ZMASK_OPPONENT_SHIFT + facing_slot) & 1);
  if (!field.monster_slots[kLocalSide][own_slot] && (field.monster_slots[kOpponentSide][facing_slot] || offered)) {
    return {kOpponentSide, ZONE_MONSTER, facing_slot};
  }
  return {kLocalSide, ZONE_MONSTER, own_slot};
}

Place MainPlaceAt(const FieldModel& field, bool choosing_zone, FieldPoint point) {
  const auto& own_monsters = field_geometry.monster_zones[kLocalSide];
  const double left = own_monsters[0][0].Pos.X;
  if (!Between(point.X, left, own_monsters[kLastColumn][1].Pos.X)) return {};
  const int column = std::min(static_cast<int>((point.X - left) / (own_monsters[0][1].Pos.X - left)), kLastColumn);

  for (const int side : kSides) {
    const int slot = side == kLocalSide ? column : kLastColumn - column;
    for (const uint32_t row : {ZONE_MONSTER, ZONE_SPELL}) {
      if (InRow(*field_geometry.ZoneQuad(side, row, slot, field.Layout()), point)) return {side, row, slot};
    }
  }
  if (!InRow(own_monsters[SEQ_EXTRA_MONSTER_LEFT], point)) return {};
  for (const int slot : {SEQ_EXTRA_MONSTER_LEFT, SEQ_EXTRA_MONSTER_RIGHT}) {
    if (column == ColumnOfExtraZone(slot)) return ExtraMonsterPlace(field, choosing_zone, slot);
  }
  return {};
}

Place PlaceAt(const FieldModel& field, bool choosing_zone, int x, int y) {
  for (const HandBand& band : kHandBands) {
    if (band.area.isPointInside({x, y})) return HandPlaceAt(field, band, x);
  }
  const FieldPoint point = ProjectOntoField(x, y);
  if (Inside(field_geometry.marker_area, point)) return {kLocalSide, kMarkerLocation};
  if (const std::optional<Place> place = SidePlaceAt(field.Layout(), point)) return *place;
  return MainPlaceAt(field, choosing_zone, point);
}

}  // namespace

void FieldModel::PickZoneAt(int x, int y) {
  const bool choosing_zone =
      screen_.message_type == DMSG_PROMPT_ZONE || screen_.message_type == DMSG_PROMPT_ZONE_DISABLE;
  const Place place = PlaceAt(*this, choosing_zone, x, y);
  hover_location = place.location;
  if (place.location == 0) return;
  hover_controller = place.side;
  hover_sequence = place.sequence.value_or(hover_sequence);
}

}  // namespace vantor
