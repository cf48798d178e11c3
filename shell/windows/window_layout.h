// Remembers where elements were designed to be, and puts them in place again when the window changes size.
#pragma once

#include <vector>

#include "client/draw/screen_scale.h"

namespace vantor {

enum class Placement {
  kFixed,     // stays where it is in its parent
  kCentred,   // keeps its size, while its centre follows the window
  kMenu,      // as kCentred, and below the title that the menus' backdrop bears at its top, where the window has room
  kStretched  // every edge follows the window
};

// What a window that grows to fit its contents leaves free at the screen's edges.
inline constexpr int kScreenEdgeMargin = 8;
// Where the title at the top of the menus' backdrop ends, in the coordinates of the design.
inline constexpr int kMenuTitleBottom = 96;

// Moves `rect` as little as it takes to stand inside the screen; one taller or wider than the screen keeps its top
// or left edge in view.
Rect KeptOnScreen(const Rect& rect, const ScreenScale& scale);

class WindowLayout {
 public:
  // Takes the element's present rectangle as its design.
  void Add(irr::gui::IGUIElement* element, Placement placement);
  void Apply(const ScreenScale& scale) const;

 private:
  struct Entry {
    irr::gui::IGUIElement* element;
    Rect design;
    Placement placement;
  };
  std::vector<Entry> entries;
};

}  // namespace vantor
