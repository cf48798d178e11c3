// The bars, buttons and tips that lie on the duel screen itself.
#pragma once

#include <string>

#include "client/draw/screen_scale.h"
#include "shell/windows/widgets.h"

namespace vantor {

// The chat bar spans the bottom of the screen, right of the card panel.
inline constexpr int kChatBarHeight = 25;

// Where the hint bar shows a text of `text_width` pixels in `lines` lines: in the bar as designed, or in one that is
// as wide as the text, about the same centre and inside the screen. A text wider than the screen wraps, and the bar
// then takes the screen's width and grows down to hold the lines.
Rect HintBarRect(const Rect& design, int text_width, int lines, int line_height, const ScreenScale& scale);
// The widest text that the hint bar holds in one line.
int HintBarLineWidth(const ScreenScale& scale);

struct DuelControls {
  void Build(const WidgetBuilder& screen);
  void Layout(const ScreenScale& scale, const SystemConfig& config);
  // Fits the hint bar to its present text, which `font` draws; called every frame, as many places change the text.
  void FitHint(const ScreenScale& scale, CGUITrueTypeFont* font);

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
  Rect field_hint_design;          // its place at this window size, for a short text
  std::wstring field_hint_fitted;  // the text that its place was last fitted to
  irr::gui::IGUIStaticText* hover_tip_text = nullptr;

 private:
  void BuildPhaseBar(const WidgetBuilder& add);
  void BuildCommandMenu(const WidgetBuilder& add);
  void BuildPlaybackBar(const WidgetBuilder& add);
};

}  // namespace vantor
