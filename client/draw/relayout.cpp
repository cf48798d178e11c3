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
  app.options.Layout(app, app.skin_font.get());
  app.info.Layout(app);
  // The buttons of the left panel that a prompt needs: those for the chain and the one that cancels.
  app.prompts.Layout(app, Rect(app.controls.chain_never_button->getAbsolutePosition().UpperLeftCorner,
                               app.controls.cancel_or_finish_button->getAbsolutePosition().LowerRightCorner));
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
  if (shown_card_code != 0) {
    FillCardPanel(shown_card_code, /*force=*/true);
  } else {
    BlankCardPanel();
  }
}

}  // namespace vantor
