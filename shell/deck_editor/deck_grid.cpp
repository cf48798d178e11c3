/*
 * Works out where the visible cards of the deck screen lie and which place is under a point.
 * GridOf turns the counts and scroll positions of a DeckGrid into a CardGrid, whose CornerOf and
 * IndexAt convert between card index and position by the same figures. SpotAt settles the part
 * first and then asks that part's grid for the index, so a changed grid keeps both directions in
 * step.
 */
#include "shell/deck_editor/deck_grid.h"

#include <algorithm>

namespace vantor {
namespace {

constexpr int kLeft = 314;
constexpr int kRight = 794;
constexpr int kMainTop = 164;
constexpr int kExtraTop = 466;
constexpr int kSideTop = 564;
constexpr int kRowEnd = 772;  // the middle of a row's last card, and where the pack's scroll bar begins

constexpr int kWidth = 436;
// With the bar shown, the last card starts at 314 + 414 = 728 and, being 44 wide, ends at 772,
// where the bar begins.
constexpr int kWidthBesideScrollBar = 414;
constexpr int kRowHeight = 68;
constexpr int kTightRowHeight = 66;
constexpr int kFewestColumns = 10;

constexpr int kDeckRows = 4;
constexpr int kPackRows = 7;
constexpr int kMostPackColumns = 12;
constexpr int kLargestLoosePack = 60;

// Four rows of 68 take 272, and the area ends at 164 + 271, so its bottom edge still falls in row
// 3.
const Rect kMainArea(kLeft, kMainTop, kRight, 435);
const Rect kPackArea(kLeft, kMainTop, kRight, 624);
const Rect kExtraArea(kLeft, kExtraTop, kRight, 530);
const Rect kSideArea(kLeft, kSideTop, kRight, 628);
const Rect kResultArea(810, 165, 995, 626);

int DivideRoundingUp(int count, int divisor) { return (count + divisor - 1) / divisor; }

// The cards of a deck overlap more as they get more, so that all stay in sight.
CardGrid DeckRows(int top, int rows, int count) {
  return {{kLeft, top}, std::max(kFewestColumns, DivideRoundingUp(count, rows)), kWidth, kRowHeight, 0, count};
}

CardGrid PackRows(const DeckGrid& deck) {
  // 70 cards fill 7 rows of 10 and 71 need 11 columns; beyond 84 the columns stay at 12 and rows
  // go out of sight.
  const int columns = std::clamp(DivideRoundingUp(deck.main_count, kPackRows), kFewestColumns, kMostPackColumns);
  const int first = deck.first_pack_row * columns;
  return {.origin = {kLeft, kMainTop},
          .columns = columns,
          .width = deck.HiddenPackRows() > 0 ? kWidthBesideScrollBar : kWidth,
          .row_height = deck.main_count <= kLargestLoosePack ? kRowHeight : kTightRowHeight,
          .first = first,
          .end = std::min(deck.main_count, first + kPackRows * columns)};
}

CardGrid ResultRows(const DeckGrid& deck) {
  return {.origin = kResultArea.UpperLeftCorner,
          .row_height = kTightRowHeight,
          .first = deck.first_result,
          .end = std::min(deck.result_count, deck.first_result + kVisibleResults)};
}

DeckPart PartAt(const DeckGrid& deck, Point point) {
  if (kResultArea.isPointInside(point)) return DeckPart::kResults;
  if (deck.pack_view) {
    const bool on_scroll_bar = point.X > kRowEnd && deck.HiddenPackRows() > 0;
    return kPackArea.isPointInside(point) && !on_scroll_bar ? DeckPart::kMain : DeckPart::kNone;
  }
  if (kMainArea.isPointInside(point)) return DeckPart::kMain;
  if (kExtraArea.isPointInside(point)) return DeckPart::kExtra;
  return kSideArea.isPointInside(point) ? DeckPart::kSide : DeckPart::kNone;
}

}  // namespace

Point CardGrid::CornerOf(int index) const {
  const int place = index - first;
  return origin + Point(place % columns * width / std::max(columns - 1, 1), place / columns * row_height);
}

int CardGrid::IndexAt(Point point) const {
  const Point offset = point - origin;
  // A single column has width 0 and must take the first branch, or the division would fail. With
  // 10 columns, an offset of 100 gives 100 * 9 / 436 = column 2.
  const int column = offset.X >= width ? columns - 1 : offset.X * (columns - 1) / width;
  return first + offset.Y / row_height * columns + column;
}

CardGrid DeckGrid::GridOf(DeckPart part) const {
  switch (part) {
    case DeckPart::kMain: return pack_view ? PackRows(*this) : DeckRows(kMainTop, kDeckRows, main_count);
    case DeckPart::kExtra: return DeckRows(kExtraTop, 1, extra_count);
    case DeckPart::kSide: return DeckRows(kSideTop, 1, side_count);
    case DeckPart::kResults: return ResultRows(*this);
    default: return {};
  }
}

DeckSpot DeckGrid::SpotAt(Point point) const {
  const DeckPart part = PartAt(*this, point);
  // Leaving here also keeps IndexAt away from the default grid, whose row height of 0 it would
  // divide by.
  if (part == DeckPart::kNone) return {};
  const CardGrid grid = GridOf(part);
  const int index = grid.IndexAt(point);
  if (index >= grid.end) return {part};
  const bool single_row = part == DeckPart::kExtra || part == DeckPart::kSide;
  // With 10 cards, the right half of the last one gives index 9 and insert_after, so a drop goes
  // to 10, the end.
  return {part, index, single_row && point.X >= kRowEnd};
}

int DeckGrid::HiddenPackRows() const {
  return pack_view ? std::max(DivideRoundingUp(main_count, kMostPackColumns) - kPackRows, 0) : 0;
}

}  // namespace vantor
