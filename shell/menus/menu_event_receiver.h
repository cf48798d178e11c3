// The receiver of events while the menus or a room's lobby are on screen.
#pragma once

#include <irrlicht.h>

namespace vantor {

class MenuEventReceiver : public irr::IEventReceiver {
 public:
  bool OnEvent(const irr::SEvent& event) override;
};

}  // namespace vantor
