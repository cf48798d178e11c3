// The prompts in which the player declares a race, an attribute, a card or a number.
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "client/net/analyser/duel_message.h"

namespace vantor {
namespace {

// The caption of an earlier hint is used up here, so call this once for each prompt, and only
// after its message was read without failure. The window's contents must be ready by then.
void OpenDeclaration(DuelMessage& m, irr::gui::IGUIWindow* window, uint32_t own_caption) {
  window->setText(m.TakeCaption(own_caption).c_str());
  m.app.PopupWithFade(window);
  m.AwaitReply();
}

// Reads the prompt and shows the boxes of the bits that it allows.
bool OfferBits(DuelMessage& m, std::span<irr::gui::IGUICheckBox* const> boxes) {
  m.SkipPlayer();
  const int count = m.ReadU8();
  const uint32_t allowed = m.ReadU32();
  if (!m.ok()) return false;
  m.field.declare_count = count;
  for (size_t bit = 0; bit < boxes.size(); ++bit) {
    // Hidden boxes are cleared too, so no tick from an earlier prompt survives out of sight.
    boxes[bit]->setChecked(false);
    // The box at index n stands for bit n. If the mask is 5, only the boxes 0 and 2 are shown.
    boxes[bit]->setVisible((allowed >> bit & 1) != 0);
  }
  return true;
}

void OnRacePrompt(DuelMessage& m) {
  const PromptWindows& gui = m.app.prompts;
  if (OfferBits(m, gui.race_checks)) OpenDeclaration(m, gui.announce_race_window, kTextDeclareRace);
}

void OnAttributePrompt(DuelMessage& m) {
  const PromptWindows& gui = m.app.prompts;
  if (OfferBits(m, gui.attribute_checks)) OpenDeclaration(m, gui.announce_attribute_window, kTextDeclareAttribute);
}

void OnCardCodePrompt(DuelMessage& m) {
  m.SkipPlayer();
  auto program = m.ReadList(&DuelMessage::ReadU32);
  if (!m.ok()) return;
  // The new program and the emptied text box replace those of the last prompt before the filter
  // runs.
  m.field.announce_program = std::move(program);
  m.app.prompts.announce_card_edit->setText(L"");
  m.field.FilterDeclarable();
  OpenDeclaration(m, m.app.prompts.announce_card_window, kTextDeclareCard);
}

// A button for each number when all of them have one, else a list.
void LayOutNumbers(const PromptWindows& gui, const std::vector<int32_t>& numbers) {
  const auto& buttons = gui.announce_number_buttons;
  // Buttons stand for the numbers from 1 up. With twelve of them, 1, 5 and 12 fit, while a single
  // 0, -1 or 13 sends the whole prompt to the list.
  const auto has_button = [&buttons](int32_t number) { return number >= 1 && number <= std::ssize(buttons); };
  const bool as_buttons = numbers.size() <= buttons.size() && std::ranges::all_of(numbers, has_button);
  int32_t number = 0;
  for (irr::gui::IGUIButton* button : buttons) {
    button->setVisible(as_buttons);
    // The increment comes before the search, so the first button is compared with 1. If 2 and 5
    // are offered, all buttons are visible but only those two can be pressed.
    button->setEnabled(std::ranges::count(numbers, ++number) > 0);
    button->setPressed(false);
  }
  gui.announce_number_combo->setVisible(!as_buttons);
  gui.announce_number_ok_button->setEnabled(!as_buttons);
  // This place and the height below belong together: the button ends at 230 in a frame of 250, or
  // at 85 in a frame of 95. Change one with the other.
  gui.announce_number_ok_button->setRelativePosition(as_buttons ? Rect(20, 195, 210, 230) : Rect(80, 60, 150, 85));
  Rect frame = gui.announce_number_window->getRelativePosition();
  // Only the lower edge moves, so the window keeps its place on the screen.
  frame.LowerRightCorner.Y = frame.UpperLeftCorner.Y + (as_buttons ? 250 : 95);
  gui.announce_number_window->setRelativePosition(frame);
}

void OnNumberPrompt(DuelMessage& m) {
  m.SkipPlayer();
  const auto numbers = m.ReadList(&DuelMessage::ReadI32);
  if (!m.ok() || numbers.empty()) return;
  const PromptWindows& gui = m.app.prompts;
  gui.announce_number_combo->clear();
  for (const int32_t number : numbers) {
    // A negative number gets one space less, as its minus sign fills that column: " -3" lines up
    // with "  3".
    const std::wstring text = (number < 0 ? L" " : L"  ") + std::to_wstring(number);
    // The item's data is unsigned, so -1 is stored as 4294967295 and gives -1 again when cast back
    // to int32_t.
    gui.announce_number_combo->addItem(text.c_str(), static_cast<uint32_t>(number));
  }
  gui.announce_number_combo->setSelected(0);
  LayOutNumbers(gui, numbers);
  OpenDeclaration(m, gui.announce_number_window, kTextDeclareNumber);
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_PROMPT_RACE, OnRacePrompt},
    {DMSG_PROMPT_ATTRIBUTE, OnAttributePrompt},
    {DMSG_PROMPT_CARD_CODE, OnCardCodePrompt},
    {DMSG_PROMPT_NUMBER, OnNumberPrompt},
};

}  // namespace

MessageHandlers DeclarationHandlers() { return kHandlers; }

}  // namespace vantor
