// Opening and closing windows, and letting a message thread wait while frames are drawn.
#include "client/draw/window_fade.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "client/field/field_view.h"
#include "client/net/pending_reply.h"
#include "engine_ext/gui/picture_button.h"
#include "shell/audio_player.h"
#include "shell/client_app.h"
#include "shell/picture_cache.h"

namespace vantor {
namespace {

using irr::gui::IGUIElement;

constexpr int kLineHeight = 4;
constexpr int kLongestQuickWait = 12;

// In the middle of a fade, a window's own rectangle is not its true size.
Rect FullRectOf(const ClientApp& app, const IGUIElement* element) {
  Rect full = element->getRelativePosition();
  for (const WindowFade& fade : app.window_fades) {
    if (fade.element == element) full = fade.full_rect;
  }
  return full;
}

WindowFade FadeOf(IGUIElement* element, const Rect& full) {
  WindowFade fade;
  fade.element = element;
  fade.full_rect = fade.current_rect = full;
  fade.step_x = full.getWidth() / kWindowFadeFrames;
  fade.step_y = (full.getHeight() - kLineHeight) / kWindowFadeFrames;
  return fade;
}

// A window fades one way at a time: a new fade takes the place of the one under way, whose reply goes at once. Messages
// played without waiting may open and close a window any number of times between two frames.
WindowFade& StartFade(ClientApp& app, const WindowFade& fade) {
  const auto under_way = std::ranges::find(app.window_fades, fade.element, &WindowFade::element);
  if (under_way == app.window_fades.end()) return app.window_fades.emplace_back(fade);
  if (std::exchange(under_way->send_reply_when_closed, false)) SendPendingReply();
  return *under_way = fade;
}

// Card pictures are not clipped, and would spill out of a window that is changing size.
void ShowPictures(const ClientApp& app, const IGUIElement* window, bool shown) {
  for (CGUIPictureButton* button : app.prompts.PictureButtonsOf(window)) button->ToggleImageDrawing(shown);
}

void ClearCardTips(ClientApp& app, const CardViewList& cards) {
  app.prompts.pick_tip_text->setVisible(false);
  for (const CardView* card : cards) app.field_view->MarkRelations(*card, false);
}

void FinishFade(ClientApp& app, WindowFade& fade) {
  fade.element->setVisible(fade.opening);
  fade.element->setRelativePosition(fade.full_rect);
  ShowPictures(app, fade.element, true);
  if (fade.opening) app.gui_environment->setFocus(fade.element);
  if (std::exchange(fade.send_reply_when_closed, false)) SendPendingReply();
}

// A window opens in width and then in height, and closes the other way round.
void AdvanceFade(ClientApp& app, WindowFade& fade) {
  const bool first_half = fade.frames_left > kWindowFadeFrames / 2;
  const Point step = first_half == fade.opening ? Point(fade.step_x, 0) : Point(0, fade.step_y);
  const Point growth = fade.opening ? step : -step;
  fade.current_rect.UpperLeftCorner -= growth;
  fade.current_rect.LowerRightCorner += growth;
  if (--fade.frames_left == 0) return FinishFade(app, fade);
  fade.element->setVisible(true);
  fade.element->setRelativePosition(fade.current_rect);
}

}  // namespace

WindowFade& ClientApp::ShowWithFade(IGUIElement* element, int auto_close_frames) {
  const bool sized_by_prompt = element == prompts.choice_window || element == prompts.announce_number_window;
  WindowFade fade = FadeOf(element, sized_by_prompt ? element->getRelativePosition() : FullRectOf(*this, element));
  const Point centre = fade.full_rect.getCenter();
  fade.opening = true;
  fade.auto_close_frames = auto_close_frames;
  fade.current_rect = Rect(centre - Point(0, kLineHeight / 2), centre + Point(0, kLineHeight / 2));

  ShowPictures(*this, element, false);
  element->setRelativePosition(Rect(centre, centre));
  element->setVisible(true);
  return StartFade(*this, fade);
}

WindowFade& ClientApp::PopupWithFade(IGUIElement* element, int auto_close_frames) {
  audio_player.OnWindowPopup();
  element->getParent()->bringToFront(element);
  if (!deck_editing) field_view->modal_window = element;
  gui_environment->setFocus(element);
  return ShowWithFade(element, auto_close_frames);
}

void ClientApp::HideWithFade(IGUIElement* element, bool send_reply_when_closed) {
  if (!element->isVisible() && !send_reply_when_closed) return;
  ShowPictures(*this, element, false);
  if (element == prompts.card_pick_window) {
    field_view->continuous_pick = false;
    ClearCardTips(*this, field_view->pickable_cards);
  } else if (element == prompts.card_view_window) {
    ClearCardTips(*this, field_view->viewer_cards);
  }
  WindowFade fade = FadeOf(element, FullRectOf(*this, element));
  fade.send_reply_when_closed = send_reply_when_closed;
  StartFade(*this, fade);
}

void ClientApp::StepWindowFades() {
  for (const auto& [button, code] : queued_button_pictures) button->setImage(picture_cache.CardPicture(code));
  queued_button_pictures.clear();

  // An automatic close turns the window's own fade around, which takes its first step in the same frame. A fade leaves
  // in the frame that ends it, since the field takes no click while one is listed: a window drawn whole takes the
  // player's next click.
  for (auto fade = window_fades.begin(); fade != window_fades.end();) {
    if (fade->frames_left == 0 && fade->auto_close_frames > 0 && --fade->auto_close_frames == 0) {
      HideWithFade(fade->element);
    }
    if (fade->frames_left > 0) AdvanceFade(*this, *fade);
    const bool ended = fade->frames_left == 0 && fade->auto_close_frames == 0;
    fade = ended ? window_fades.erase(fade) : std::next(fade);
  }
  gui_environment->drawAll();
}

void ClientApp::WaitFrames(int frames) {
  {
    const auto lock = LockGui();
    if (config.quick_animation) frames = std::min(frames, kLongestQuickWait);
  }
  if (frame_waiter) return frame_waiter(frames);
  if (frames <= 0) return;  // no frame would ever end this wait
  frame_tick.Clear();
  frames_to_wait = frames;
  frame_tick.Wait();
}

}  // namespace vantor
