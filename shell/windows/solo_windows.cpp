#include "shell/windows/solo_windows.h"

#include "content/system_config.h"
#include "shell/windows/widget_builder.h"

namespace vantor {
namespace {

// The bot tab and the puzzle tab are laid out alike.
const Rect kTabList(10, 10, 350, 350);
const Rect kTabInfoLabel(360, 10, 550, 30);
const Rect kTabInfoText(360, 40, 560, 160);
const Rect kTabOkButton(459, 301, 569, 326);
const Rect kTabBackButton(459, 331, 569, 356);

}  // namespace

// The settings are read here once, so changing `enable_bot_mode` afterwards neither adds nor
// removes the tab.
void SoloWindows::Build(const WidgetBuilder& screen, const SystemConfig& config) {
  const WidgetBuilder centred = screen.Placed(Placement::kMenu);
  replay_window = centred.Window({220, 100, 800, 520}, kTextReplays);
  BuildReplayWindow(screen.In(replay_window));

  single_window = centred.Window({220, 100, 800, 520}, kTextSinglePlayer);
  const WidgetBuilder add = screen.In(single_window);
  irr::gui::IGUITabControl* tabs = add.Tabs({0, 20, 579, 419});
  if (config.enable_bot_mode) {
    BuildBotTab(screen.In(AddTab(tabs, kTextBotTab)), config);
  } else {
    // With no bot tab to hold them, these hang from the window itself. They let other code use
    // both pointers without checking the setting.
    bot_launch_button = add.Button({}, GID_NONE);
    bot_back_button = add.Button({}, GID_NONE);
    SetVisible({bot_launch_button, bot_back_button}, false);
  }
  // The puzzle tab comes last, so its index is 1 with the bot tab and 0 without it.
  BuildPuzzleTab(screen.In(AddTab(tabs, kTextPuzzleTab)));
}

void SoloWindows::BuildReplayWindow(const WidgetBuilder& add) {
  replay_list = add.DenseList({10, 30, 350, 400}, GID_REPLAYS_LIST);
  replay_open_button = add.Button({470, 355, 570, 380}, GID_REPLAYS_OPEN, kTextOpenReplay);
  replay_remove_button = add.Button({360, 355, 460, 380}, GID_REPLAYS_REMOVE, kTextDeleteReplay);
  replay_rename_button = add.Button({360, 385, 460, 410}, GID_REPLAYS_RENAME, kTextRenameReplay);
  replay_back_button = add.Button({470, 385, 570, 410}, GID_REPLAYS_BACK, kTextLeaveReplay);
  replay_export_button = add.Button({470, 325, 570, 350}, GID_REPLAYS_EXPORT_DECKS, kTextExportDecks);
  // The fixed headings are not kept in members: nothing here changes them later, and their parent
  // holds them.
  add.Paragraph({360, 30, 570, 50}, kTextReplayInfo);
  replay_info_text = add.Paragraph({360, 60, 570, 320});
  add.Paragraph({360, 275, 570, 295}, kTextStartTurn);
  replay_start_turn_edit = add.Edit({360, 300, 460, 320});
}

void SoloWindows::BuildBotTab(const WidgetBuilder& add, const SystemConfig& config) {
  constexpr int kOpenRows = 6;
  bot_list = add.DenseList(kTabList, GID_BOTS_LIST);
  bot_launch_button = add.Button(kTabOkButton, GID_BOTS_LAUNCH, kTextOk);
  // Shares its id with the back button of the puzzle tab, so a handler that goes by id treats both
  // alike.
  bot_back_button = add.Button(kTabBackButton, GID_PUZZLES_BACK, kTextExit);
  add.Paragraph(kTabInfoLabel, kTextBotInfo);
  bot_info_text = add.Paragraph(kTabInfoText);
  bot_category_combo = add.Combo({360, 95, 560, 120}, GID_BOTS_DECK_CATEGORY, kOpenRows);
  bot_deck_combo = add.Combo({360, 130, 560, 155}, GID_NONE, kOpenRows);
  // The two combo boxes cover y 95 to 155, inside the info text's 40 to 160, so they start hidden
  // to leave the text readable.
  SetVisible({bot_category_combo, bot_deck_combo}, false);
  bot_rule_combo = add.Combo({360, 165, 560, 190}, GID_BOTS_RULE);
  AddRules(bot_rule_combo, /*oldest_rule=*/3, config);
  bot_option_check = add.Check({360, 200, 560, 220}, kTextBotOption);
  bot_skip_deck_check = add.Check({360, 230, 560, 250}, kTextSkipDeckCheck);
  bot_keep_order_check = add.Check({360, 260, 560, 280}, kTextKeepDeckOrder);
}

// Uses the bot tab's rectangles except for the description, which runs on to 255 and stops 5 short
// of the check box at 260.
void SoloWindows::BuildPuzzleTab(const WidgetBuilder& add) {
  puzzle_list = add.DenseList(kTabList, GID_PUZZLES_LIST);
  puzzle_open_button = add.Button(kTabOkButton, GID_PUZZLES_OPEN, kTextOk);
  puzzle_back_button = add.Button(kTabBackButton, GID_PUZZLES_BACK, kTextExit);
  add.Paragraph(kTabInfoLabel, kTextPuzzleInfo);
  // A puzzle's description may fill the room down to its option.
  puzzle_info_text = add.Paragraph({kTabInfoText.UpperLeftCorner, {kTabInfoText.LowerRightCorner.X, 255}});
  puzzle_option_check = add.Check({360, 260, 560, 280}, kTextPuzzleDeckAppend);
}

}  // namespace vantor
