// Turns coordinates of the 1024 x 640 design into pixels of the real window. Every result is truncated toward zero.
#pragma once

#include <irrlicht.h>

namespace vantor {

using Rect = irr::core::recti;
using Point = irr::core::vector2di;

inline constexpr int kDesignWidth = 1024;
inline constexpr int kDesignHeight = 640;

class ScreenScale {
 public:
  // Stretches with the window.
  Rect ScaleRect(int x1, int y1, int x2, int y2) const;
  Rect ScaleRect(const Rect& design) const;
  // The offsets are pixels, added after scaling.
  Rect ScaleRectWithOffset(int x1, int y1, int x2, int y2, int ox1, int oy1, int ox2, int oy2) const;
  // Only the centre moves with the window.
  Rect ScaleRectKeepSize(int x1, int y1, int x2, int y2) const;
  // Starts half of `width` pixels left of the scaled `x1`, which centres a text of that width there.
  Rect ScaleRectShiftLeft(int x1, int y1, int x2, int y2, int width) const;
  Point ScalePoint(int x, int y) const;
  Point UnscalePoint(int x, int y) const;

  // These keep proportions: sizes follow the smaller ratio, while the centre or anchor moves with both.
  float UniformRatio() const;
  Rect ScaleRectUniform(int x1, int y1, int x2, int y2) const;
  Rect ScaleRectUniformAtCentre(int x1, int y1, int x2, int y2) const;
  Rect ScaleRectUniformAtAnchor(int x1, int y1, int x2, int y2, int anchor_x, int anchor_y) const;
  Point ScalePointUniformAtAnchor(int x, int y, int anchor_x, int anchor_y) const;
  // The corner of a card picture designed at (x, y) and scaled about its centre.
  Point CardImagePosition(int x, int y) const;
  // A card-sized area at (x, y), widened by a frame.
  Rect CardImageRect(int x, int y, int frame_width, int frame_height) const;

  float width_ratio = 1.0f;
  float height_ratio = 1.0f;
};

}  // namespace vantor
