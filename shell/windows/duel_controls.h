// The bars, buttons and tips that lie on the duel screen itself.
#pragma once

#include "shell/windows/widgets.h"

namespace vantor {

struct DuelControls {
  void Build(const WidgetBuilder& screen);
  void Layout(const ScreenScale& scale, const SystemConfig& config);

  irr::gui::IGUIStaticText* phase_bar = nullptr;
  irr::gui::IGUIButton* phase_current_button = nullptr;
  irr::gui::IGUIButton* phase_battle_button = nullptr;
  irr::gui::IGUIButton* phase_main2_button = nullptr;
  irr::gui::IGUIButton* phase_end_button = nullptr;

  irr::gui::IGUIWindow* command_menu_window = nullptr;
  irr::gui::IGUIButton* cmd_activate_button = nullptr;
  irr::gui::IGUIButton* cmd_summon_button = nullptr;
  irr::gui::IGUIButton* cmd_special_summon_button = nullptr;
  irr::gui::IGUIButton* cmd_set_monster_button = nullptr;
  irr::gui::IGUIButton* cmd_set_spell_button = nullptr;
  irr::gui::IGUIButton* cmd_reposition_button = nullptr;
  irr::gui::IGUIButton* cmd_attack_button = nullptr;
  irr::gui::IGUIButton* cmd_view_list_button = nullptr;
  irr::gui::IGUIButton* cmd_activate2_button = nullptr;
  irr::gui::IGUIButton* cmd_activate_alt_button = nullptr;

  irr::gui::IGUIStaticText* playback_bar = nullptr;
  irr::gui::IGUIButton* playback_resume_button = nullptr;
  irr::gui::IGUIButton* playback_hold_button = nullptr;
  irr::gui::IGUIButton* playback_step_button = nullptr;
  irr::gui::IGUIButton* playback_step_back_button = nullptr;
  irr::gui::IGUIButton* playback_swap_button = nullptr;
  irr::gui::IGUIButton* playback_quit_button = nullptr;

  irr::gui::IGUIWindow* chat_window = nullptr;
  irr::gui::IGUIEditBox* chat_edit = nullptr;

  irr::gui::IGUIButton* field_swap_button = nullptr;
  irr::gui::IGUIButton* chain_never_button = nullptr;
  irr::gui::IGUIButton* chain_always_button = nullptr;
  irr::gui::IGUIButton* chain_possible_button = nullptr;
  irr::gui::IGUIButton* shuffle_hand_button = nullptr;
  irr::gui::IGUIButton* cancel_or_finish_button = nullptr;
  irr::gui::IGUIButton* quit_screen_button = nullptr;

  irr::gui::IGUIStaticText* field_hint_text = nullptr;
  irr::gui::IGUIStaticText* hover_tip_text = nullptr;

 private:
  void BuildPhaseBar(const WidgetBuilder& add);
  void BuildCommandMenu(const WidgetBuilder& add);
  void BuildPlaybackBar(const WidgetBuilder& add);
};

}  // namespace vantor
