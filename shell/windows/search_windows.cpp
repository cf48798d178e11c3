/*
 * Creates the deck builder's search controls once in Build and later lines up the category window
 * in Layout. Build makes the result scroll bar and two panels, then has its helpers fill the
 * search panel and create the category and marker windows. Those two windows hang from the parent
 * of `screen` rather than from the search panel, so they may reach beyond its edges. Layout reads
 * the button and the window that Build stored, so Build has to run first.
 */
#include "shell/windows/search_windows.h"

#include <algorithm>

#include "content/ban_list.h"
#include "content/card_database.h"
#include "content/system_config.h"
#include "shell/windows/widget_builder.h"

namespace vantor {
namespace {

constexpr int kOpenRows = 10;
constexpr int kResultOrders = 4;
// Build and Layout both use this height. 32 boxes in 4 columns make 8 rows of 25, which end at
// 205; the OK button takes 210 to 235, and 10 remain below.
constexpr int kCategoryWindowHeight = 245;

}  // namespace

void SearchWindows::Build(const WidgetBuilder& screen, const SystemConfig& config) {
  const WidgetBuilder stretched = screen.Placed(Placement::kStretched);
  result_scroll = stretched.Scroll({999, 161, 1019, 629}, GID_DECK_SCROLL, /*large_step=*/10);
  // Panel hides what it makes, but Scroll does not, so the bar is hidden here.
  result_scroll->setVisible(false);
  result_order_panel = stretched.Panel({930, 132, 1020, 156});
  result_order_combo =
      screen.In(result_order_panel).Placed(Placement::kStretched).Combo({5, 2, 85, 22}, GID_RESULT_ORDER, kOpenRows);
  AddItems(result_order_combo, kTextFirstResultOrder, kResultOrders);

  search_panel = stretched.Panel({610, 5, 1020, 130});
  // In resets the placement to kFixed, so Placed has to follow it; in the opposite order the
  // stretching would be lost.
  const WidgetBuilder panel = screen.In(search_panel).Placed(Placement::kStretched);
  BuildFilterLists(panel);
  BuildFilterFields(panel, config);
  BuildCategoryFilter(screen);
  BuildMarkerFilter(screen);
}

// kTextAny goes in first wherever it is offered, because Irrlicht selects the first item of an
// empty combo box: the filters start out unrestricted.
void SearchWindows::BuildFilterLists(const WidgetBuilder& add) {
  add.RowLabel({10, 4, 45, 24}, kTextFilterKind);
  filter_type_combo = add.Combo({45, 4, 125, 24}, GID_FILTER_TYPE);
  for (const SystemStringId kind : {kTextAny, kTextKindMonster, kTextKindSpell, kTextKindTrap}) {
    AddItem(filter_type_combo, kind);
  }
  filter_type2_combo = add.Combo({128, 4, 258, 24}, GID_FILTER_TYPE2, kOpenRows);
  AddItem(filter_type2_combo, kTextAny);

  add.RowLabel({263, 4, 303, 24}, kTextFilterLimit);
  filter_limit_combo = add.Combo({303, 4, 405, 24}, GID_FILTER_LIMIT, kOpenRows);
  for (const SystemStringId limit : {kTextAny, kTextForbidden, kTextLimitedToOne, kTextLimitedToTwo}) {
    AddItem(filter_limit_combo, limit);
  }
  // The + 1 includes kCardPoolShared itself. Four limit entries precede the pools, so pool p sits
  // at index 4 + p.
  AddItems(filter_limit_combo, kTextFirstCardPool, kCardPoolShared + 1);

  add.RowLabel({10, 28, 60, 48}, kTextFilterAttribute);
  filter_attribute_combo = add.Combo({60, 28, 195, 48}, GID_FILTER_ATTRIBUTE, kOpenRows);
  AddItem(filter_attribute_combo, kTextAny);
  // kTextAny shifts the entries by one: bit 2 stands at index 3 and carries the mask 4 as its
  // data.
  for (int bit = 0; bit < kAttributeChoices; ++bit) {
    AddItem(filter_attribute_combo, card_database.AttributeText(1u << bit), 1u << bit);
  }

  add.RowLabel({10, 52, 60, 72}, kTextFilterRace);
  filter_race_combo = add.Combo({60, 52, 195, 72}, GID_FILTER_RACE, kOpenRows);
  AddItem(filter_race_combo, kTextAny);
  for (int bit = 0; bit < kRaceChoices; ++bit) AddItem(filter_race_combo, card_database.RaceText(1u << bit), 1u << bit);
}

// Four of the edit boxes share GID_FILTER_VALUE, so the id alone does not tell which of them sent
// an event.
void SearchWindows::BuildFilterFields(const WidgetBuilder& add, const SystemConfig& config) {
  add.RowLabel({205, 28, 260, 48}, kTextFilterAttack);
  filter_attack_edit = add.Edit({260, 28, 340, 48}, {}, GID_FILTER_VALUE);
  add.RowLabel({205, 52, 260, 72}, kTextFilterDefense);
  filter_defense_edit = add.Edit({260, 52, 340, 72}, {}, GID_FILTER_VALUE);
  add.RowLabel({10, 76, 60, 96}, kTextFilterLevel);
  filter_star_edit = add.Edit({60, 76, 95, 96}, {}, GID_FILTER_VALUE);
  add.RowLabel({105, 76, 155, 96}, kTextFilterScale);
  filter_scale_edit = add.Edit({155, 76, 195, 96}, {}, GID_FILTER_VALUE);
  add.RowLabel({205, 76, 260, 96}, kTextFilterKeywords);
  search_keyword_edit = add.Edit({260, 76, 390, 96}, {}, GID_SEARCH_TEXT);

  category_filter_open_button = add.Button({345, 28, 390, 72}, GID_CATEGORY_FILTER_OPEN, kTextFilterEffects);
  // The clear button takes 205 to 255, so the search button starts at 260 beside it; without it,
  // the search button takes over that room.
  const int search_left = config.separate_clear_button ? 260 : 205;
  search_start_button = add.Button({search_left, 100, 390, 120}, GID_SEARCH_START, kTextSearch);
  if (config.separate_clear_button)
    filter_clear_button = add.Button({205, 100, 255, 120}, GID_FILTER_CLEAR, kTextClear);
  marker_filter_open_button = add.Button({60, 100, 195, 120}, GID_MARKER_FILTER_OPEN, kTextFilterMarkers);
}

// The texts are measured first because the widest one sets the width of the columns and so of the
// window. A widest text of 60 gives columns of 100 and a window of 416. The corner at 0, 0 is
// provisional until Layout runs.
void SearchWindows::BuildCategoryFilter(const WidgetBuilder& screen) {
  constexpr int kColumns = 4;
  constexpr int kRoomForBox = 40;
  const int count = static_cast<int>(category_filter_checks.size());
  int column = 0;
  for (int i = 0; i < count; ++i)
    column = std::max(column, screen.TextWidth(NthText(kTextFirstCategory, i)) + kRoomForBox);

  const int width = kColumns * column + 16;
  category_filter_window = screen.BareWindow({0, 0, width, kCategoryWindowHeight});
  const WidgetBuilder add = screen.In(category_filter_window);
  // A second coat, or the texts underneath would mingle with those of the boxes.
  add.Label({1, 1, width - 1, kCategoryWindowHeight - 1})->setDrawBackground(true);
  // The button and boxes come after the background label, since Irrlicht draws children in the
  // order they were added.
  category_filter_ok_button = add.Button({width / 2 - 50, 210, width / 2 + 50, 235}, GID_CATEGORY_FILTER_OK, kTextOk);
  for (int i = 0; i < count; ++i) {
    category_filter_checks[i] =
        add.Check(GridCell({10, 5, 10 + column, 30}, {column, 25}, kColumns, i), NthText(kTextFirstCategory, i));
  }
}

void SearchWindows::BuildMarkerFilter(const WidgetBuilder& screen) {
  constexpr int kCentreCell = 4;
  constexpr std::array kArrows = {L"↖", L"↑", L"↗", L"←", L"→", L"↙", L"↓", L"↘"};
  const auto cell = [](int index) { return GridCell({10, 10, 40, 40}, {35, 35}, 3, index); };

  marker_filter_window = screen.Placed(Placement::kCentred).BareWindow({700, 30, 820, 150});
  const WidgetBuilder add = screen.In(marker_filter_window);
  marker_filter_ok_button = add.Button(cell(kCentreCell), GID_MARKER_FILTER_OK, kTextOk);
  for (int i = 0; i < std::ssize(marker_buttons); ++i) {
    // Cell 4 belongs to the OK button, so later arrows move on by one: arrow 3 takes cell 3, arrow
    // 4 cell 5 and arrow 7 cell 8.
    marker_buttons[i] = add.PushButton(cell(i < kCentreCell ? i : i + 1), GID_NONE, kArrows[i]);
  }
}

// The category filter hangs from the middle of the button that opens it.
void SearchWindows::Layout() {
  // A screen position becomes a relative one below, which fits as long as the window's parent
  // starts at the screen's top left corner.
  const Rect button = category_filter_open_button->getAbsolutePosition();
  const int right = button.LowerRightCorner.X;
  const int top = button.LowerRightCorner.Y - button.getHeight() / 2;
  // The width depends on the measured texts, so it is read back from the window.
  const int width = category_filter_window->getRelativePosition().getWidth();
  category_filter_window->setRelativePosition(Rect(right - width, top, right, top + kCategoryWindowHeight));
}

}  // namespace vantor
