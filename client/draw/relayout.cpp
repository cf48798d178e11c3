// Fits fonts, pictures and windows to a new window size.
#include "engine_ext/gui/true_type_font.h"
#include "shell/client_app.h"
#include "shell/fonts.h"
#include "shell/picture_cache.h"

namespace vantor {
namespace {

void PlaceWindows(ClientApp& app) {
  app.window_layout.Apply(app);
  app.search.Layout();
  app.controls.Layout(app, app.config);
  app.options.Layout(app);
  app.info.Layout(app);
  app.PlaceChatBar();
}

// A window in the middle of a fade is laid out at its full size, and the fade goes on from the new place.
void PlaceWindowsAndFades(ClientApp& app) {
  for (const WindowFade& fade : app.window_fades) {
    if (fade.frames_left > 0) fade.element->setRelativePosition(fade.full_rect);
  }
  PlaceWindows(app);
  for (WindowFade& fade : app.window_fades) {
    const Rect placed = fade.element->getRelativePosition();
    fade.current_rect += placed.UpperLeftCorner - fade.full_rect.UpperLeftCorner;
    fade.full_rect = placed;
  }
}

// A caption that the skin's font would cut at the button's edges takes the text font, which shrinks with the window.
void FitButtonCaptions(const ClientApp& app, irr::gui::IGUIElement* element) {
  constexpr int kCaptionMargin = 6;
  for (irr::gui::IGUIElement* child : element->getChildren()) FitButtonCaptions(app, child);
  if (element->getType() != irr::gui::EGUIET_BUTTON) return;
  auto* button = static_cast<irr::gui::IGUIButton*>(element);
  const auto width_in = [button](irr::gui::IGUIFont* font) {
    return static_cast<int>(font->getDimension(button->getText()).Width);
  };
  const int room = button->getRelativePosition().getWidth() - kCaptionMargin;
  const bool shrinks =
      width_in(app.skin_font.get()) > room && width_in(app.text_font.get()) < width_in(app.skin_font.get());
  button->setOverrideFont(shrinks ? app.text_font.get() : nullptr);
}

}  // namespace

void ClientApp::Relayout() {
  if (!config.window_maximized) {
    config.window_width = static_cast<int32_t>(screen_width);
    config.window_height = static_cast<int32_t>(screen_height);
  }
  ResizeFonts(*this);
  picture_cache.ClearAll();
  picture_cache.ReloadSizedTextures(width_ratio, height_ratio);
  PlaceWindowsAndFades(*this);
  FitButtonCaptions(*this, gui_environment->getRootGUIElement());
  if (shown_card_code != 0) {
    FillCardPanel(shown_card_code, /*force=*/true);
  } else {
    BlankCardPanel();
  }
}

}  // namespace vantor
