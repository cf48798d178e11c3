#include "shell/windows/window_layout.h"

#include <algorithm>

namespace vantor {
namespace {

// A prompt may have fitted the window to its contents, so the size is the present one and not the designed one.
Rect Recentred(const Rect& design, const Rect& present, const ScreenScale& scale) {
  const Point centre = design.UpperLeftCorner + Point(design.getWidth() / 2, design.getHeight() / 2);
  const Point corner = centre - Point(present.getWidth() / 2, present.getHeight() / 2);
  return KeptOnScreen(
      scale.ScaleRectKeepSize(corner.X, corner.Y, corner.X + present.getWidth(), corner.Y + present.getHeight()),
      scale);
}

// The shift along one axis that brings [low, high) inside [0, size), the low edge first when it cannot fit.
int ShiftInside(int low, int high, int size) {
  const int shift = std::min(size - high, 0);
  return low + shift < 0 ? -low : shift;
}

// A window of the menus moves down as far as it needs to clear the title, and as far as the screen lets it.
Rect BelowMenuTitle(const Rect& rect, const ScreenScale& scale) {
  const int title_bottom = scale.ScalePoint(0, kMenuTitleBottom).Y;
  const int lowest_top = scale.ScaleRect(0, 0, kDesignWidth, kDesignHeight).getHeight() - rect.getHeight();
  const int top = std::min(std::max(rect.UpperLeftCorner.Y, title_bottom), lowest_top);
  return top > rect.UpperLeftCorner.Y ? rect + Point(0, top - rect.UpperLeftCorner.Y) : rect;
}

Rect Placed(Placement placement, const Rect& design, const Rect& present, const ScreenScale& scale) {
  switch (placement) {
    case Placement::kStretched: return scale.ScaleRect(design);
    case Placement::kMenu: return BelowMenuTitle(Recentred(design, present, scale), scale);
    default: return Recentred(design, present, scale);
  }
}

}  // namespace

Rect KeptOnScreen(const Rect& rect, const ScreenScale& scale) {
  const Rect screen = scale.ScaleRect(0, 0, kDesignWidth, kDesignHeight);
  return rect + Point(ShiftInside(rect.UpperLeftCorner.X, rect.LowerRightCorner.X, screen.getWidth()),
                      ShiftInside(rect.UpperLeftCorner.Y, rect.LowerRightCorner.Y, screen.getHeight()));
}

void WindowLayout::Add(irr::gui::IGUIElement* element, Placement placement) {
  if (placement != Placement::kFixed) entries.push_back({element, element->getRelativePosition(), placement});
}

void WindowLayout::Apply(const ScreenScale& scale) const {
  for (const auto& [element, design, placement] : entries) {
    element->setRelativePosition(Placed(placement, design, element->getRelativePosition(), scale));
  }
}

}  // namespace vantor
