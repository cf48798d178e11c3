/*
 * Maps design coordinates to window pixels through two ratios, one for each axis. The stretching
 * methods apply each ratio to its own axis, while the uniform ones first scale an anchor that way
 * and then lay distances from it out with the smaller ratio. Scaling ends in the helper `Scaled`
 * except for the size in CardImageRect, so rounding is the same nearly everywhere. The methods
 * change no state, and results hold until a ratio changes.
 */
#include "client/draw/screen_scale.h"

#include <algorithm>

#include "shell/picture_cache.h"

namespace vantor {
namespace {

// The offset is added before truncation, which matters below zero: 3 at ratio 0.5 with offset -5
// gives -3.5 and so -3, whereas truncating first would give 1 - 5 = -4.
int Scaled(int value, float ratio, int offset = 0) {
  return static_cast<int>(static_cast<float>(value) * ratio + static_cast<float>(offset));
}

// A window dragged down to nothing has no points to give back.
int Unscaled(int value, float ratio) { return ratio > 0 ? static_cast<int>(static_cast<float>(value) / ratio) : 0; }

}  // namespace

Rect ScreenScale::ScaleRect(int x1, int y1, int x2, int y2) const { return {ScalePoint(x1, y1), ScalePoint(x2, y2)}; }

Rect ScreenScale::ScaleRect(const Rect& design) const {
  return ScaleRect(design.UpperLeftCorner.X, design.UpperLeftCorner.Y, design.LowerRightCorner.X,
                   design.LowerRightCorner.Y);
}

Rect ScreenScale::ScaleRectWithOffset(int x1, int y1, int x2, int y2, int ox1, int oy1, int ox2, int oy2) const {
  return {Scaled(x1, width_ratio, ox1), Scaled(y1, height_ratio, oy1), Scaled(x2, width_ratio, ox2),
          Scaled(y2, height_ratio, oy2)};
}

// From 10 to 110 at ratio 1.5, the centre 60 moves to 90 and the result runs from 40 to 140, still
// 100 wide.
Rect ScreenScale::ScaleRectKeepSize(int x1, int y1, int x2, int y2) const {
  const int width = x2 - x1;
  const int height = y2 - y1;
  const int left = Scaled(x1 + width / 2, width_ratio, -(width / 2));
  const int top = Scaled(y1 + height / 2, height_ratio, -(height / 2));
  return {left, top, left + width, top + height};
}

// Just the left edge is shifted; the right edge stays at the scaled `x2`.
Rect ScreenScale::ScaleRectShiftLeft(int x1, int y1, int x2, int y2, int width) const {
  return ScaleRectWithOffset(x1, y1, x2, y2, -(width / 2), 0, 0, 0);
}

Point ScreenScale::ScalePoint(int x, int y) const { return {Scaled(x, width_ratio), Scaled(y, height_ratio)}; }

// Truncation on both ways loses pixels: at ratio 1.5, 5 scales to 7, and 7 comes back as 4.
Point ScreenScale::UnscalePoint(int x, int y) const { return {Unscaled(x, width_ratio), Unscaled(y, height_ratio)}; }

float ScreenScale::UniformRatio() const { return std::min(width_ratio, height_ratio); }

Rect ScreenScale::ScaleRectUniform(int x1, int y1, int x2, int y2) const {
  return ScaleRectUniformAtAnchor(x1, y1, x2, y2, 0, 0);
}

Rect ScreenScale::ScaleRectUniformAtCentre(int x1, int y1, int x2, int y2) const {
  return ScaleRectUniformAtAnchor(x1, y1, x2, y2, (x1 + x2) / 2, (y1 + y2) / 2);
}

Rect ScreenScale::ScaleRectUniformAtAnchor(int x1, int y1, int x2, int y2, int anchor_x, int anchor_y) const {
  return {ScalePointUniformAtAnchor(x1, y1, anchor_x, anchor_y), ScalePointUniformAtAnchor(x2, y2, anchor_x, anchor_y)};
}

// At ratios 2 and 1, with the anchor at (100, 100), the point (110, 100) lands on (210, 100): the
// anchor moves to (200, 100), but the distance of 10 keeps the smaller ratio.
Point ScreenScale::ScalePointUniformAtAnchor(int x, int y, int anchor_x, int anchor_y) const {
  const Point anchor = ScalePoint(anchor_x, anchor_y);
  return {Scaled(x - anchor_x, UniformRatio(), anchor.X), Scaled(y - anchor_y, UniformRatio(), anchor.Y)};
}

Point ScreenScale::CardImagePosition(int x, int y) const {
  return ScalePointUniformAtAnchor(x, y, static_cast<int>(x + kCardPictureWidth / 2.0), y + kCardPictureHeight / 2);
}

// The card's share of the size keeps its proportions while the frame's share stretches with the
// window. The two are summed as floats and truncated once.
Rect ScreenScale::CardImageRect(int x, int y, int frame_width, int frame_height) const {
  const Point corner = ScalePoint(x, y);
  const float width = kCardPictureWidth * UniformRatio() + static_cast<float>(frame_width) * width_ratio;
  const float height = kCardPictureHeight * UniformRatio() + static_cast<float>(frame_height) * height_ratio;
  return {corner, corner + Point(static_cast<int>(width), static_cast<int>(height))};
}

}  // namespace vantor
