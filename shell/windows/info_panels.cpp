/*
 * Builds the card picture, the card text tab and the log tab at design sizes, then fits them to
 * the window's scale. Build fills each tab through a builder bound to it and stores the pointers
 * that Layout writes through, so it has to run first. PlaceLogButton reads the log tab's present
 * size, so the tab control must already have its new size when Layout is called.
 */
#include "shell/windows/info_panels.h"

#include <algorithm>

#include "shell/windows/widget_builder.h"

namespace vantor {

void InfoPanels::Build(const WidgetBuilder& screen) {
  card_picture_frame = screen.Panel({1, 1, 198, 273});
  card_picture_frame->setBackgroundColor(0xc0c0c0c0);
  card_picture_image = screen.In(card_picture_frame).Image({10, 9, 187, 263});
  card_picture_image->setScaleImage(true);

  info_tabs = screen.Placed(Placement::kStretched).Tabs({1, 275, 301, 639});
  info_tabs->setTabExtraWidth(16);
  info_tabs->setVisible(false);

  const WidgetBuilder card = screen.In(AddTab(info_tabs, kTextCardTab));
  card_name_text = card.Label({10, 10, 287, 32});
  card_name_text->setDrawBorder(true);
  card_name_text->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
  card_info_line1_text = card.Paragraph({15, 37, 296, 60});
  card_info_line2_text = card.Paragraph({15, 60, 296, 83});
  card_info_line3_text = card.Paragraph({15, 83, 296, 106});
  for (auto* line : {card_info_line1_text, card_info_line2_text, card_info_line3_text}) {
    line->setOverrideColor(0xff0000ff);
  }
  card_description_text = card.Paragraph({15, 106, 287, 324});
  // It lies over the right 20 units of the description's box, so it starts hidden and leaves the
  // text its full width.
  card_text_scroll = card.Scroll({267, 106, 287, 324}, GID_CARD_TEXT_SCROLL);
  card_text_scroll->setVisible(false);

  const WidgetBuilder log = screen.In(AddTab(info_tabs, kTextLogTab)).Placed(Placement::kStretched);
  duel_log_list = log.DenseList({10, 10, 290, 290}, GID_LOG_LIST);
  duel_log_list->setDrawBackground(false);
  log_wipe_button = log.Button({160, 300, 260, 325}, GID_LOG_WIPE, kTextWipeLog);
}

void InfoPanels::Layout(const ScreenScale& scale) {
  card_picture_frame->setRelativePosition(scale.CardImageRect(1, 1, 20, 18));
  card_picture_image->setRelativePosition(scale.CardImageRect(10, 9, 0, 0));
  // At a ratio of 1 the right edge is 287, as built; at 0.5 it is 137.
  card_name_text->setRelativePosition(Rect(10, 10, static_cast<int>(300 * scale.width_ratio - 13), 32));
  PlaceLogButton(scale);
}

// The tab's header keeps its height while the tab shrinks, so the button is set from the tab's bottom, in its middle,
// and the list takes what is left above it.
void InfoPanels::PlaceLogButton(const ScreenScale& scale) {
  constexpr int kWidth = 100, kHeight = 25, kMargin = 5;
  const Rect page = log_wipe_button->getParent()->getRelativePosition();
  const int width = static_cast<int>(kWidth * scale.width_ratio);
  // The height may shrink but not pass 25, while the width follows the ratio freely. On a page 300
  // by 250 at ratios of 1 the button spans 100 to 200 across and 220 to 245 down, and the list
  // must end by 215.
  const int height = std::min(static_cast<int>(kHeight * scale.height_ratio), kHeight);
  const int left = (page.getWidth() - width) / 2;
  const int bottom = page.getHeight() - kMargin;
  log_wipe_button->setRelativePosition(Rect(left, bottom - height, left + width, bottom));
  Rect list = duel_log_list->getRelativePosition();
  list.LowerRightCorner.Y = std::min(list.LowerRightCorner.Y, bottom - height - kMargin);
  duel_log_list->setRelativePosition(list);
}

}  // namespace vantor
