// Everything of the duel screen that is neither a card nor a zone.
#include "client/draw/painting.h"
#include "client/field/field_view.h"
#include "client/field/input/handlers.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

constexpr int kFinishBorderWidth = 2;

}  // namespace

void ClientApp::DrawDuelOverlays() {
  // The marks are drawn in the field's space and come first, so that the flat border, scores and
  // texts are painted over them.
  DrawFieldMarks(*this);
  if (controls.cancel_or_finish_button->isVisible() && field_view->ready_to_confirm) {
    DrawRunningBorder(controls.cancel_or_finish_button, kFinishBorderWidth, kInkYellow);
  }
  DrawScoreBoard(*this);
  DrawFieldTexts(*this);
  RefreshCardTip(*field_view);
}

// Two lines chase each other around the element, a pixel clear of it.
void ClientApp::DrawRunningBorder(irr::gui::IGUIElement* element, int width, irr::video::SColor colour) {
  const Rect box = element->getAbsolutePosition();
  const auto [x1, y1] = box.UpperLeftCorner;
  const auto [x2, y2] = box.LowerRightCorner;
  // With a width of 2 the bars lie from 3 to 1 pixels outside the box.
  const int reach = 1 + width;
  const RunningLine line(anim_tick);
  const float across = line.fraction * box.getWidth();
  const float down = line.fraction * box.getHeight();
  const auto fill = [&](float left, float top, float right, float bottom) {
    video_driver->draw2DRectangle(colour, Rect(left, top, right, bottom));
  };
  // As the fraction rises from 0 to 1, the top bar grows rightwards and the bottom one leftwards,
  // while the left bar shrinks upwards and the right one downwards. At half of a box 100 wide,
  // with a width of 2, the top bar runs from x1 - 3 to x1 + 53.
  if (line.growing) {
    fill(x1 - reach, y1 - reach, x1 + across + reach, y1 - 1);
    fill(x2 - across - reach, y2 + 1, x2 + reach, y2 + reach);
    fill(x1 - reach, y1 - reach, x1 - 1, y2 - down + reach);
    fill(x2 + 1, y1 + down - reach, x2 + reach, y2 + reach);
  } else {
    // Now the horizontal bars shrink towards the corners they reached and the vertical ones grow
    // out of those corners, which keeps the motion clockwise.
    fill(x1 + across - reach, y1 - reach, x2 + reach, y1 - 1);
    fill(x1 - reach, y2 + 1, x2 - across + reach, y2 + reach);
    fill(x1 - reach, y2 - down - reach, x1 - 1, y2 + reach);
    fill(x2 + 1, y1 - reach, x2 + reach, y1 + down + reach);
  }
}

}  // namespace vantor
