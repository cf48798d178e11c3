/*
 * Keeps SDL's text input and a floating label in step with the focused edit box. FollowFocus does
 * the work by comparing the present box and frame with those it stored last time, so a new
 * composition shows at the next call and not when it is set.
 */
#include "engine_ext/device/text_input_overlay.h"

#include <SDL.h>

#include "engine_ext/device/edit_box_clipboard.h"

namespace vantor {
namespace {

constexpr irr::u32 kPaperColour = 0xFFFFFFFF;
constexpr irr::u32 kInkColour = 0xFF000000;

}  // namespace

// For a box from (100, 50) to (300, 80) the size is 100 by 30. A window 600 high leaves 520 below,
// so the frame starts at (100, 81); one 100 high leaves 20, so it starts at (200, 50).
irr::core::recti OverlayFrame(const irr::core::recti& box, int window_height) {
  const irr::core::dimension2di size(box.getWidth() / 2, box.getHeight());
  const auto [left, top] = box.UpperLeftCorner;
  const int bottom = box.LowerRightCorner.Y;
  if (window_height - bottom > size.Height) return {irr::core::vector2di(left, bottom + 1), size};
  return {irr::core::vector2di(left + size.Width, top), size};
}

void TextInputOverlay::FollowFocus() {
  irr::gui::IGUIEditBox* box = FocusedEditBox(environment_);
  if (box != box_.get()) {
    // What was half composed for one box does not belong in the next.
    composition_.clear();
    // Emptied so that the next box's frame counts as changed and SDL is told of it.
    frame_ = {};
    box_ = Grab(box);
  }
  if (!box) {
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
    return HideComposition();
  }
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();
  const int window_height = static_cast<int>(environment_.getVideoDriver()->getScreenSize().Height);
  const irr::core::recti frame = OverlayFrame(box->getAbsolutePosition(), window_height);
  if (frame != frame_) {
    frame_ = frame;
    SDL_Rect area{frame.UpperLeftCorner.X, frame.UpperLeftCorner.Y, frame.getWidth(), frame.getHeight()};
    SDL_SetTextInputRect(&area);
  }
  composition_.empty() ? HideComposition() : ShowComposition(frame);
}

void TextInputOverlay::ShowComposition(const irr::core::recti& frame) {
  if (!label_) {
    label_ = Grab(environment_.addStaticText(L"", frame, /*border=*/false, /*wordWrap=*/false));
    label_->setBackgroundColor(kPaperColour);
    label_->setOverrideColor(kInkColour);
    label_->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
  }
  // Font and place are set again on every call, as the box may have moved or changed its font
  // since the label was made.
  label_->setOverrideFont(box_->getActiveFont());
  label_->setRelativePosition(frame);
  label_->setText(composition_.c_str());
  environment_.getRootGUIElement()->bringToFront(label_.get());
}

void TextInputOverlay::HideComposition() {
  // The GUI tree holds the label too, so dropping our reference alone would leave it on the
  // screen.
  if (label_) label_->remove();
  label_.reset();
}

}  // namespace vantor
