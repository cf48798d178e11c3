/*
 * Builds the controls of the duel screen, places them for the window size and keeps the hint bar
 * fitted to its text. Build comes first, then Layout, which sets the hint bar's designed place and
 * forgets the last fitted text; FitHint then starts from that place. HintBarLineWidth and
 * HintBarRect share the same margins, so the width at which a text wraps matches the widest bar.
 * Several controls occupy the same spot and rely on visibility to take turns.
 */
#include "shell/windows/duel_controls.h"

#include <algorithm>

#include "content/system_config.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/text_wrap.h"
#include "shell/windows/widget_builder.h"

namespace vantor {
namespace {

constexpr int kHintPadding = 8;  // on each side of the text

}  // namespace

// Leaves out the screen margin and the padding on both sides, so that a full line plus its padding
// ends exactly at the margins.
int HintBarLineWidth(const ScreenScale& scale) {
  return scale.ScaleRect(0, 0, kDesignWidth, kDesignHeight).getWidth() - 2 * (kScreenEdgeMargin + kHintPadding);
}

// With a design from 500 to 820, a single line of 300 pixels needs 316 and keeps the design. One
// of 310 needs 326, so on a screen with room the bar runs from 497 to 823, still centred on 660.
Rect HintBarRect(const Rect& design, int text_width, int lines, int line_height, const ScreenScale& scale) {
  const int width = std::min(text_width, HintBarLineWidth(scale)) + 2 * kHintPadding;
  // Three lines of 20 pixels need 68; a single one needs 28 and gets the design's 30.
  const int height = std::max(design.getHeight(), lines * line_height + kHintPadding);
  if (width <= design.getWidth() && lines <= 1) return design;
  const int left = design.getCenter().X - std::max(width, design.getWidth()) / 2;
  const Rect wide(left, design.UpperLeftCorner.Y, left + std::max(width, design.getWidth()),
                  design.UpperLeftCorner.Y + height);
  return KeptOnScreen(wide, scale);
}

void DuelControls::Build(const WidgetBuilder& screen) {
  const WidgetBuilder stretched = screen.Placed(Placement::kStretched);
  phase_bar = stretched.Paragraph({480, 310, 855, 330});
  BuildPhaseBar(screen.In(phase_bar).Placed(Placement::kStretched));

  // Not stretched like its neighbours, because Layout and FitHint set its place themselves.
  field_hint_text = screen.Plate({500, 60, 820, 90}, 0xc0ffffff);
  field_hint_text->setWordWrap(true);  // only once the bar is as wide as the screen
  command_menu_window = screen.Window({10, 10, 110, 179});
  command_menu_window->setDrawTitlebar(false);
  BuildCommandMenu(screen.In(command_menu_window));

  playback_bar = stretched.Panel({205, 143, 295, 273});
  BuildPlaybackBar(screen.In(playback_bar).Placed(Placement::kStretched));

  chat_window = screen.BareWindow({305, 615, 1020, 640});
  chat_edit = screen.In(chat_window).Edit({3, 2, 710, 22}, {}, GID_CHAT_INPUT);
  chat_edit->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);

  // Shares its place with chain_never_button, as shuffle_hand_button does with
  // cancel_or_finish_button, so only one of each pair should be visible. Its id is also that of
  // playback_swap_button.
  field_swap_button = stretched.Button({205, 100, 295, 135}, GID_PLAYBACK_SWAP_SIDES, kTextSwapSides);
  chain_never_button = stretched.PushButton({205, 100, 295, 135}, GID_CHAINMODE_NEVER, kTextChainNever);
  chain_always_button = stretched.PushButton({205, 140, 295, 175}, GID_CHAINMODE_ALWAYS, kTextChainAlways);
  chain_possible_button =
      stretched.PushButton({205, 180, 295, 215}, GID_CHAINMODE_WHEN_POSSIBLE, kTextChainWhenPossible);
  shuffle_hand_button = stretched.Button({205, 230, 295, 265}, GID_SHUFFLE_HAND, kTextShuffleHand);
  cancel_or_finish_button = stretched.Button({205, 230, 295, 265}, GID_CANCEL_OR_FINISH, kTextCancelPick);
  quit_screen_button = stretched.Button({205, 5, 295, 80}, GID_QUIT_SCREEN);
  hover_tip_text = screen.Tip();
  // The phase bar's buttons are hidden separately in BuildPhaseBar, so showing one takes both the
  // bar and the button.
  SetVisible({phase_bar, field_hint_text, field_swap_button, chain_never_button, chain_always_button,
              chain_possible_button, shuffle_hand_button, cancel_or_finish_button, quit_screen_button},
             false);
}

