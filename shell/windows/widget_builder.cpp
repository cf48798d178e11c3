/*
 * Wraps Irrlicht's widget factory so that windows can be written down as rectangles, ids and
 * captions. A WidgetBuilder carries the parent and the placement for what it makes; In and Placed
 * return altered copies, so one builder can serve several places. Styled widgets start from
 * plainer ones, as Tip does from Plate and Plate from Label. The free functions at the end look up
 * numbered texts, compute grid cells and fill combo boxes.
 */
#include "shell/windows/widget_builder.h"

#include <algorithm>

#include "content/card_database.h"
#include "content/deck_store.h"
#include "content/system_config.h"
#include "engine_ext/gui/picture_button.h"

namespace vantor {

using namespace irr::gui;

// The text is looked up as the caption is made, so the system strings have to be loaded before
// windows are built.
Caption::Caption(SystemStringId id) : text(card_database.SystemString(id)) {}

// Starts at the root element. The layout is kept by address, so it has to outlive this builder and
// its copies.
WidgetBuilder::WidgetBuilder(IGUIEnvironment* gui, WindowLayout& window_layout)
    : environment(gui), layout(&window_layout), parent(gui->getRootGUIElement()) {}

// The placement falls back to kFixed instead of being inherited, so a caller who wants another one
// calls Placed on the result.
WidgetBuilder WidgetBuilder::In(IGUIElement* element) const {
  WidgetBuilder inner = Placed(Placement::kFixed);
  inner.parent = element;
  return inner;
}

WidgetBuilder WidgetBuilder::Placed(Placement how) const {
  WidgetBuilder placed = *this;
  placed.placement = how;
  return placed;
}

// With the close button hidden, the player can leave a window just by the ways the program offers.
IGUIWindow* WidgetBuilder::Window(const Rect& rect, const Caption& title, int id) const {
  IGUIWindow* window = Place(environment->addWindow(rect, /*modal=*/false, title.text.c_str(), parent, id));
  window->getCloseButton()->setVisible(false);
  window->setVisible(false);
  return window;
}

// Dragging is switched off separately, because Irrlicht lets a window be dragged by its body as
// well as by its title bar.
IGUIWindow* WidgetBuilder::BareWindow(const Rect& rect) const {
  IGUIWindow* window = Window(rect);
  window->setDrawTitlebar(false);
  window->setDraggable(false);
  return window;
}

// A static text that serves as a container: widgets placed in it are shown and hidden with it.
IGUIStaticText* WidgetBuilder::Panel(const Rect& rect) const {
  IGUIStaticText* panel = Label(rect);
  panel->setDrawBorder(true);
  panel->setDrawBackground(true);
  panel->setVisible(false);
  return panel;
}

IGUIStaticText* WidgetBuilder::Label(const Rect& rect, const Caption& caption) const {
  return Place(environment->addStaticText(caption.text.c_str(), rect, /*border=*/false, /*wordWrap=*/false, parent));
}

IGUIStaticText* WidgetBuilder::RowLabel(const Rect& rect, const Caption& caption) const {
  IGUIStaticText* label = Label(rect, caption);
  label->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_CENTER);
  return label;
}

IGUIStaticText* WidgetBuilder::Paragraph(const Rect& rect, const Caption& caption) const {
  IGUIStaticText* paragraph = Label(rect, caption);
  paragraph->setWordWrap(true);
  return paragraph;
}

IGUIStaticText* WidgetBuilder::Message(const Caption& caption) const {
  IGUIStaticText* message = Paragraph(kMessageRect, caption);
  message->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_CENTER);
  return message;
}

IGUIStaticText* WidgetBuilder::Plate(const Rect& rect, irr::video::SColor background) const {
  IGUIStaticText* plate = Label(rect);
  plate->setDrawBorder(true);
  plate->setTextAlignment(EGUIA_CENTER, EGUIA_CENTER);
  // In Irrlicht, setting the colour also switches the background on.
  plate->setBackgroundColor(background);
  return plate;
}

// Undoes the border that Plate sets. The colour is white with an alpha of 192 out of 255, so what
// lies beneath shows through faintly.
IGUIStaticText* WidgetBuilder::Tip(int id) const {
  IGUIStaticText* tip = Plate({0, 0, 150, 150}, 0xc0ffffff);
  tip->setID(id);
  tip->setDrawBorder(false);
  tip->setWordWrap(true);
  tip->setVisible(false);
  return tip;
}

IGUIButton* WidgetBuilder::Button(const Rect& rect, int id, const Caption& caption) const {
  return Place(environment->addButton(rect, parent, id, caption.text.c_str()));
}

IGUIButton* WidgetBuilder::PushButton(const Rect& rect, int id, const Caption& caption) const {
  IGUIButton* button = Button(rect, id, caption);
  button->setIsPushButton(true);
  return button;
}

CGUIPictureButton* WidgetBuilder::PictureButton(const Rect& rect, int id, irr::core::dimension2di picture_size) const {
  CGUIPictureButton* button = Place(CGUIPictureButton::Create(environment, rect, parent, id));
  button->FixImageExtent(picture_size);
  return button;
}

