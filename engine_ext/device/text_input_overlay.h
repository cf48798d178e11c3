// Turns the input method on while an edit box has the focus, and shows beside the box what is being composed.
#pragma once

#include <irrlicht.h>

#include <string>

#include "common/engine_ref.h"

namespace vantor {

// Under the left half of the box, or over its right half when there is no room below.
irr::core::recti OverlayFrame(const irr::core::recti& box, int window_height);

class TextInputOverlay {
 public:
  explicit TextInputOverlay(irr::gui::IGUIEnvironment& environment) : environment_(environment) {}

  void FollowFocus();
  void SetComposition(std::wstring text) { composition_ = std::move(text); }

  // Whether an edit box had the focus at the last FollowFocus.
  bool active() const { return box_ != nullptr; }
  bool composing() const { return !composition_.empty(); }

 private:
  void ShowComposition(const irr::core::recti& frame);
  void HideComposition();

  irr::gui::IGUIEnvironment& environment_;
  EngineRef<irr::gui::IGUIEditBox> box_;
  EngineRef<irr::gui::IGUIStaticText> label_;  // exists only while something is composed
  irr::core::recti frame_;
  std::wstring composition_;
};

}  // namespace vantor
