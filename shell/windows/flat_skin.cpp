/*
 * Replaces the engine's bevelled look with flat, slightly see-through panes that have a thin edge.
 * FlatSkin wraps the skin that was active before it: everything that is stored goes to that skin,
 * while pane drawing ends in Fill and Outline here. InstallFlatSkin wraps the current skin, sets
 * font, colours and sizes through the wrapper, and only then makes it the active one.
 */
#include "shell/windows/flat_skin.h"

#include <cstdint>
#include <utility>

#include "client/draw/screen_scale.h"
#include "common/engine_ref.h"

namespace vantor {
namespace {

using namespace irr::gui;
using irr::s32;
using irr::u32;
using irr::video::SColor;

// Written as red, green and blue without alpha, so used as they are they would be fully
// transparent; Translucent adds the alpha.
constexpr uint32_t kInk = 0x101722;
constexpr uint32_t kFadedInk = 0x7d8694;
constexpr uint32_t kPane = 0xeef1f5;
constexpr uint32_t kField = 0xffffff;
constexpr uint32_t kEdge = 0x8793a5;
constexpr uint32_t kButton = 0xd3dce8;
constexpr uint32_t kButtonHovered = 0xbcd3ee;
constexpr uint32_t kButtonPressed = 0xf0cd84;
constexpr uint32_t kTitleBar = 0x22344f;
constexpr uint32_t kSelection = 0x2f5f9e;

// Roles missing here keep the engine's own colour, but InstallFlatSkin gives them the same alpha
// as the rest.
constexpr std::pair<EGUI_DEFAULT_COLOR, uint32_t> kPalette[] = {
    {EGDC_3D_FACE, kPane},
    {EGDC_3D_HIGH_LIGHT, kField},
    {EGDC_3D_SHADOW, kEdge},
    {EGDC_ACTIVE_BORDER, kTitleBar},
    {EGDC_INACTIVE_BORDER, kTitleBar},
    {EGDC_ACTIVE_CAPTION, kField},
    {EGDC_INACTIVE_CAPTION, kField},
    {EGDC_BUTTON_TEXT, kInk},
    {EGDC_GRAY_TEXT, kFadedInk},
    {EGDC_HIGH_LIGHT, kSelection},
    {EGDC_HIGH_LIGHT_TEXT, kField},
    {EGDC_TOOLTIP, kInk},
    {EGDC_TOOLTIP_BACKGROUND, kField},
    {EGDC_SCROLLBAR, kField},
    {EGDC_WINDOW, kField},
    {EGDC_WINDOW_SYMBOL, kInk},
    {EGDC_GRAY_WINDOW_SYMBOL, kFadedInk},
    {EGDC_ICON, kInk},
    {EGDC_EDITABLE, kField},
    {EGDC_FOCUSED_EDITABLE, kField},
    {EGDC_GRAY_EDITABLE, kPane},
};

constexpr int kTitleBarHeight = 21;

// The screen shows faintly through every window.
SColor Translucent(uint32_t colour) { return 0xe0000000 | (colour & 0xffffff); }

// Draws the panes itself, and leaves colours, sizes, fonts and icons in the keeping of the engine's own skin.
class FlatSkin final : public IGUISkin {
 public:
  // Must run while the old skin is still active. The reference taken here keeps that skin alive
  // once the environment lets go of it.
  explicit FlatSkin(IGUIEnvironment* gui) : environment(gui), stock(Grab(gui->getSkin())) {}

  // Reads and writes both go to the stock skin, so there is one set of values, and icons drawn by
  // it use the same colours as the panes here.
  SColor getColor(EGUI_DEFAULT_COLOR which) const override { return stock->getColor(which); }
  void setColor(EGUI_DEFAULT_COLOR which, SColor colour) override { stock->setColor(which, colour); }
  s32 getSize(EGUI_DEFAULT_SIZE which) const override { return stock->getSize(which); }
  void setSize(EGUI_DEFAULT_SIZE which, s32 size) override { stock->setSize(which, size); }
  const wchar_t* getDefaultText(EGUI_DEFAULT_TEXT which) const override { return stock->getDefaultText(which); }
  void setDefaultText(EGUI_DEFAULT_TEXT which, const wchar_t* text) override { stock->setDefaultText(which, text); }
  IGUIFont* getFont(EGUI_DEFAULT_FONT which) const override { return stock->getFont(which); }
  void setFont(IGUIFont* font, EGUI_DEFAULT_FONT which) override { stock->setFont(font, which); }
  IGUISpriteBank* getSpriteBank() const override { return stock->getSpriteBank(); }
  void setSpriteBank(IGUISpriteBank* bank) override { stock->setSpriteBank(bank); }
  u32 getIcon(EGUI_DEFAULT_ICON icon) const override { return stock->getIcon(icon); }
  void setIcon(EGUI_DEFAULT_ICON icon, u32 index) override { stock->setIcon(icon, index); }
  void drawIcon(IGUIElement* element, EGUI_DEFAULT_ICON icon, const Point position, u32 start, u32 now, bool loop,
                const Rect* clip) override {
    stock->drawIcon(element, icon, position, start, now, loop, clip);
  }