IGUICheckBox* WidgetBuilder::Check(const Rect& rect, const Caption& caption, bool checked, int id) const {
  return Place(environment->addCheckBox(checked, rect, parent, id, caption.text.c_str()));
}

IGUIEditBox* WidgetBuilder::Edit(const Rect& rect, const Caption& text, int id) const {
  IGUIEditBox* edit = Place(environment->addEditBox(text.text.c_str(), rect, /*border=*/true, parent, id));
  edit->setTextAlignment(EGUIA_CENTER, EGUIA_CENTER);
  return edit;
}

IGUIListBox* WidgetBuilder::List(const Rect& rect, int id) const {
  return Place(environment->addListBox(rect, parent, id, /*drawBackground=*/true));
}

// Irrlicht would derive the row height from the font; fixing it at 18 lets a list 340 high show 18
// whole rows.
IGUIListBox* WidgetBuilder::DenseList(const Rect& rect, int id) const {
  constexpr int kItemHeight = 18;
  IGUIListBox* list = List(rect, id);
  list->setItemHeight(kItemHeight);
  return list;
}

IGUIComboBox* WidgetBuilder::Combo(const Rect& rect, int id, int open_rows) const {
  IGUIComboBox* combo = Place(environment->addComboBox(rect, parent, id));
  combo->setMaxSelectionRows(open_rows);
  // The engine's margins would cut the descenders off the chosen entry of a low box.
  for (irr::gui::IGUIElement* child : combo->getChildren()) {
    // The drop-down button is a child too and has to keep its place.
    if (child->getType() != irr::gui::EGUIET_STATIC_TEXT) continue;
    const Rect text = child->getRelativePosition();
    // The text keeps its horizontal extent, clear of the button, but takes the full height: 0 to
    // 20 in a box from 4 to 24.
    child->setRelativePosition(Rect(text.UpperLeftCorner.X, 0, text.LowerRightCorner.X, rect.getHeight()));
  }
  return combo;
}

// The shape decides the direction: a bar 20 wide and 468 high is vertical, and so is a square one.
IGUIScrollBar* WidgetBuilder::Scroll(const Rect& rect, int id, int large_step) const {
  IGUIScrollBar* scroll = Place(environment->addScrollBar(rect.getWidth() > rect.getHeight(), rect, parent, id));
  scroll->setLargeStep(large_step);
  scroll->setSmallStep(1);
  return scroll;
}

IGUIImage* WidgetBuilder::Image(const Rect& rect) const {
  IGUIImage* image = Place(environment->addImage(rect, parent));
  image->setUseAlphaChannel(true);
  return image;
}

IGUITabControl* WidgetBuilder::Tabs(const Rect& rect) const {
  return Place(environment->addTabControl(rect, parent, /*fillbackground=*/true, /*border=*/true));
}

// Measures with the skin's default font, so that font has to be set before windows are sized by
// their texts.
int WidgetBuilder::TextWidth(const Caption& caption) const {
  return static_cast<int>(environment->getSkin()->getFont()->getDimension(caption.text.c_str()).Width);
}

// Relies on the texts of a group having consecutive ids.
Caption NthText(SystemStringId first, int index) { return card_database.SystemString(first + index); }

// Counts row by row from 0. With a first cell {10, 10, 40, 40}, a pitch of 35 and 3 columns, index
// 5 is column 2 of row 1: {80, 45, 110, 75}. `columns` must not be 0.
Rect GridCell(const Rect& first_cell, Point pitch, int columns, int index) {
  return first_cell + Point(pitch.X * (index % columns), pitch.Y * (index / columns));
}

IGUITab* AddTab(IGUITabControl* tabs, const Caption& caption) { return tabs->addTab(caption.text.c_str()); }

void AddItem(IGUIComboBox* combo, const Caption& caption, uint32_t data) { combo->addItem(caption.text.c_str(), data); }

// The entries get AddItem's default data, so they are told apart by index.
void AddItems(IGUIComboBox* combo, SystemStringId first, int count) {
  for (int i = 0; i < count; ++i) AddItem(combo, NthText(first, i));
}

// Expects an empty combo box, since `default_lflist` counts from its first entry. The last ban
// list is taken to be the empty one and is chosen when `use_lflist` is off. With no lists at all
// that index is -1, which means no selection.
void AddBanLists(IGUIComboBox* combo, const SystemConfig& config) {
  for (const BanList& list : deck_store.ban_lists) AddItem(combo, list.name, list.hash);
  const int empty_list = static_cast<int>(combo->getItemCount()) - 1;
  combo->setSelected(config.use_lflist ? config.default_lflist : empty_list);
}

// Rule r takes the text at r - 1 and the index r - `oldest_rule`. A default outside the offered
// range moves to its nearest end: with 3 as the oldest, a default of 2 becomes 3 and selects index
// 0. `oldest_rule` must not exceed kNewestRule, or std::clamp is undefined.
void AddRules(IGUIComboBox* combo, int oldest_rule, const SystemConfig& config) {
  for (int rule = oldest_rule; rule <= SystemConfig::kNewestRule; ++rule) {
    AddItem(combo, NthText(kTextFirstRule, rule - 1));
  }
  combo->setSelected(std::clamp(config.default_rule, oldest_rule, SystemConfig::kNewestRule) - oldest_rule);
}

}  // namespace vantor
