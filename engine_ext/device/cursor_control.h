// Reads, moves, hides and shapes the mouse cursor. Positions are pixels from the window's top left corner.
#pragma once

#include <irrlicht.h>

#include <optional>

#include "engine_ext/device/sdl_handles.h"

namespace vantor {

class CCursorControl : public irr::gui::ICursorControl {
 public:
  // Without a window it only remembers what it is told.
  CCursorControl(SDL_Window* window, irr::core::dimension2du size) : window_(window), window_size_(size) {}

  void setVisible(bool visible) override;
  bool isVisible() const override { return visible_; }
  void setPosition(const irr::core::vector2df& position) override { setPosition(position.X, position.Y); }
  void setPosition(float x, float y) override;
  void setPosition(const irr::core::vector2di& position) override;
  void setPosition(int x, int y) override;
  const irr::core::vector2di& getPosition() override { return cursor_pos_; }
  irr::core::vector2df getRelativePosition() override;
  void setReferenceRect(irr::core::recti* rect) override;
  void setActiveIcon(irr::gui::ECURSOR_ICON icon) override;
  irr::gui::ECURSOR_ICON getActiveIcon() const override { return icon_; }

  void TrackMousePosition(irr::core::vector2di position) { cursor_pos_ = position; }
  void FollowResize(irr::core::dimension2du size);

 private:
  SDL_Window* window_;
  irr::core::dimension2du window_size_;
  irr::core::vector2di cursor_pos_;
  std::optional<irr::core::recti> reference_rect_;
  bool visible_ = true;
  irr::gui::ECURSOR_ICON icon_ = irr::gui::ECI_NORMAL;
  SdlHandle<SDL_Cursor> shape_;
};

}  // namespace vantor