  void draw2DRectangle(IGUIElement*, const SColor& colour, const Rect& rect, const Rect* clip) override {
    Fill(rect, colour, clip);
  }

  void draw3DButtonPaneStandard(IGUIElement* element, const Rect& rect, const Rect* clip) override {
    // Disabled is tested first, so a disabled button does not light up under the mouse.
    const uint32_t face = !element->isEnabled()                  ? kPane
                          : environment->getHovered() == element ? kButtonHovered
                                                                 : kButton;
    Box(rect, Translucent(face), clip);
  }

  void draw3DButtonPanePressed(IGUIElement*, const Rect& rect, const Rect* clip) override {
    Box(rect, Translucent(kButtonPressed), clip);
  }

  // The fill uses the caller's colour with its own alpha. Without a fill only the edge is drawn,
  // and whatever lies beneath stays visible.
  void draw3DSunkenPane(IGUIElement*, SColor colour, bool, bool filled, const Rect& rect, const Rect* clip) override {
    if (filled) Fill(rect, colour, clip);
    Outline(rect, clip);
  }

  Rect draw3DWindowBackground(IGUIElement*, bool has_title_bar, SColor title_colour, const Rect& rect, const Rect* clip,
                              Rect* client_area) override {
    Rect title_bar = rect;
    // Without a title bar the height is 0, so the same code below fills nothing and the contents
    // start at the top. With one, a window whose top is at 100 has its bar from 100 to 121 and its
    // contents from 121 on.
    title_bar.LowerRightCorner.Y = rect.UpperLeftCorner.Y + (has_title_bar ? kTitleBarHeight : 0);
    if (client_area) {  // the window only asks where its contents go
      *client_area = Rect(title_bar.UpperLeftCorner + Point(0, title_bar.getHeight()), rect.LowerRightCorner);
      return title_bar;
    }
    // The title bar goes on after the box and so covers the edge along the top and its upper
    // sides.
    Box(rect, Translucent(kPane), clip);
    Fill(title_bar, title_colour, clip);
    return title_bar;
  }

  void draw3DMenuPane(IGUIElement*, const Rect& rect, const Rect* clip) override {
    Box(rect, Translucent(kPane), clip);
  }
  void draw3DToolBar(IGUIElement*, const Rect& rect, const Rect* clip) override { Box(rect, Translucent(kPane), clip); }

  void draw3DTabButton(IGUIElement*, bool active, const Rect& rect, const Rect* clip, EGUI_ALIGNMENT) override {
    Box(rect, Translucent(active ? kField : kButton), clip);
  }

  void draw3DTabBody(IGUIElement*, bool, bool, const Rect& rect, const Rect* clip, s32 tab_height,
                     EGUI_ALIGNMENT) override {
    // The body starts one pixel below the tabs: with tabs 20 high and a top at 100, at 121.
    Box(Rect(rect.UpperLeftCorner + Point(0, tab_height + 1), rect.LowerRightCorner), Translucent(kPane), clip);
  }

 private:
  void Fill(const Rect& rect, SColor colour, const Rect* clip) const {
    environment->getVideoDriver()->draw2DRectangle(colour, rect, clip);
  }

  // Four thin rectangles, because the driver cannot clip a line.
  void Outline(const Rect& rect, const Rect* clip) const {
    const auto [left, top] = rect.UpperLeftCorner;
    const auto [right, bottom] = rect.LowerRightCorner;
    // Right and bottom lie just outside a rectangle, hence the - 1: a box from 10 to 20 has its
    // right edge on column 19. The edge thus stays inside the box and within its clip.
    for (const Rect& edge : {Rect(left, top, right, top + 1), Rect(left, bottom - 1, right, bottom),
                             Rect(left, top, left + 1, bottom), Rect(right - 1, top, right, bottom)}) {
      Fill(edge, Translucent(kEdge), clip);
    }
  }

  // Fill first, or the pane would tint its own edge.
  void Box(const Rect& rect, SColor colour, const Rect* clip) const {
    Fill(rect, colour, clip);
    Outline(rect, clip);
  }

  // Not counted as a reference: the environment holds the skin, and holding it in return would
  // keep both alive for good.
  IGUIEnvironment* environment;
  EngineRef<IGUISkin> stock;
};

}  // namespace

void InstallFlatSkin(IGUIEnvironment* environment, IGUIFont* font) {
  const EngineRef<IGUISkin> skin(new FlatSkin(environment));
  // Passed through to the stock skin, like every setting below.
  skin->setFont(font);
  for (const auto& [role, colour] : kPalette) skin->setColor(role, colour);
  // Has to follow the palette, whose entries come without alpha. Running over all roles also
  // catches those the palette leaves out; kPane, for one, becomes 0xe0eef1f5.
  for (int index = 0; index < EGDC_COUNT; ++index) {
    const auto role = static_cast<EGUI_DEFAULT_COLOR>(index);
    skin->setColor(role, Translucent(skin->getColor(role).color));
  }
  skin->setSize(EGDS_TITLEBARTEXT_DISTANCE_X, 8);
  skin->setSize(EGDS_TITLEBARTEXT_DISTANCE_Y, 0);
  // The environment takes a reference of its own, so the local one can end with this function.
  environment->setSkin(skin.get());
}

}  // namespace vantor
