// Makes the elements of one parent, with the defaults that all our windows share. Rectangles are in the coordinates
// of the 1024 x 640 design, relative to the parent.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <string>
#include <utility>

#include "shell/gui_ids.h"
#include "shell/system_strings.h"
#include "shell/windows/widgets.h"
#include "shell/windows/window_layout.h"

namespace vantor {

// A system string or a literal text.
struct Caption {
  Caption() = default;
  Caption(SystemStringId id);
  Caption(const wchar_t* literal) : text(literal) {}
  Caption(std::wstring literal) : text(std::move(literal)) {}

  std::wstring text;
};

class WidgetBuilder {
 public:
  // A builder for the screen itself.
  WidgetBuilder(irr::gui::IGUIEnvironment* gui, WindowLayout& window_layout);

  // A builder for the children of `element`; they stay where they are put.
  WidgetBuilder In(irr::gui::IGUIElement* element) const;
  // A builder for the same parent, whose elements follow the window in this way.
  WidgetBuilder Placed(Placement how) const;

  // Windows and panels start hidden, and no window has a close button.
  irr::gui::IGUIWindow* Window(const Rect& rect, const Caption& title = {}, int id = GID_NONE) const;
  irr::gui::IGUIWindow* BareWindow(const Rect& rect) const;  // without a title bar, and not draggable
  irr::gui::IGUIStaticText* Panel(const Rect& rect) const;

  irr::gui::IGUIStaticText* Label(const Rect& rect, const Caption& caption = {}) const;
  irr::gui::IGUIStaticText* RowLabel(const Rect& rect, const Caption& caption) const;        // level with what it names
  irr::gui::IGUIStaticText* Paragraph(const Rect& rect, const Caption& caption = {}) const;  // wraps its words
  irr::gui::IGUIStaticText* Message(const Caption& caption = {}) const;  // the text of a standard dialog
  irr::gui::IGUIStaticText* Plate(const Rect& rect, irr::video::SColor background) const;  // centred, with a border
  irr::gui::IGUIStaticText* Tip(int id = GID_NONE) const;  // hidden; placed at the pointer when it is used

  irr::gui::IGUIButton* Button(const Rect& rect, int id, const Caption& caption = {}) const;
  irr::gui::IGUIButton* PushButton(const Rect& rect, int id, const Caption& caption = {}) const;
  CGUIPictureButton* PictureButton(const Rect& rect, int id, irr::core::dimension2di picture_size) const;
  irr::gui::IGUICheckBox* Check(const Rect& rect, const Caption& caption, bool checked = false,
                                int id = GID_NONE) const;
  irr::gui::IGUIEditBox* Edit(const Rect& rect, const Caption& text = {}, int id = GID_NONE) const;  // centred
  irr::gui::IGUIListBox* List(const Rect& rect, int id) const;
  irr::gui::IGUIListBox* DenseList(const Rect& rect, int id) const;
  irr::gui::IGUIComboBox* Combo(const Rect& rect, int id = GID_NONE, int open_rows = kDefaultOpenRows) const;
  irr::gui::IGUIScrollBar* Scroll(const Rect& rect, int id, int large_step = 1) const;  // along its longer side
  irr::gui::IGUIImage* Image(const Rect& rect) const;
  irr::gui::IGUITabControl* Tabs(const Rect& rect) const;

  int TextWidth(const Caption& caption) const;

 private:
  static constexpr int kDefaultOpenRows = 5;

  template <typename Element>
  Element* Place(Element* element) const {
    layout->Add(element, placement);
    return element;
  }

  irr::gui::IGUIEnvironment* environment;
  WindowLayout* layout;
  irr::gui::IGUIElement* parent;
  Placement placement = Placement::kFixed;
};

// The dialogs that show one text above their buttons all open here, with the text at `kMessageRect` in them.
inline const Rect kDialogRect(490, 200, 840, 340);
inline const Rect kMessageRect(20, 20, 350, 100);

// Text `index` of the run of system strings that begins at `first`.
Caption NthText(SystemStringId first, int index);

// Cell `index` of a grid that is filled row by row, starting with `first_cell`.
Rect GridCell(const Rect& first_cell, Point pitch, int columns, int index);

irr::gui::IGUITab* AddTab(irr::gui::IGUITabControl* tabs, const Caption& caption);
void AddItem(irr::gui::IGUIComboBox* combo, const Caption& caption, uint32_t data = 0);
void AddItems(irr::gui::IGUIComboBox* combo, SystemStringId first, int count);
// One item for each ban list, with its hash as data, and the configured one selected.
void AddBanLists(irr::gui::IGUIComboBox* combo, const SystemConfig& config);
// The duel rules from `oldest_rule` on, with the configured one, or the nearest to it, selected.
void AddRules(irr::gui::IGUIComboBox* combo, int oldest_rule, const SystemConfig& config);

}  // namespace vantor
