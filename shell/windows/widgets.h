// What every group of windows is made of. The groups only borrow their elements: the GUI environment owns them.
#pragma once

#include <irrlicht.h>

#include <initializer_list>

namespace vantor {

class CGUIPictureButton;
class CGUITrueTypeFont;
class ScreenScale;
class WidgetBuilder;
struct SystemConfig;

inline constexpr int kAttributeChoices = 7;
inline constexpr int kRaceChoices = 26;

inline void SetVisible(std::initializer_list<irr::gui::IGUIElement*> elements, bool visible) {
  for (irr::gui::IGUIElement* element : elements) element->setVisible(visible);
}

inline void SetEnabled(std::initializer_list<irr::gui::IGUIElement*> elements, bool enabled) {
  for (irr::gui::IGUIElement* element : elements) element->setEnabled(enabled);
}

}  // namespace vantor
