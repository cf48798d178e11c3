/*
 * Builds two settings tabs, fits them to the window's scale and copies part of their state back
 * into the configuration. In each tab a bare window holds the controls, with a scroll bar beside
 * it as its sibling. Build must come first, since it stores the pointers and the one-line captions
 * that wrapping starts from. Layout sizes the panels before it wraps captions and places the size
 * buttons, because both go by the new panel width. HideSoundControls belongs before Layout, as
 * hidden controls are left out of the measured height.
 */
#include "shell/windows/option_panels.h"

#include <algorithm>

#include "content/system_config.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/text_wrap.h"
#include "shell/windows/widget_builder.h"

namespace vantor {
namespace {

using namespace irr::gui;

constexpr int kFullVolume = 100;
constexpr int kRowPitch = 30;
constexpr int kOverflowMargin = 5;  // below the lowest element, once the panel is scrolled to its end

// Row 3, for example, spans y 90 to 115. In the general panel rows 7 to 10 are written out by hand
// on the same pitch, since each holds more than one control.
Rect Row(int row) { return GridCell({0, 0, 260, 25}, {0, kRowPitch}, 1, row); }

IGUIWindow* AddPanel(const WidgetBuilder& screen, IGUITabControl* tabs, const Caption& title) {
  IGUITab* tab = AddTab(tabs, title);
  tab->setRelativePosition(Rect(16, 49, 299, 362));
  IGUIWindow* panel = screen.In(tab).BareWindow({0, 0, 250, 300});
  panel->setDrawBackground(false);
  panel->setVisible(true);
  return panel;
}

// The configuration holds a fraction and the bar a whole number, so 0.5 becomes 50. The maximum is
// set before the position because setPos clamps to the range.
IGUIScrollBar* AddVolume(const WidgetBuilder& add, const Rect& rect, double volume) {
  IGUIScrollBar* scroll = add.Scroll(rect, GID_SET_SOUND_LEVEL);
  scroll->setMax(kFullVolume);
  scroll->setPos(static_cast<int>(volume * kFullVolume));
  return scroll;
}

// How far down the panel's shown elements reach: hidden ones, such as the sound controls without sound, need no room.
int ShownBottom(const IGUIElement& panel) {
  int bottom = 0;
  for (const IGUIElement* child : panel.getChildren()) {
    if (child->isVisible()) bottom = std::max(bottom, child->getRelativePosition().LowerRightCorner.Y);
  }
  return bottom;
}

// At ratios of 1 the panel gets its built size, 250 by 300. The general panel with sound reaches
// down to 355, so it overflows by 55 and the bar runs to 60; without the sound controls it ends at
// 265 and needs no bar.
void LayoutPanel(const ScreenScale& scale, IGUIWindow* panel, IGUIScrollBar* scroll) {
  const int width = static_cast<int>(300 * scale.width_ratio - 50);
  const int height = static_cast<int>(365 * scale.height_ratio - 65);
  panel->setRelativePosition(Rect(0, 0, width, height));
  scroll->setRelativePosition(Rect(width + 2, 0, width + 22, height));

  const int overflow = ShownBottom(*panel) - height;
  scroll->setVisible(overflow > 0);
  if (overflow <= 0) return;
  // An arrow moves the panel by a row, a click beside the thumb by what the panel shows less a row.
  scroll->setMax(overflow + kOverflowMargin);
  scroll->setSmallStep(kRowPitch);
  // With 300 shown this is 270. The max keeps the step at a whole row when the panel is less than
  // two rows high.
  scroll->setLargeStep(std::max(height - kRowPitch, kRowPitch));
  // Matches the panel, which was put back to the top above.
  scroll->setPos(0);
}

}  // namespace

void OptionPanels::Build(const WidgetBuilder& screen, IGUITabControl* tabs, const SystemConfig& config) {
  const Rect scroll_rect(252, 0, 272, 300);
  options_panel1 = AddPanel(screen, tabs, kTextDuelTab);
  // Made in the tab and not in the panel, so it keeps still when the panel moves and is not
  // counted by ShownBottom.
  options_panel1_scroll = screen.In(options_panel1->getParent()).Scroll(scroll_rect, GID_PANEL1_SCROLL);
  BuildDuelOptions(screen.In(options_panel1), config);

  options_panel2 = AddPanel(screen, tabs, kTextGeneralTab);
  options_panel2_scroll = screen.In(options_panel2->getParent()).Scroll(scroll_rect, GID_PANEL2_SCROLL);
  BuildGeneralOptions(screen.In(options_panel2), config);
  BuildSoundOptions(screen.In(options_panel2), config);
  // Runs after the controls exist, since a check box built later would have no stored caption and
  // would not be wrapped.
  for (IGUIWindow* panel : {options_panel1, options_panel2}) {
    for (IGUIElement* child : panel->getChildren()) {
      if (child->getType() == EGUIET_CHECK_BOX)
        captions_.emplace_back(static_cast<IGUICheckBox*>(child), child->getText());
    }
  }
}

void OptionPanels::BuildDuelOptions(const WidgetBuilder& add, const SystemConfig& config) {
  opt_auto_monster_pos_check = add.Check(Row(0), kTextAutoMonsterZone, config.automonsterpos);
  opt_auto_spell_pos_check = add.Check(Row(1), kTextAutoSpellZone, config.autospellpos);
  opt_random_pos_check = add.Check(Row(2) + Point(20, 0), kTextRandomZone, config.randompos);
  opt_auto_chain_check = add.Check(Row(3), kTextAutoChain, config.autochain);
  opt_wait_chain_check = add.Check(Row(4), kTextWaitChain, config.waitchain);
  opt_show_chain_check = add.Check(Row(5), kTextStartAlwaysAsking, config.showchain);
  opt_quick_animation_check = add.Check(Row(6), kTextQuickAnimation, config.quick_animation, GID_SET_QUICK_ANIMATION);
  opt_draw_single_chain_check =
      add.Check(Row(7), kTextDrawSingleChain, config.draw_single_chain, GID_SET_DRAW_SINGLE_CHAIN);
  opt_auto_save_replay_check = add.Check(Row(8), kTextAutoSaveReplay, config.auto_save_replay);
}

void OptionPanels::BuildGeneralOptions(const WidgetBuilder& add, const SystemConfig& config) {
  opt_mute_opponent_check = add.Check(Row(0), kTextMuteOpponent, config.mute_opponent, GID_SET_MUTE_OPPONENT);
  opt_mute_spectators_check = add.Check(Row(1), kTextMuteWatchers, config.mute_spectators);
  opt_hide_player_name_check =
      add.Check(Row(2), kTextHidePlayerNames, config.hide_player_name, GID_SET_HIDE_PLAYER_NAME);
  opt_ignore_deck_changes_check = add.Check(Row(3), kTextIgnoreDeckChanges, config.ignore_deck_changes);
  // A negative limit means off; 0 and above show the box as checked.
  opt_auto_search_check = add.Check(Row(4), kTextAutoSearch, config.auto_search_limit >= 0, GID_SET_AUTO_SEARCH_LIMIT);
  opt_multiple_keywords_check =
      add.Check(Row(5), kTextMultipleKeywords, config.search_multiple_keywords > 0, GID_SET_SEARCH_MULTIPLE_KEYWORDS);
  opt_prefer_expansion_script_check =
      add.Check(Row(6), kTextPreferExpansionScripts, config.prefer_expansion_script, GID_SET_PREFER_EXPANSION_SCRIPT);

  opt_window_size_label = add.Label({23, 213, 110, 238}, kTextWindowSize);
  for (int i = 0; i < std::ssize(opt_scale_buttons); ++i) {
    // The ids from GID_SCALE_080 and the texts from kTextFirstWindowSize must run in the same
    // order without gaps. Button 3 lands at 220 to 250, the panel's built right edge.
    opt_scale_buttons[i] =
        add.Button(Rect(115, 210, 145, 235) + Point(35 * i, 0), GID_SCALE_080 + i, NthText(kTextFirstWindowSize, i));
  }

  opt_use_lflist_check = add.Check({0, 240, 110, 265}, kTextUseBanList, config.use_lflist, GID_SET_USE_LFLIST);
  opt_lflist_combo = add.Combo({115, 240, 250, 265}, GID_SET_LFLIST, /*open_rows=*/6);
  AddBanLists(opt_lflist_combo, config);
  opt_lflist_combo->setEnabled(config.use_lflist);
}

void OptionPanels::BuildSoundOptions(const WidgetBuilder& add, const SystemConfig& config) {
  opt_sound_check = add.Check({0, 270, 120, 295}, kTextSound, config.enable_sound);
  opt_sound_volume_scroll = AddVolume(add, {116, 274, 250, 291}, config.sound_volume);
  opt_music_check = add.Check({0, 300, 120, 325}, kTextMusic, config.enable_music, GID_SET_MUSIC);
  opt_music_volume_scroll = AddVolume(add, {116, 304, 250, 321}, config.music_volume);
  opt_audio_extra_check = add.Check(Row(11), kTextMusicFollowsDuel, config.audio_extra_flag);
}

void OptionPanels::Layout(const ScreenScale& scale, CGUITrueTypeFont* font) {
  for (IGUIScrollBar* volume : {opt_sound_volume_scroll, opt_music_volume_scroll}) {
    Rect rect = volume->getRelativePosition();
    // This comes to the panel's own right edge: 250 at a ratio of 1 and 190 at 0.8.
    rect.LowerRightCorner.X = static_cast<int>(300 * scale.width_ratio + 20) - 70;
    volume->setRelativePosition(rect);
  }
  LayoutPanel(scale, options_panel1, options_panel1_scroll);
  LayoutPanel(scale, options_panel2, options_panel2_scroll);
  for (IGUIWindow* panel : {options_panel1, options_panel2}) WrapCaptions(panel, font);
  PlaceScaleButtons(font);
}

// In a panel narrower than designed, the window size buttons share what the label leaves of their row.
void OptionPanels::PlaceScaleButtons(CGUITrueTypeFont* font) {
  constexpr int kDesignLeft = 115, kDesignRight = 250, kGap = 5, kTop = 210, kBottom = 235;
  const int count = static_cast<int>(opt_scale_buttons.size());
  const int panel_width = options_panel2->getRelativePosition().getWidth();
  const Rect label = opt_window_size_label->getRelativePosition();
  const int label_end =
      label.UpperLeftCorner.X + static_cast<int>(font->getDimension(opt_window_size_label->getText()).Width);
  const bool narrow = panel_width < kDesignRight;
  const int left = narrow ? std::min(kDesignLeft, label_end + kGap) : kDesignLeft;
  const int right = narrow ? panel_width - 2 : kDesignRight;
  // The gap is added once because the last button needs none after it. At full width (250 - 115 +
  // 5) / 4 gives a pitch of 35 and buttons 30 wide; in a panel of 190 with a label ending at 100
  // it is (188 - 105 + 5) / 4 = 22, and buttons 17 wide.
  const int pitch = (right - left + kGap) / count;
  for (int i = 0; i < count; ++i) {
    opt_scale_buttons[i]->setRelativePosition(Rect(left + pitch * i, kTop, left + pitch * (i + 1) - kGap, kBottom));
  }
}

// A narrow panel cuts its boxes off at its edge, so their captions break into two lines before it.
void OptionPanels::WrapCaptions(IGUIElement* panel, CGUITrueTypeFont* font) const {
  constexpr int kBoxWidth = 23;
  const int panel_width = panel->getRelativePosition().getWidth();
  for (const auto& [check, caption] : captions_) {
    if (check->getParent() != panel) continue;
    const Rect box = check->getRelativePosition();
    // The panel may end before the box does: the indented box spans 20 to 280, so in a panel of
    // 250 its caption gets 250 - 20 - 23 = 207.
    const int room = std::min(box.LowerRightCorner.X, panel_width) - box.UpperLeftCorner.X - kBoxWidth;
    // Wraps the stored caption and not the box's present text, so breaks from an earlier layout do
    // not pile up. The floor of 1 keeps the width positive in a very narrow panel.
    WrapTextToWidth(check, std::max(room, 1), font, caption);
  }
}

void OptionPanels::HideSoundControls() {
  // Cleared as well as hidden, so code that reads the boxes finds sound and music off.
  opt_sound_check->setChecked(false);
  opt_music_check->setChecked(false);
  SetEnabled({opt_sound_check, opt_music_check, opt_audio_extra_check}, false);
  SetVisible(
      {opt_sound_check, opt_music_check, opt_audio_extra_check, opt_sound_volume_scroll, opt_music_volume_scroll},
      false);
}

// Reads the boxes directly, so Build must have run. Fields not named here keep the value they had
// in config.
void OptionPanels::StoreInto(SystemConfig& config) const {
  config.automonsterpos = opt_auto_monster_pos_check->isChecked();
  config.autospellpos = opt_auto_spell_pos_check->isChecked();
  config.randompos = opt_random_pos_check->isChecked();
  config.autochain = opt_auto_chain_check->isChecked();
  config.waitchain = opt_wait_chain_check->isChecked();
  config.showchain = opt_show_chain_check->isChecked();
  config.mute_opponent = opt_mute_opponent_check->isChecked();
  config.mute_spectators = opt_mute_spectators_check->isChecked();
  config.ignore_deck_changes = opt_ignore_deck_changes_check->isChecked();
  config.auto_save_replay = opt_auto_save_replay_check->isChecked();
}

}  // namespace vantor
