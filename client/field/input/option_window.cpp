// The option window: a list of buttons, or one option at a time when a text is too long for a button.
#include <algorithm>

#include "client/field/input/handlers.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/client_app.h"
#include "shell/system_strings.h"
#include "shell/text_wrap.h"

namespace vantor {
namespace {

constexpr uint32_t kOptionTextWidth = 310;

// Measured in the skin's font: a text 310 wide still fits, one of 311 does not.
bool FitsOnButton(uint32_t description) {
  return client_app->skin_font->getDimension(card_database.DescriptionText(description)).Width <= kOptionTextWidth;
}

size_t FirstListedOption() {
  const irr::gui::IGUIScrollBar* scroll = client_app->prompts.choice_scroll;
  // The position of a hidden bar means nothing, so the list then starts at option 0.
  return scroll->isVisible() ? static_cast<size_t>(scroll->getPos()) : 0;
}

void FillOptionButtons(const FieldView& field) {
  size_t index = FirstListedOption();
  for (irr::gui::IGUIButton* button : client_app->prompts.choice_buttons) {
    // Buttons past the end of the list are hidden and do not advance the index. With 7 options and
    // the bar at 2, the first button shows option 2 and the fifth, if there is one, option 6.
    button->setVisible(index < field.option_list.size());
    if (button->isVisible()) button->setText(card_database.DescriptionText(field.option_list[index++]));
  }
}

// The cursor must lie within option_list, as it is not checked here. OpenOptionPicker sets it to 0
// and OnOptionPageButton refuses pages outside the list.
void ShowOptionAtCursor(const FieldView& field) {
  const PromptWindows& gui = client_app->prompts;
  WrapTextToWidth(gui.choice_text, kDialogTextWidth, client_app->skin_font.get(),
                  card_database.DescriptionText(field.option_list[field.option_cursor]));
  FitDialogToText(gui.choice_window, gui.choice_text,
                  {gui.choice_confirm_button, gui.choice_back_button, gui.choice_forward_button}, *client_app);
  gui.choice_back_button->setVisible(field.option_cursor > 0);
  // Adding 1 to the cursor rather than taking 1 from the size avoids unsigned wrapping with an
  // empty list.
  gui.choice_forward_button->setVisible(field.option_cursor + 1 < field.option_list.size());
}

void LayOutAsList(const FieldView& field) {
  constexpr int kRowHeight = 40, kFrameHeight = 30, kWidth = 350, kScrollWidth = 25;
  const PromptWindows& gui = client_app->prompts;
  const int count = static_cast<int>(field.option_list.size());
  const bool scrolls = count > kChoiceSlots;
  SetVisible({gui.choice_text, gui.choice_back_button, gui.choice_forward_button, gui.choice_confirm_button}, false);
  gui.choice_scroll->setVisible(scrolls);
  // The highest position is the one that puts the last option on the last button: were there 5
  // slots, 7 options would give 2. Without scrolling the bar is hidden and gets 1.
  gui.choice_scroll->setMax(std::max(count - kChoiceSlots, 1));
  // Must come before the buttons are filled, because they read the bar's visibility and position.
  gui.choice_scroll->setPos(0);
  FillOptionButtons(field);

  // The window keeps its left edge and its vertical middle. If 3 options fit the slots, the height
  // is 40 * 3 + 30 = 150; a window 300 high before then moves down by (300 - 150) / 2 = 75.
  const Rect old = gui.choice_window->getRelativePosition();
  const irr::core::dimension2di size(kWidth + (scrolls ? kScrollWidth : 0),
                                     kRowHeight * std::min(count, kChoiceSlots) + kFrameHeight);
  gui.choice_window->setRelativePosition(
      Rect(old.UpperLeftCorner + Point(0, (old.getHeight() - size.Height) / 2), size));
}

// The window takes the height of the text it shows.
void LayOutAsPages(const FieldView& field) {
  const PromptWindows& gui = client_app->prompts;
  SetVisible({gui.choice_text, gui.choice_confirm_button}, true);
  // Both layouts share one window, so each has to hide what the other may have left visible.
  for (irr::gui::IGUIButton* button : gui.choice_buttons) button->setVisible(false);
  gui.choice_scroll->setVisible(false);
  ShowOptionAtCursor(field);
}

}  // namespace

void FieldView::OpenOptionPicker(uint32_t title_description) {
  option_cursor = 0;
  // One text that is too long puts all the options on pages. An empty list passes this test, so
  // the page layout has at least one option to show.
  if (std::ranges::all_of(option_list, FitsOnButton)) {
    LayOutAsList(*this);
  } else {
    LayOutAsPages(*this);
  }
  irr::gui::IGUIWindow* window = client_app->prompts.choice_window;
  window->setText(card_database.DescriptionText(title_description != 0 ? title_description : kTextChooseOption));
  client_app->PopupWithFade(window);
}

// In an option prompt the answer is the option's own index. In a command prompt the options stand
// for effects, and option_sources gives the index from which the reply is built. A cursor out of
// range, or another prompt, sends nothing.
void FieldView::AnswerPickedOption() {
  const uint8_t type = OpenPromptType();
  irr::gui::IGUIWindow* window = client_app->prompts.choice_window;
  if (type == DMSG_PROMPT_OPTION && option_cursor < option_list.size()) {
    SendAnswer(*this, static_cast<int32_t>(option_cursor), window);
  } else if (IsCommandPrompt(type) && option_cursor < option_sources.size()) {
    SendAnswer(*this, ActivationReply(option_sources[option_cursor]), window);
  }
}

void OnOptionButton(FieldView& field, int id) {
  PlayClick();
  // A list button adds its place to the scroll position: with the bar at 2, the third button means
  // option 4. The confirm button takes the page that is shown, where the cursor already is.
  if (id != GID_CHOICE_CONFIRM) field.option_cursor = FirstListedOption() + static_cast<size_t>(id - GID_CHOICE_1);
  field.AnswerPickedOption();
}

void OnOptionPageButton(FieldView& field, int id) {
  PlayClick();
  // Going back from page 0 wraps to the largest size_t, which the range check below rejects like a
  // page past the end.
  const size_t page = id == GID_CHOICE_FORWARD ? field.option_cursor + 1 : field.option_cursor - 1;
  if (page >= field.option_list.size()) return;
  field.option_cursor = page;
  ShowOptionAtCursor(field);
}

void OnOptionsScrolled(FieldView& field, int) { FillOptionButtons(field); }

}  // namespace vantor
