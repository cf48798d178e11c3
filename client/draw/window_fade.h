// A window that is opening from a thin line, or closing into one.
#pragma once

#include <irrlicht.h>

namespace vantor {

inline constexpr int kWindowFadeFrames = 10;

struct WindowFade {
  bool send_reply_when_closed = false;
  bool opening = false;
  int frames_left = kWindowFadeFrames;
  int auto_close_frames = 0;  // how long the window stays once it is open; 0 is for good
  irr::gui::IGUIElement* element = nullptr;
  irr::core::recti full_rect;
  irr::core::recti current_rect;
  int step_x = 0;
  int step_y = 0;
};

}  // namespace vantor
