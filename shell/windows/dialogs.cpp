/*
 * Builds the shared dialogs and stretches those with a message to the height of their text.
 * DialogGrowth works out the extra height, and FitDialogToText spreads it over text box, buttons
 * and window frame. The message has to be set before fitting, since its height is measured there.
 */
#include "shell/windows/dialogs.h"

#include <algorithm>

#include "shell/windows/widget_builder.h"

namespace vantor {
namespace {

constexpr int kMessagePadding = 6;  // above and below the text, so that it keeps clear of the title bar and buttons

}  // namespace

int DialogGrowth(int text_height, int screen_height) {
  // A text 100 pixels high wants a box of 112; only what exceeds the designed box counts as
  // growth.
  const int wanted = text_height + 2 * kMessagePadding - kMessageRect.getHeight();
  // Negative on a screen too low for the designed dialog; the clamp's upper bound is then raised
  // to 0, as std::clamp needs bounds in order.
  const int room = screen_height - 2 * kScreenEdgeMargin - kDialogRect.getHeight();
  return std::clamp(wanted, 0, std::max(room, 0));
}

void FitDialogToText(irr::gui::IGUIWindow* window, irr::gui::IGUIStaticText* text,
                     std::initializer_list<irr::gui::IGUIElement*> below, const ScreenScale& scale) {
  const int screen_height = scale.ScaleRect(0, 0, kDesignWidth, kDesignHeight).getHeight();
  const int growth = DialogGrowth(text->getTextHeight(), screen_height);
  const Rect old_text = text->getRelativePosition();
  // Measured from the present height, not the designed one, so repeated fitting does not add up: a
  // box already 20 taller that needs 20 gives 0, and one that needs none gives -20.
  const int shift = kMessageRect.getHeight() + growth - old_text.getHeight();
  for (irr::gui::IGUIElement* element : below)
    element->setRelativePosition(element->getRelativePosition() + Point(0, shift));
  text->setRelativePosition(Rect(old_text.UpperLeftCorner, old_text.LowerRightCorner + Point(0, shift)));

  // A window that is fading has no true size of its own: the designed one is taken instead.
  const Rect& design = kDialogRect;
  // Half the growth goes up and the rest down: of 25 pixels, 12 go above and 13 below, so none is
  // lost to rounding.
  const Rect frame =
      scale.ScaleRectKeepSize(design.UpperLeftCorner.X, design.UpperLeftCorner.Y - growth / 2,
                              design.LowerRightCorner.X, design.LowerRightCorner.Y + growth - growth / 2);
  window->setRelativePosition(KeptOnScreen(frame, scale));
}

void Dialogs::Build(const WidgetBuilder& screen) {
  const WidgetBuilder centred = screen.Placed(Placement::kCentred);

  // Notice and query both use kDialogRect and Message(), which FitDialogToText relies on; the
  // other two windows do not fit it.
  notice_window = centred.Window(kDialogRect, kTextNotice);
  const WidgetBuilder notice = screen.In(notice_window);
  notice_text = notice.Message();
  notice_close_button = notice.Button({130, 105, 220, 130}, GID_NOTICE_CLOSE, kTextOk);

  // The plate fills the whole 350 by 60 window, whose own background is off, so only the plate is
  // seen.
  hint_window = centred.Window({490, 240, 840, 300});
  hint_window->setDrawBackground(false);
  hint_text = screen.In(hint_window).Plate({0, 0, 350, 60}, 0xc0c0c0ff);
  hint_text->setWordWrap(true);

  query_window = centred.Window(kDialogRect, kTextChoose);
  const WidgetBuilder query = screen.In(query_window);
  query_text = query.Message();
  query_yes_button = query.Button({100, 105, 150, 130}, GID_QUERY_YES, kTextYes);
  query_no_button = query.Button({200, 105, 250, 130}, GID_QUERY_NO, kTextNo);

  text_input_window = centred.Window({510, 200, 820, 320}, kTextSaveReplay);
  const WidgetBuilder input = screen.In(text_input_window);
  input.Label({20, 25, 290, 45}, kTextReplayName);
  text_input_edit = input.Edit({20, 50, 290, 70});
  text_input_ok_button = input.Button({70, 80, 140, 105}, GID_INPUT_OK, kTextSaveInput);
  text_input_cancel_button = input.Button({170, 80, 240, 105}, GID_INPUT_CANCEL, kTextCancel);
}

}  // namespace vantor
