// The two settings tabs beside the card text and the duel log.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "shell/windows/widgets.h"

namespace vantor {

struct OptionPanels {
  void Build(const WidgetBuilder& screen, irr::gui::IGUITabControl* tabs, const SystemConfig& config);
  // Captions that would pass the panel's edge are wrapped in `font`, the font that draws them.
  void Layout(const ScreenScale& scale, CGUITrueTypeFont* font);
  void HideSoundControls();
  // Copies the settings that live in their check box alone while the program runs.
  void StoreInto(SystemConfig& config) const;

  irr::gui::IGUIWindow* options_panel1 = nullptr;
  irr::gui::IGUIScrollBar* options_panel1_scroll = nullptr;
  irr::gui::IGUICheckBox* opt_auto_monster_pos_check = nullptr;
  irr::gui::IGUICheckBox* opt_auto_spell_pos_check = nullptr;
  irr::gui::IGUICheckBox* opt_random_pos_check = nullptr;
  irr::gui::IGUICheckBox* opt_auto_chain_check = nullptr;
  irr::gui::IGUICheckBox* opt_wait_chain_check = nullptr;
  irr::gui::IGUICheckBox* opt_show_chain_check = nullptr;
  irr::gui::IGUICheckBox* opt_quick_animation_check = nullptr;
  irr::gui::IGUICheckBox* opt_draw_single_chain_check = nullptr;
  irr::gui::IGUICheckBox* opt_auto_save_replay_check = nullptr;

  irr::gui::IGUIWindow* options_panel2 = nullptr;
  irr::gui::IGUIScrollBar* options_panel2_scroll = nullptr;
  irr::gui::IGUICheckBox* opt_mute_opponent_check = nullptr;
  irr::gui::IGUICheckBox* opt_mute_spectators_check = nullptr;
  irr::gui::IGUICheckBox* opt_hide_player_name_check = nullptr;
  irr::gui::IGUICheckBox* opt_ignore_deck_changes_check = nullptr;
  irr::gui::IGUICheckBox* opt_auto_search_check = nullptr;
  irr::gui::IGUICheckBox* opt_multiple_keywords_check = nullptr;
  irr::gui::IGUICheckBox* opt_prefer_expansion_script_check = nullptr;
  irr::gui::IGUIStaticText* opt_window_size_label = nullptr;
  std::array<irr::gui::IGUIButton*, 4> opt_scale_buttons{};
  irr::gui::IGUICheckBox* opt_use_lflist_check = nullptr;
  irr::gui::IGUIComboBox* opt_lflist_combo = nullptr;
  irr::gui::IGUICheckBox* opt_sound_check = nullptr;
  irr::gui::IGUIScrollBar* opt_sound_volume_scroll = nullptr;
  irr::gui::IGUICheckBox* opt_music_check = nullptr;
  irr::gui::IGUIScrollBar* opt_music_volume_scroll = nullptr;
  irr::gui::IGUICheckBox* opt_audio_extra_check = nullptr;

 private:
  void WrapCaptions(irr::gui::IGUIElement* panel, CGUITrueTypeFont* font) const;
  void PlaceScaleButtons(CGUITrueTypeFont* font);
  void BuildDuelOptions(const WidgetBuilder& add, const SystemConfig& config);
  void BuildGeneralOptions(const WidgetBuilder& add, const SystemConfig& config);
  void BuildSoundOptions(const WidgetBuilder& add, const SystemConfig& config);

  // Each box with its caption in one line, as built.
  std::vector<std::pair<irr::gui::IGUICheckBox*, std::wstring>> captions_;
};

}  // namespace vantor
