/*
 * Drives the mouse cursor through SDL and remembers its visibility, icon and position. The
 * position getters answer from cursor_pos_, which TrackMousePosition sets; moving the cursor here
 * does not write it. An optional reference rectangle shifts the origin for moves and gives the
 * size for relative positions. FollowResize has to be told of new window sizes, as fractions and
 * the rectangle's scaling depend on window_size_.
 */
#include "engine_ext/device/cursor_control.h"

namespace vantor {
namespace {

SDL_SystemCursor ShapeOf(irr::gui::ECURSOR_ICON icon) {
  switch (icon) {
    case irr::gui::ECI_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case irr::gui::ECI_HAND: return SDL_SYSTEM_CURSOR_HAND;
    case irr::gui::ECI_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case irr::gui::ECI_NO: return SDL_SYSTEM_CURSOR_NO;
    case irr::gui::ECI_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case irr::gui::ECI_SIZEALL: return SDL_SYSTEM_CURSOR_SIZEALL;
    case irr::gui::ECI_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case irr::gui::ECI_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case irr::gui::ECI_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
    case irr::gui::ECI_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    // Takes in the normal icon and those without a case above.
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// A length of 0 gives 0 instead of a division by zero.
float Fraction(int part, int whole) { return whole == 0 ? 0 : static_cast<float>(part) / static_cast<float>(whole); }

bool IsZeroOrOdd(int length) { return length == 0 || length % 2 != 0; }

}  // namespace

void CCursorControl::setVisible(bool visible) {
  visible_ = visible;
  if (window_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void CCursorControl::setPosition(float x, float y) {
  const irr::core::dimension2df size(window_size_);
  // Fractions of the window, cut to whole pixels: 0.5 of a width of 800 is 400.
  setPosition(static_cast<int>(x * size.Width), static_cast<int>(y * size.Height));
}

void CCursorControl::setPosition(const irr::core::vector2di& position) {
  // No warp when the last tracked position is already the wanted one.
  if (position != cursor_pos_) setPosition(position.X, position.Y);
}

void CCursorControl::setPosition(int x, int y) {
  const irr::core::vector2di origin = reference_rect_ ? reference_rect_->UpperLeftCorner : irr::core::vector2di();
  // With the rectangle's corner at (10, 20), a move to (5, 5) warps to (15, 25) in the window.
  if (window_) SDL_WarpMouseInWindow(window_, origin.X + x, origin.Y + y);
}

irr::core::vector2df CCursorControl::getRelativePosition() {
  const auto size = reference_rect_ ? reference_rect_->getSize() : irr::core::dimension2di(window_size_);
  return {Fraction(cursor_pos_.X, size.Width), Fraction(cursor_pos_.Y, size.Height)};
}

void CCursorControl::setReferenceRect(irr::core::recti* rect) {
  if (!rect) return reference_rect_.reset();
  // A copy, so the caller's rectangle is neither changed nor needed afterwards. The steps below
  // widen it: a length of 0 becomes 1, 5 becomes 6, and 6 stays.
  reference_rect_ = *rect;
  if (IsZeroOrOdd(rect->getHeight())) ++reference_rect_->LowerRightCorner.Y;
  if (IsZeroOrOdd(rect->getWidth())) ++reference_rect_->LowerRightCorner.X;
}

void CCursorControl::setActiveIcon(irr::gui::ECURSOR_ICON icon) {
  icon_ = icon;
  if (!window_) return;
  // The handle keeps the cursor alive after this call, as SDL goes on using it while it is shown.
  shape_.reset(SDL_CreateSystemCursor(ShapeOf(icon)));
  SDL_SetCursor(shape_.get());
}

void CCursorControl::FollowResize(irr::core::dimension2du size) {
  const irr::core::dimension2di from(window_size_);
  const irr::core::dimension2di to(size);
  window_size_ = size;
  // The new size is stored even when there is nothing to scale. An old width or height of 0 would
  // divide by zero below.
  if (!reference_rect_ || from.getArea() == 0) return;
  const auto scale = [&](irr::core::vector2di corner) {
    // Multiplies before dividing: 100 * 1200 / 800 is 150, while 1200 / 800 first would be cut to
    // 1.
    return irr::core::vector2di(corner.X * to.Width / from.Width, corner.Y * to.Height / from.Height);
  };
  irr::core::recti scaled(scale(reference_rect_->UpperLeftCorner), scale(reference_rect_->LowerRightCorner));
  // Evens the lengths again after scaling: a width of 100 going from 800 to 600 becomes 75, then
  // 76.
  setReferenceRect(&scaled);
}

}  // namespace vantor
