/*
 * Turns keys and mouse events into a pressed state and a click reported to the parent, and draws
 * the pane and the picture from that state. OnEvent offers events to OnKey and OnMouse, and what
 * they do not take goes on to IGUIElement. A plain button is down only while held, whereas a push
 * button keeps its state between clicks. The setters only store the picture, its rectangle, zoom
 * and angle, which DrawPicture reads on the next draw.
 */
#include "engine_ext/gui/picture_button.h"

#include "engine_ext/gui/textured_quad.h"

namespace vantor {

using irr::core::position2di;
using irr::core::recti;

CGUIPictureButton* CGUIPictureButton::Create(irr::gui::IGUIEnvironment* environment, const recti& rectangle,
                                             irr::gui::IGUIElement* parent, irr::s32 id) {
  // The base constructor adds the button to its parent, which takes a reference. The one from
  // `new` is dropped on return, and the pointer stays valid through the parent's.
  const EngineRef<CGUIPictureButton> button(new CGUIPictureButton(environment, rectangle, parent, id));
  return button.get();
}

CGUIPictureButton::CGUIPictureButton(irr::gui::IGUIEnvironment* environment, const recti& rectangle,
                                     irr::gui::IGUIElement* parent, irr::s32 id)
    : IGUIButton(environment, parent, id, rectangle), image_extent(rectangle.getSize()) {
  setTabStop(true);
  // A negative order makes Irrlicht pick the next free one.
  setTabOrder(-1);
}

void CGUIPictureButton::FixImageExtent(irr::core::dimension2di extent) {
  image_extent = extent;
  fixed_image_size = true;
}

void CGUIPictureButton::setImage(irr::video::ITexture* texture) {
  image = Grab(texture);
  // Example for the zoom below: a picture of 176 x 256 with a fixed extent of 88 x 128 gets a zoom
  // of 0.5 both ways.
  if (!image) return;
  // Not the texture's own size, which a driver may have rounded up.
  const irr::core::dimension2du size = image->getOriginalSize();
  image_rect = recti(position2di(0, 0), size);
  // The textures of a driver that draws nothing have no size.
  if (fixed_image_size && size.getArea() > 0) {
    image_zoom.set(static_cast<float>(image_extent.Width) / size.Width,
                   static_cast<float>(image_extent.Height) / size.Height);
  }
}

void CGUIPictureButton::setImage(irr::video::ITexture* texture, const recti& source) {
  setImage(texture);
  // Has to follow the call above, which sets the rectangle to the whole texture.
  image_rect = source;
}

irr::gui::IGUIFont* CGUIPictureButton::getActiveFont() const {
  const irr::gui::IGUISkin* skin = Environment->getSkin();
  return skin ? skin->getFont(irr::gui::EGDF_DEFAULT) : nullptr;
}

bool CGUIPictureButton::OnEvent(const irr::SEvent& event) {
  if (!isEnabled()) return IGUIElement::OnEvent(event);
  if (event.EventType == irr::EET_KEY_INPUT_EVENT && OnKey(event.KeyInput)) return true;
  if (event.EventType == irr::EET_MOUSE_INPUT_EVENT && OnMouse(event.MouseInput)) return true;
  const bool lost_focus = event.EventType == irr::EET_GUI_EVENT && event.GUIEvent.Caller == this &&
                          event.GUIEvent.EventType == irr::gui::EGET_ELEMENT_FOCUS_LOST;
  // A plain button that loses the focus while held comes up without a click. The event still goes
  // on to the base class.
  if (lost_focus && !push_button) pressed = false;
  return IGUIElement::OnEvent(event);
}

bool CGUIPictureButton::OnKey(const irr::SEvent::SKeyInput& key) {
  // Escape calls off a press that has begun: the later release of Return or Space finds the button
  // up and reports nothing.
  if (key.Key == irr::KEY_ESCAPE && key.PressedDown && pressed && !push_button) {
    pressed = false;
    return true;
  }
  if (key.Key != irr::KEY_RETURN && key.Key != irr::KEY_SPACE) return false;
  if (key.PressedDown) {
    pressed = !push_button || !pressed;
    return true;
  }
  if (!pressed) return false;
  // A plain button comes up here, while a push button stays down.
  pressed = push_button;
  ReportClick();
  return true;
}

bool CGUIPictureButton::OnMouse(const irr::SEvent::SMouseInput& mouse) {
  const bool inside = AbsoluteClippingRect.isPointInside({mouse.X, mouse.Y});
  if (mouse.Event == irr::EMIE_LMOUSE_PRESSED_DOWN) {
    // A press elsewhere gives up the focus and is reported as unhandled, so that another element
    // can take it.
    if (!inside && Environment->hasFocus(this)) {
      Environment->removeFocus(this);
      return false;
    }
    if (!push_button) pressed = true;
    Environment->setFocus(this);
    return true;
  }
  if (mouse.Event != irr::EMIE_LMOUSE_LEFT_UP) return false;
  // A plain button must also have been pressed before, so a drag that merely ends on it is no
  // click.
  const bool clicked = inside && (pressed || push_button);
  // A plain button always ends up. A push button flips on a click, from down to up or back, and
  // keeps its state if the release was outside.
  pressed = push_button && pressed != clicked;
  if (clicked) ReportClick();
  return true;
}

// The parent's handler may remove this button, so the callers set `pressed` beforehand and touch
// no member afterwards.
void CGUIPictureButton::ReportClick() {
  if (!Parent) return;
  irr::SEvent event{};
  event.EventType = irr::EET_GUI_EVENT;
  event.GUIEvent = {.Caller = this, .Element = nullptr, .EventType = irr::gui::EGET_BUTTON_CLICKED};
  Parent->OnEvent(event);
}

void CGUIPictureButton::draw() {
  if (!IsVisible) return;
  if (draw_border) DrawPane();
  if (image && draw_image) DrawPicture();
  IGUIElement::draw();
}

void CGUIPictureButton::DrawPane() {
  irr::gui::IGUISkin* skin = Environment->getSkin();
  if (!skin) return;
  if (pressed) {
    skin->draw3DButtonPanePressed(this, AbsoluteRect, &AbsoluteClippingRect);
  } else {
    skin->draw3DButtonPaneStandard(this, AbsoluteRect, &AbsoluteClippingRect);
  }
}

void CGUIPictureButton::DrawPicture() {
  // The offset applies to both axes: while pressed, the picture sits one pixel further right and
  // down.
  const position2di centre = AbsoluteRect.getCenter() + position2di(pressed ? 1 : 0);
  // Half the zoomed size leads from the centre to the unturned top-left corner: 176 pixels at a
  // zoom of 0.5 give 44.
  const position2di half_size(static_cast<int>(image_rect.getWidth() * image_zoom.X * 0.5f),
                              static_cast<int>(image_rect.getHeight() * image_zoom.Y * 0.5f));
  RenderTextureRotated(Environment->getVideoDriver(), image.get(), image_rect, centre - half_size, centre, image_zoom,
                       turn_angle, /*use_alpha=*/true, irr::video::SColor(0xFFFFFFFF));
}

}  // namespace vantor
