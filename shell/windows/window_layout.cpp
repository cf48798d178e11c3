#include "shell/windows/window_layout.h"

namespace vantor {
namespace {

// A prompt may have fitted the window to its contents, so the size is the present one and not the designed one.
Rect Recentred(const Rect& design, const Rect& present, const ScreenScale& scale) {
  const Point centre = design.UpperLeftCorner + Point(design.getWidth() / 2, design.getHeight() / 2);
  const Point corner = centre - Point(present.getWidth() / 2, present.getHeight() / 2);
  return scale.ScaleRectKeepSize(corner.X, corner.Y, corner.X + present.getWidth(), corner.Y + present.getHeight());
}

}  // namespace

void WindowLayout::Add(irr::gui::IGUIElement* element, Placement placement) {
  if (placement != Placement::kFixed) entries.push_back({element, element->getRelativePosition(), placement});
}

void WindowLayout::Apply(const ScreenScale& scale) const {
  for (const auto& [element, design, placement] : entries) {
    element->setRelativePosition(placement == Placement::kStretched
                                     ? scale.ScaleRect(design)
                                     : Recentred(design, element->getRelativePosition(), scale));
  }
}

}  // namespace vantor
