// Where the cards of the deck screen lie, in the coordinates of the 1024 x 640 design. The drawing and the hit test
// both go by it.
#pragma once

#include "client/draw/screen_scale.h"
#include "shell/deck_editor/deck_rules.h"

namespace vantor {

inline constexpr int kVisibleResults = 7;

// The visible cards of one part, laid out row by row.
struct CardGrid {
  // The upper left corner of a visible card.
  Point CornerOf(int index) const;
  // The place at a point, which may be empty.
  int IndexAt(Point point) const;

  Point origin;
  int columns = 1;
  int width = 0;  // from the first column's left edge to the last one's
  int row_height = 0;
  int first = 0;  // the cards from `first` up to `end` are visible
  int end = 0;
};

struct DeckSpot {
  DeckPart part = DeckPart::kNone;
  int index = -1;             // among all the cards of the part; -1 over an empty place
  bool insert_after = false;  // at the right end of a row, where a dropped card goes behind the one that is there

  bool operator==(const DeckSpot&) const = default;
};

struct DeckGrid {
  CardGrid GridOf(DeckPart part) const;
  DeckSpot SpotAt(Point point) const;
  // How many rows of a pack are out of sight.
  int HiddenPackRows() const;

  int main_count = 0;
  int extra_count = 0;
  int side_count = 0;
  int result_count = 0;
  bool pack_view = false;  // the main part takes the whole height, and the other two are not shown
  int first_pack_row = 0;
  int first_result = 0;
};

}  // namespace vantor
