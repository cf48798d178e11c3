#include "shell/windows/dialogs.h"

#include "shell/windows/widget_builder.h"

namespace vantor {

void Dialogs::Build(const WidgetBuilder& screen) {
  const WidgetBuilder centred = screen.Placed(Placement::kCentred);

  notice_window = centred.Window(kDialogRect, kTextNotice);
  const WidgetBuilder notice = screen.In(notice_window);
  notice_text = notice.Message();
  notice_close_button = notice.Button({130, 105, 220, 130}, GID_NOTICE_CLOSE, kTextOk);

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
