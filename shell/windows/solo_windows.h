// What a player does alone: replays, puzzles and duels against a bot.
#pragma once

#include "shell/windows/widgets.h"

namespace vantor {

// Two windows and their contents, as plain pointers that Build fills in. The Irrlicht element tree
// holds the widgets, so nothing is released here.
struct SoloWindows {
  // Call it once, after the settings are loaded, since they decide which widgets exist.
  void Build(const WidgetBuilder& screen, const SystemConfig& config);

  irr::gui::IGUIWindow* replay_window = nullptr;
  irr::gui::IGUIListBox* replay_list = nullptr;
  irr::gui::IGUIButton* replay_open_button = nullptr;
  irr::gui::IGUIButton* replay_remove_button = nullptr;
  irr::gui::IGUIButton* replay_rename_button = nullptr;
  irr::gui::IGUIButton* replay_back_button = nullptr;
  irr::gui::IGUIButton* replay_export_button = nullptr;
  irr::gui::IGUIStaticText* replay_info_text = nullptr;
  irr::gui::IGUIEditBox* replay_start_turn_edit = nullptr;

  // Holds the puzzle tab and, if enabled, the bot tab in one tab control, so showing or hiding
  // this window affects both.
  irr::gui::IGUIWindow* single_window = nullptr;
  irr::gui::IGUIListBox* puzzle_list = nullptr;
  irr::gui::IGUIButton* puzzle_open_button = nullptr;
  irr::gui::IGUIButton* puzzle_back_button = nullptr;
  irr::gui::IGUIStaticText* puzzle_info_text = nullptr;
  irr::gui::IGUICheckBox* puzzle_option_check = nullptr;

  // These two always exist; without the bot tab they are hidden.
  irr::gui::IGUIButton* bot_launch_button = nullptr;
  irr::gui::IGUIButton* bot_back_button = nullptr;

  // Null unless `enable_bot_mode` is set.
  irr::gui::IGUIListBox* bot_list = nullptr;
  irr::gui::IGUIStaticText* bot_info_text = nullptr;
  irr::gui::IGUIComboBox* bot_category_combo = nullptr;
  irr::gui::IGUIComboBox* bot_deck_combo = nullptr;
  // Entry i stands for rule 3 + i, so whoever reads the selected index has to add 3.
  irr::gui::IGUIComboBox* bot_rule_combo = nullptr;
  irr::gui::IGUICheckBox* bot_option_check = nullptr;
  irr::gui::IGUICheckBox* bot_skip_deck_check = nullptr;
  irr::gui::IGUICheckBox* bot_keep_order_check = nullptr;

 private:
  void BuildReplayWindow(const WidgetBuilder& add);
  // Runs just when `enable_bot_mode` is set; otherwise Build makes the two buttons itself.
  void BuildBotTab(const WidgetBuilder& add, const SystemConfig& config);
  void BuildPuzzleTab(const WidgetBuilder& add);
};

}  // namespace vantor
