// The enlarged picture of a card.
#include <algorithm>

#include "shell/client_app.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/picture_cache.h"

namespace vantor {
namespace {

constexpr float kSmallestZoom = 0.2f;
constexpr float kLargestZoom = 4.0f;
constexpr float kArtworkCentre = 0.444f;  // of a card's height

// Puts the picture into the window so that the point `fraction` of the way across it lies at `anchor`.
void PlacePicture(ClientApp& app, irr::video::ITexture* picture, Point anchor, irr::core::vector2df fraction) {
  // A fade that is still running would bring the old size back.
  std::erase_if(app.window_fades, [&](const WindowFade& fade) { return fade.element == app.decks.preview_window; });
  const irr::core::dimension2di size(picture->getOriginalSize());
  const Point offset(static_cast<int>(fraction.X * size.Width), static_cast<int>(fraction.Y * size.Height));
  app.decks.preview_image->setImage(picture);
  app.decks.preview_image->setRelativePosition(Rect(Point(), size));
  app.decks.preview_window->setRelativePosition(Rect(anchor - offset, size));
}

}  // namespace

void DeckEditor::ShowPreview(uint32_t code, float zoom) {
  irr::video::ITexture* picture = picture_cache.ZoomedPicture(code, zoom);
  if (!picture) return;
  preview_code = code;
  preview_zoom = zoom;
  PlacePicture(app, picture, Point(app.screen_width / 2, app.screen_height / 2), {0.5f, 0.5f});
  ShowPreviewButtons(true);
  app.ShowWithFade(app.decks.preview_window);
  app.gui_environment->getRootGUIElement()->bringToFront(app.decks.preview_window);
}

void DeckEditor::RescalePreview(float zoom_change, std::optional<Point> anchor) {
  const Rect old = app.decks.preview_window->getRelativePosition();
  if (old.getArea() <= 0) return;                            // it has only begun to open
  if (!app.decks.preview_close_button->isVisible()) return;  // it is closing, and would stay open without its buttons
  preview_zoom = std::clamp(preview_zoom + zoom_change, kSmallestZoom, kLargestZoom);
  irr::video::ITexture* picture = picture_cache.ZoomedPicture(preview_code, preview_zoom);
  if (!picture) return;
  const Point offset = anchor ? *anchor - old.UpperLeftCorner
                              : Point(old.getWidth() / 2, static_cast<int>(old.getHeight() * kArtworkCentre));
  PlacePicture(app, picture, old.UpperLeftCorner + offset,
               {static_cast<float>(offset.X) / old.getWidth(), static_cast<float>(offset.Y) / old.getHeight()});
}

void DeckEditor::ClosePreview() {
  app.HideWithFade(app.decks.preview_window);
  ShowPreviewButtons(false);
}

void DeckEditor::ShowPreviewButtons(bool shown) {
  const DeckWindows& decks = app.decks;
  SetVisible({decks.preview_reset_button, decks.preview_zoom_in_button, decks.preview_zoom_out_button,
              decks.preview_close_button},
             shown);
}

}  // namespace vantor
