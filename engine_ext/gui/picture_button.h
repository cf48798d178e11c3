// A button that shows a picture, centred, zoomed and turned, in place of a caption: a card that can be clicked.
#pragma once

#include <irrlicht.h>

#include "common/engine_ref.h"

namespace vantor {

class CGUIPictureButton final : public irr::gui::IGUIButton {
 public:
  // The parent, which must not be null, holds the only reference to the new button.
  static CGUIPictureButton* Create(irr::gui::IGUIEnvironment* environment, const irr::core::recti& rectangle,
                                   irr::gui::IGUIElement* parent, irr::s32 id);

  void ToggleImageDrawing(bool draw) { draw_image = draw; }
  // A positive angle turns the picture clockwise about the centre of the button.
  void SetTurnAngle(float degrees) { turn_angle = degrees; }
  void SetZoom(const irr::core::vector2df& zoom) { image_zoom = zoom; }
  // Every picture set from now on is zoomed to this size.
  void FixImageExtent(irr::core::dimension2di extent);

  bool OnEvent(const irr::SEvent& event) override;
  void draw() override;

  void setImage(irr::video::ITexture* texture) override;
  void setImage(irr::video::ITexture* texture, const irr::core::recti& source) override;
  irr::gui::IGUIFont* getOverrideFont() const override { return getActiveFont(); }
  irr::gui::IGUIFont* getActiveFont() const override;
  void setIsPushButton(bool value) override { push_button = value; }
  bool isPushButton() const override { return push_button; }
  void setPressed(bool value) override { pressed = value; }
  bool isPressed() const override { return pressed; }
  void setDrawBorder(bool value) override { draw_border = value; }
  bool isDrawingBorder() const override { return draw_border; }

  // The picture is all this button shows, always blended and sized by its zoom: these settings have no bearing on it.
  void setOverrideFont(irr::gui::IGUIFont*) override {}
  void setPressedImage(irr::video::ITexture*) override {}
  void setPressedImage(irr::video::ITexture*, const irr::core::recti&) override {}
  void setSpriteBank(irr::gui::IGUISpriteBank*) override {}
  void setSprite(irr::gui::EGUI_BUTTON_STATE, irr::s32, irr::video::SColor, bool) override {}
  void setUseAlphaChannel(bool) override {}
  bool isAlphaChannelUsed() const override { return true; }
  void setScaleImage(bool) override {}
  bool isScalingImage() const override { return false; }

 private:
  CGUIPictureButton(irr::gui::IGUIEnvironment* environment, const irr::core::recti& rectangle,
                    irr::gui::IGUIElement* parent, irr::s32 id);

  bool OnKey(const irr::SEvent::SKeyInput& key);
  bool OnMouse(const irr::SEvent::SMouseInput& mouse);
  void ReportClick();
  void DrawPane();
  void DrawPicture();

  bool draw_image = true;
  bool fixed_image_size = false;
  float turn_angle = 0;
  irr::core::vector2df image_zoom{1, 1};
  irr::core::dimension2di image_extent;
  EngineRef<irr::video::ITexture> image;
  irr::core::recti image_rect;
  bool push_button = false;
  bool pressed = false;
  bool draw_border = true;
};

}  // namespace vantor
