// Works the running client's mouse and keyboard. Every event enters through the device and is aimed at a point of the
// screen, so a control that is hidden, disabled or covered cannot be used. The caller holds `gui_mutex`.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <string_view>

#include "shell/client_app.h"

namespace vantor {

class UserHand {
 public:
  explicit UserHand(ClientApp& app) : app_(app) {}

  // Lets the windows finish opening and closing. Every click ends with this.
  void Settle();

  // Throws when the element is out of reach.
  void Click(irr::gui::IGUIElement* element);
  // A slot, a pile, a hand card or the activation marker.
  void ClickPlace(int side, uint32_t location, int sequence);
  void RightClick();
  void Type(std::wstring_view text);
  // Turns the wheel over the bar until it stands at `position`, or at its end.
  void Scroll(irr::gui::IGUIScrollBar* bar, int position);

 private:
  void Post(irr::EMOUSE_INPUT_EVENT event, Point point, float wheel = 0);
  void ClickAt(Point point);
  Point OnScreen(const irr::core::vector3df& point) const;
  Point FindHandCard(int side, int sequence);

  ClientApp& app_;
};

}  // namespace vantor