void DuelControls::FitHint(const ScreenScale& scale, CGUITrueTypeFont* font) {
  const wchar_t* text = field_hint_text->getText();
  // Compares the text itself, so an unchanged hint costs next to nothing per frame. A hidden bar
  // is left alone and fitted once it shows. A new font alone is not noticed; it takes a call of
  // Layout.
  if (!field_hint_text->isVisible() || field_hint_fitted == text) return;
  field_hint_fitted = text;
  const int line_width = HintBarLineWidth(scale);
  const int text_width = static_cast<int>(font->getDimension(text).Width);
  // Wrapped only to count lines: the bar gets the rectangle, not this string, and breaks the text
  // itself. A text that fits leaves it empty, which counts as one line.
  const std::wstring wrapped = text_width > line_width ? WrapTextToWidth(nullptr, line_width, font, text) : L"";
  const int lines = static_cast<int>(std::ranges::count(wrapped, L'\n')) + 1;
  const int line_height = static_cast<int>(font->getDimension(L"A").Height);
  field_hint_text->setRelativePosition(HintBarRect(field_hint_design, text_width, lines, line_height, scale));
}

void DuelControls::BuildPhaseBar(const WidgetBuilder& add) {
  phase_current_button = add.PushButton({0, 0, 50, 20}, GID_PHASE_CURRENT);
  phase_current_button->setPressed(true);
  // Battle and main 2 share one place, so only one of them should show at a time.
  phase_battle_button = add.Button({160, 0, 210, 20}, GID_GOTO_BATTLE, L"ＢＰ");
  phase_main2_button = add.Button({160, 0, 210, 20}, GID_GOTO_MAIN2, L"Ｍ２");
  phase_end_button = add.Button({320, 0, 370, 20}, GID_GOTO_END, L"ＥＰ");
  SetVisible({phase_current_button, phase_battle_button, phase_main2_button, phase_end_button}, false);
}

void DuelControls::BuildCommandMenu(const WidgetBuilder& add) {
  int row = 0;
  // Buttons are 20 high and 21 apart, so the tenth starts at 190, below the menu window's designed
  // height of 169. These places are only a start.
  const auto next = [&](GuiId id, SystemStringId caption) {
    return add.Button(Rect(1, 1, 99, 21) + Point(0, 21 * row++), id, caption);
  };
  cmd_activate_button = next(GID_DO_ACTIVATE, kTextActivate);
  cmd_summon_button = next(GID_DO_NORMAL_SUMMON, kTextSummon);
  cmd_special_summon_button = next(GID_DO_SPECIAL_SUMMON, kTextSpecialSummon);
  cmd_set_monster_button = next(GID_DO_SET_MONSTER, kTextSet);
  cmd_set_spell_button = next(GID_DO_SET_SPELL, kTextSet);
  cmd_reposition_button = next(GID_DO_CHANGE_POSITION, kTextFlipSummon);
  cmd_attack_button = next(GID_DO_ATTACK, kTextAttack);
  cmd_view_list_button = next(GID_DO_VIEW_LIST, kTextViewList);
  // Has the same id as cmd_activate_button and differs only in its caption, whereas the two set
  // buttons share a caption and differ in id.
  cmd_activate2_button = next(GID_DO_ACTIVATE, kTextResolveEffect);
  cmd_activate_alt_button = next(GID_DO_ACTIVATE_ALT, kTextApplyEffect);
}

void DuelControls::BuildPlaybackBar(const WidgetBuilder& add) {
  // Play and pause take turns in the first row.
  playback_resume_button = add.Button({5, 5, 85, 25}, GID_PLAYBACK_RESUME, kTextPlay);
  playback_hold_button = add.Button({5, 5, 85, 25}, GID_PLAYBACK_HOLD, kTextPause);
  playback_swap_button = add.Button({5, 30, 85, 50}, GID_PLAYBACK_SWAP_SIDES, kTextSwapSides);
  playback_step_button = add.Button({5, 55, 85, 75}, GID_PLAYBACK_STEP_ONE, kTextStepForward);
  playback_step_back_button = add.Button({5, 80, 85, 100}, GID_PLAYBACK_STEP_BACK, kTextStepBack);
  playback_quit_button = add.Button({5, 105, 85, 125}, GID_PLAYBACK_QUIT, kTextLeaveReplay);
}

void DuelControls::Layout(const ScreenScale& scale, const SystemConfig& config) {
  // At a width ratio of 1.5 the half is 240, and the rectangle handed on runs from 420 to 900
  // around 660.
  const float half_width = 160 * scale.width_ratio;
  field_hint_design =
      scale.ScaleRectKeepSize(static_cast<int>(660 - half_width), 60, static_cast<int>(660 + half_width), 90);
  field_hint_text->setRelativePosition(field_hint_design);
  // Makes the next FitHint fit a visible text again, even if it has not changed; an empty one
  // simply keeps the designed place.
  field_hint_fitted.clear();
  if (!config.resize_popup_menu) return;

  // The menu stacks the buttons that it needs, and sets its own height, when it opens.
  const int width = static_cast<int>(100 * scale.width_ratio);
  // Rows do not shrink with a small window: at a ratio of 0.5 they would be 10 high, but get 14.
  // At 1.5 they get 31.
  const int row_height = scale.height_ratio >= 0.666 ? static_cast<int>(21 * scale.height_ratio) : 14;
  command_menu_window->setRelativePosition(Rect(1, 1, width + 1, 1));
  for (irr::gui::IGUIElement* child : command_menu_window->getChildren()) {
    // Sub-elements are the window's own parts, such as its close button, and must keep their
    // places.
    if (!child->isSubElement()) child->setRelativePosition(Rect(1, 1, width, row_height));
  }
}

}  // namespace vantor
