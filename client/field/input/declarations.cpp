// Answering the prompts that declare attributes, races, a card or a number.
#include <bit>
#include <optional>
#include <span>
#include <utility>

#include "client/field/declarable_cards.h"
#include "client/field/input/handlers.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

// Box i stands for bit i. The answer leaves as soon as the right number of boxes is ticked.
void ReviewBoxes(FieldView& field, std::span<irr::gui::IGUICheckBox* const> boxes, irr::gui::IGUIWindow* window) {
  // Ticking boxes 0 and 3 gives 1001 in binary, which is 9 with two bits set, so it is sent when
  // declare_count is 2. The mask has room for 32 boxes.
  uint32_t mask = 0;
  for (size_t i = 0; i < boxes.size(); ++i) mask |= uint32_t{boxes[i]->isChecked()} << i;
  if (std::popcount(mask) == field.declare_count) SendAnswer(field, static_cast<int32_t>(mask), window);
}

// Empty when no row is selected or the row has no code. Rows and declarable_codes must keep the
// same order, which FilterDeclarable sees to.
std::optional<uint32_t> SelectedCode(const FieldView& field) {
  const int line = client_app->prompts.announce_card_list->getSelected();
  // A plain >= would turn the signed line into an unsigned number; this compares the two by value.
  if (line < 0 || std::cmp_greater_equal(line, field.declarable_codes.size())) return std::nullopt;
  return field.declarable_codes[line];
}

}  // namespace

void FieldView::FilterDeclarable() {
  const PromptWindows& gui = client_app->prompts;
  // The selection is read while the old rows and old codes still match, since both are replaced
  // only after this argument is worked out. 0 stands for no selection.
  declarable_codes = ListDeclarableCards(card_database, announce_program, gui.announce_card_edit->getText(),
                                         SelectedCode(*this).value_or(0));
  // Refilled in the order of declarable_codes, so that row n is again code n for SelectedCode.
  gui.announce_card_list->clear();
  for (const uint32_t code : declarable_codes) gui.announce_card_list->addItem(card_database.CardName(code));
}

// The box and the open prompt must agree, so a box that changes while its prompt is not waiting
// sends nothing.
void OnDeclarationBoxChanged(FieldView& field, int id) {
  const PromptWindows& gui = client_app->prompts;
  if (id == GID_ANNOUNCE_ATTRIBUTE && OpenPromptType() == DMSG_PROMPT_ATTRIBUTE) {
    ReviewBoxes(field, gui.attribute_checks, gui.announce_attribute_window);
  } else if (id == GID_ANNOUNCE_RACE && OpenPromptType() == DMSG_PROMPT_RACE) {
    ReviewBoxes(field, gui.race_checks, gui.announce_race_window);
  }
}

void OnDeclaredNameChanged(FieldView& field, int) { field.FilterDeclarable(); }

void OnDeclarableCardSelected(FieldView& field, int) {
  if (const std::optional<uint32_t> code = SelectedCode(field)) client_app->FillCardPanel(*code);
}

void OnDeclareCardOk(FieldView& field, int) {
  PlayClick();
  const std::optional<uint32_t> code = SelectedCode(field);
  if (!code || OpenPromptType() != DMSG_PROMPT_CARD_CODE) return;
  SendAnswer(field, static_cast<int32_t>(*code), client_app->prompts.announce_card_window);
}

// The buttons are a second face of the combo box, which holds the choice.
void OnNumberButton(FieldView&, int id) {
  PlayClick();
  const PromptWindows& gui = client_app->prompts;
  // The button ids run on from GID_ANNOUNCE_NUMBER_1, so that id gives 1 and the next one 2.
  const auto number = static_cast<uint32_t>(id - GID_ANNOUNCE_NUMBER_1 + 1);
  // The number is looked up as item data, because a row's position need not equal the number it
  // offers.
  gui.announce_number_combo->setSelected(gui.announce_number_combo->getIndexForItemData(number));
  // Works as a radio group: the clicked button stays down and the others come up.
  for (irr::gui::IGUIButton* button : gui.announce_number_buttons) button->setPressed(button->getID() == id);
  gui.announce_number_ok_button->setEnabled(true);
}

void OnDeclareNumberOk(FieldView& field, int) {
  PlayClick();
  const PromptWindows& gui = client_app->prompts;
  if (OpenPromptType() != DMSG_PROMPT_NUMBER) return;
  // The answer is the row, not the number in it: with rows 4, 5 and 8, choosing 8 sends 2.
  SendAnswer(field, gui.announce_number_combo->getSelected(), gui.announce_number_window);
}

}  // namespace vantor
