/*
 * Turns each wanted action into raw Irrlicht events posted through the device, so the client's own
 * hit testing decides what they reach. Elements, field places and hand cards are first reduced to
 * a screen point, the 3D ones through the camera's matrices, and Post then sends the events there.
 * Both kinds of click end in Settle, while Type and Scroll return without stepping the window
 * fades.
 */
#include "tests/client/duel/user_hand.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "client/field/field_geometry.h"
#include "client/field/field_view.h"

namespace vantor {

using namespace irr;

void UserHand::Settle() {
  while (!app_.window_fades.empty()) app_.StepWindowFades();
}

void UserHand::Click(gui::IGUIElement* element) {
  const Point centre = element->getAbsolutePosition().getCenter();
  Post(EMIE_MOUSE_MOVED, centre);  // which takes away a tip that may lie there
  // Asked after the move event, from the root down, so a covering element is returned in place of
  // the wanted one and the click throws before a button is pressed.
  const gui::IGUIElement* hit = app_.gui_environment->getRootGUIElement()->getElementFromPoint(centre);
  if (hit != element || !element->isEnabled()) {
    throw std::runtime_error("element " + std::to_string(element->getID()) + " is out of reach");
  }
  ClickAt(centre);
}

void UserHand::ClickPlace(int side, uint32_t location, int sequence) {
  // A hand card has to be searched for by hovering, while the other places have a quad. For the
  // marker, side and sequence are ignored.
  if (location == ZONE_HAND) return ClickAt(FindHandCard(side, sequence));
  const Quad* quad = location == kMarkerLocation
                         ? &field_geometry.marker_area
                         : field_geometry.ZoneQuad(side, location, sequence, app_.field_view->Layout());
  if (!quad) throw std::runtime_error("the place is not on the screen");
  ClickAt(OnScreen(QuadCentre(*quad)));
}

void UserHand::RightClick() {
  const Point point = OnScreen(QuadCentre(field_geometry.marker_area));
  for (const auto event : {EMIE_MOUSE_MOVED, EMIE_RMOUSE_PRESSED_DOWN, EMIE_RMOUSE_LEFT_UP}) Post(event, point);
  Settle();
}

void UserHand::Type(std::wstring_view text) {
  for (const wchar_t letter : text) {
    SEvent key = {.EventType = EET_KEY_INPUT_EVENT};
    // The text travels in Char alone; the key code is the same for each letter. Irrlicht hands
    // keys to the focused element, so the target needs the focus beforehand.
    key.KeyInput = {.Char = letter, .Key = KEY_SPACE, .PressedDown = true};
    app_.engine_device->postEventFromUser(key);
  }
}

void UserHand::Scroll(gui::IGUIScrollBar* bar, int position) {
  if (!bar->isVisible()) return;
  const int wanted = std::min(position, bar->getMax());
  const Point centre = bar->getAbsolutePosition().getCenter();
  app_.gui_environment->setFocus(bar);
  // A positive wheel raises a horizontal bar but lowers a vertical one, so the sign follows the
  // longer side.
  const float forward = bar->getAbsolutePosition().getWidth() > bar->getAbsolutePosition().getHeight() ? 1 : -1;
  // Ends on the last step not above the wanted position: with steps of 10 and 25 wanted, a bar at
  // 0 stops at 20, since 20 + 10 exceeds 25.
  while (bar->getPos() > wanted || bar->getPos() + bar->getSmallStep() <= wanted) {
    const int before = bar->getPos();
    Post(EMIE_MOUSE_WHEEL, centre, before < wanted ? forward : -forward);
    // Without this a bar that ignores the wheel would keep the loop running forever.
    if (bar->getPos() == before) throw std::runtime_error("the scroll bar does not move");
  }
}

void UserHand::Post(EMOUSE_INPUT_EVENT event, Point point, float wheel) {
  SEvent input = {.EventType = EET_MOUSE_INPUT_EVENT};
  input.MouseInput = {.X = point.X, .Y = point.Y, .Wheel = wheel, .Event = event};
  app_.engine_device->postEventFromUser(input);
}

void UserHand::ClickAt(Point point) {
  for (const auto event : {EMIE_MOUSE_MOVED, EMIE_LMOUSE_PRESSED_DOWN, EMIE_LMOUSE_LEFT_UP}) Post(event, point);
  Settle();
}

// By the camera that draws the field, which the hit test has to agree with.
Point UserHand::OnScreen(const core::vector3df& point) const {
  // Dividing by the fourth component gives -1 to 1 across the screen. Y is flipped because pixels
  // count downwards: 0 on a 1000 pixel axis becomes 500, and a height of 1 becomes row 0.
  float clip[4];
  (app_.camera->getProjectionMatrix() * app_.camera->getViewMatrixAffector()).transformVect(clip, point);
  return {static_cast<int>((1 + clip[0] / clip[3]) * app_.screen_width / 2),
          static_cast<int>((1 - clip[1] / clip[3]) * app_.screen_height / 2)};
}

// The cards of a large hand overlap, so the pointer slides along from the card's centre until it is the one that rises.
Point UserHand::FindHandCard(int side, int sequence) {
  constexpr int kHalfCardWidth = 35, kStride = 5;
  FieldView& field = *app_.field_view;
  CardView& card = *field.hand_row[side].at(sequence);
  field.PlaceCard(card);
  const Point centre = OnScreen(card.place_xyz);
  // Tries 0, 5, 10 and so on up to 35 pixels, left before right, and returns the first point at
  // which the client itself reports this card as hovered.
  for (int offset = 0; offset <= kHalfCardWidth; offset += kStride) {
    for (const Point& point : {centre - Point(offset, 0), centre + Point(offset, 0)}) {
      Post(EMIE_MOUSE_MOVED, point);
      if (field.hovered_card == &card) return point;
    }
  }
  throw std::runtime_error("a hand card cannot be pointed at where it is drawn");
}

}  // namespace vantor
