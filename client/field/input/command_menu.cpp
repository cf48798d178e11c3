// The pop-up menu of the commands that a clicked card or pile offers.
#include <algorithm>
#include <utility>

#include "client/field/input/handlers.h"
#include "content/card_database.h"
#include "shell/client_app.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

// The rows appear from top to bottom in this order. A command without an entry here would have no
// row laid out for it.
constexpr std::pair<CommandFlag, irr::gui::IGUIButton * DuelControls::*> kMenuRows[] = {
    {CMD_ACTIVATE, &DuelControls::cmd_activate_button},
    {CMD_SUMMON, &DuelControls::cmd_summon_button},
    {CMD_SPSUMMON, &DuelControls::cmd_special_summon_button},
    {CMD_MSET, &DuelControls::cmd_set_monster_button},
    {CMD_SSET, &DuelControls::cmd_set_spell_button},
    {CMD_REPOS, &DuelControls::cmd_reposition_button},
    {CMD_ATTACK, &DuelControls::cmd_attack_button},
    {CMD_LIST, &DuelControls::cmd_view_list_button},
    {CMD_PILE_ACTIVATE, &DuelControls::cmd_activate2_button},
    {CMD_ACTIVATE_ALT, &DuelControls::cmd_activate_alt_button},
};

// The phase buttons rest while the menu, which may lie over them, is open.
void ShowMenu(bool shown) {
  const DuelControls& gui = client_app->controls;
  gui.command_menu_window->setVisible(shown);
  SetEnabled({gui.phase_battle_button, gui.phase_main2_button, gui.phase_end_button}, !shown);
}

// Two of the rows are worded by the card's type and position. A pile has no card to word them by,
// so its menu keeps the last texts.
void NameCommandsFor(const CardView& card) {
  const DuelControls& gui = client_app->controls;
  gui.cmd_set_spell_button->setText(
      card_database.SystemString((card.type & CTYPE_MONSTER) ? kTextSetAsSpell : kTextSet));
  const uint32_t turn = (card.position & FACE_ATTACK) ? kTextToDefense : kTextToAttack;
  gui.cmd_reposition_button->setText(card_database.SystemString(card.IsFaceDown() ? kTextFlipSummon : turn));
}

// Gives the height that the rows take.
int LayOutRows(uint32_t commands) {
  constexpr int kRowHeight = 21, kLeastRowHeight = 14;
  const ClientApp& app = *client_app;
  // Rows shrink with the window only when the setting asks for it, and not below the least height:
  // at a ratio of 0.5, 21 becomes 10 and is raised to 14.
  const int row_height = app.config.resize_popup_menu
                             ? std::max(static_cast<int>(kRowHeight * app.height_ratio), kLeastRowHeight)
                             : kRowHeight;
  // Hidden rows take no space. Three visible rows of 21 stand at 1, 22 and 43, and 64 is returned.
  int y = 1;
  for (const auto& [command, member] : kMenuRows) {
    irr::gui::IGUIButton* button = app.controls.*member;
    button->setVisible((commands & command) != 0);
    if (!button->isVisible()) continue;
    button->setRelativePosition(Point(1, y));
    y += row_height;
  }
  return y;
}

}  // namespace

// With no commands this closes a menu that is open and leaves `menu_card` and `modal_window` as
// they were.
void FieldView::OpenCommandMenu(uint32_t commands, int x, int y) {
  constexpr int kLeft = -20, kRight = 80, kBottom = -20;  // From the click.
  ShowMenu(commands != 0);
  if (commands == 0) return;
  // The menu keeps its own card for OnCommandButton to act on, whatever is clicked later. It is
  // null for a pile.
  menu_card = clicked_card;
  if (menu_card) NameCommandsFor(*menu_card);
  const int height = LayOutRows(commands);

  const ClientApp& app = *client_app;
  modal_window = app.controls.command_menu_window;
  // The menu grows upwards: with a height of 64 it ends 20 above the click and, unscaled, begins
  // 84 above it. When resizing, the width scales with the window, and the height is passed as a
  // plain offset because LayOutRows has scaled it already. Otherwise just the click is scaled.
  modal_window->setRelativePosition(
      app.config.resize_popup_menu
          ? app.ScaleRectWithOffset(x + kLeft, y + kBottom, x + kRight, y + kBottom, 0, -height, 0, 0)
          : app.ScaleRectWithOffset(x, y, x, y, kLeft, kBottom - height, kRight, kBottom));
}

// `menu_card` is left in place, which OnCommandButton relies on: it closes the menu first and
// reads the card afterwards.
void FieldView::CloseCommandMenus() { ShowMenu(false); }

}  // namespace vantor
