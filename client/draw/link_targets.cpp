/*
 * Works out which monster zones a link monster points to and whether a link monster standing there
 * points back. LinkTargetsOf builds a TargetFinder for one monster and returns what its Find
 * gathers. Zones in the same row come first, followed in layouts with extra monster zones by those
 * reached up or down. Columns are counted from each side's own left, so a step onto the opponent's
 * half mirrors the column.
 */
#include "client/draw/link_targets.h"

#include <cstdint>

#include "client/field/field_geometry.h"
#include "client/field/field_model.h"

namespace vantor {
namespace {

// A marker that leaves its row, and the one that answers it from a card facing the same way.
struct Slant {
  uint32_t marker;
  uint32_t answer;
  int columns;  // to the right
};
// Kept as tables so that one loop serves the three directions of a row, each with its column step.
constexpr Slant kUpwards[] = {{MARKER_TOP_LEFT, MARKER_BOTTOM_RIGHT, -1},
                              {MARKER_TOP, MARKER_BOTTOM, 0},
                              {MARKER_TOP_RIGHT, MARKER_BOTTOM_LEFT, 1}};
constexpr Slant kDownwards[] = {{MARKER_BOTTOM_LEFT, MARKER_TOP_RIGHT, -1},
                                {MARKER_BOTTOM, MARKER_TOP, 0},
                                {MARKER_BOTTOM_RIGHT, MARKER_TOP_LEFT, 1}};

// A card of the other side faces the other way, so it answers a marker with that same marker.
class TargetFinder {
 public:
  TargetFinder(const FieldModel& field, const CardView& monster)
      : field_(field), side_(monster.controller), sequence_(monster.Sequence()), markers_(monster.link_marker) {}

  // Meant to be called once per finder: the zones gather in targets_, so a second call would list
  // them twice.
  std::vector<LinkTarget> Find() {
    if (sequence_ <= kLastColumn) AddNeighbours();
    if (field_.Layout() == 0) return targets_;
    if (sequence_ <= kLastColumn) {
      for (const int zone : {SEQ_EXTRA_MONSTER_LEFT, SEQ_EXTRA_MONSTER_RIGHT}) AddExtraZone(zone);
    } else {
      AddMainZones(ColumnOfExtraZone(sequence_));
    }
    return targets_;
  }

 private:
  void AddNeighbours() {
    // The tests against the first and last column keep the target inside the row.
    if ((markers_ & MARKER_LEFT) && sequence_ > 0) Add(side_, sequence_ - 1, MARKER_RIGHT);
    if ((markers_ & MARKER_RIGHT) && sequence_ < kLastColumn) Add(side_, sequence_ + 1, MARKER_LEFT);
  }

  void AddExtraZone(int zone) {
    for (const Slant& slant : kUpwards) {
      // The zone is reached only if the step ends in its column. Were that column 1, a card in
      // column 0 would need its top right marker and one in column 2 its top left.
      if (!(markers_ & slant.marker) || sequence_ + slant.columns != ColumnOfExtraZone(zone)) continue;
      // Either side's card may occupy an extra zone, and each side has its own sequence for it.
      // Both are looked up, the own card for the opposite marker and the opponent's for the same
      // one.
      const bool points_back =
          Carries(side_, zone, slant.answer) || Carries(OtherSide(side_), ExtraZoneSeenByOpponent(zone), slant.marker);
      targets_.push_back({side_, zone, points_back});
    }
  }

  void AddMainZones(int column) {
    for (const Slant& slant : kDownwards) {
      // The column is not range-checked here, so an extra zone has to stand over an inner column.
      if (markers_ & slant.marker) Add(side_, column + slant.columns, slant.answer);
    }
    for (const Slant& slant : kUpwards) {
      // Column 0 seen from this side is kLastColumn on the other.
      if (markers_ & slant.marker) Add(OtherSide(side_), kLastColumn - (column + slant.columns), slant.marker);
    }
  }

  void Add(int side, int sequence, uint32_t answer) {
    targets_.push_back({side, sequence, Carries(side, sequence, answer)});
  }

  // An empty zone or a monster that is no link monster never points back.
  bool Carries(int side, int sequence, uint32_t marker) const {
    const CardView* card = field_.FindCard(side, ZONE_MONSTER, sequence);
    return card && (card->type & CTYPE_LINK) && (card->link_marker & marker);
  }

  const FieldModel& field_;
  int side_;
  int sequence_;
  uint32_t markers_;
  std::vector<LinkTarget> targets_;
};

}  // namespace

std::vector<LinkTarget> LinkTargetsOf(const FieldModel& field, const CardView& monster) {
  return TargetFinder(field, monster).Find();
}

}  // namespace vantor
