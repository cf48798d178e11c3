// The windows in which a duel asks the player for a decision.
#pragma once

#include <array>
#include <span>

#include "client/draw/screen_scale.h"
#include "shell/windows/widgets.h"

namespace vantor {

// How many options, and how many cards, a window shows at once; its scroll bar reaches the rest.
inline constexpr int kChoiceSlots = 5;
inline constexpr int kCardSlots = 5;

struct PromptWindows {
  void Build(const WidgetBuilder& screen);
  // Keeps the card windows and the position window off the buttons of the left panel, which end at
  // `panel_buttons` on the screen.
  void Layout(const ScreenScale& scale, const Rect& panel_buttons);
  // Empty for a window that shows no cards.
  std::span<CGUIPictureButton* const> PictureButtonsOf(const irr::gui::IGUIElement* window) const;

  irr::gui::IGUIWindow* hand_game_window = nullptr;
  std::array<irr::gui::IGUIButton*, 3> hand_sign_buttons{};

  irr::gui::IGUIWindow* first_turn_window = nullptr;
  irr::gui::IGUIButton* go_first_button = nullptr;
  irr::gui::IGUIButton* go_second_button = nullptr;

  irr::gui::IGUIWindow* concede_window = nullptr;
  irr::gui::IGUIStaticText* concede_text = nullptr;
  irr::gui::IGUIButton* concede_confirm_button = nullptr;
  irr::gui::IGUIButton* concede_decline_button = nullptr;

  irr::gui::IGUIWindow* choice_window = nullptr;
  irr::gui::IGUIStaticText* choice_text = nullptr;
  irr::gui::IGUIButton* choice_confirm_button = nullptr;
  irr::gui::IGUIButton* choice_back_button = nullptr;
  irr::gui::IGUIButton* choice_forward_button = nullptr;
  std::array<irr::gui::IGUIButton*, kChoiceSlots> choice_buttons{};
  irr::gui::IGUIScrollBar* choice_scroll = nullptr;

  // Face-up attack, face-down attack, face-up defence, face-down defence.
  irr::gui::IGUIWindow* position_window = nullptr;
  std::array<CGUIPictureButton*, 4> position_buttons{};

  irr::gui::IGUIWindow* card_pick_window = nullptr;
  std::array<irr::gui::IGUIStaticText*, kCardSlots> pick_labels{};
  std::array<CGUIPictureButton*, kCardSlots> pick_cards{};
  irr::gui::IGUIScrollBar* pick_scroll = nullptr;
  irr::gui::IGUIButton* pick_ok_button = nullptr;
  irr::gui::IGUIStaticText* pick_tip_text = nullptr;

  irr::gui::IGUIWindow* card_view_window = nullptr;
  std::array<irr::gui::IGUIStaticText*, kCardSlots> view_labels{};
  std::array<CGUIPictureButton*, kCardSlots> view_cards{};
  irr::gui::IGUIScrollBar* view_scroll = nullptr;
  irr::gui::IGUIButton* view_ok_button = nullptr;

  irr::gui::IGUIWindow* announce_number_window = nullptr;
  irr::gui::IGUIComboBox* announce_number_combo = nullptr;
  std::array<irr::gui::IGUIButton*, 12> announce_number_buttons{};
  irr::gui::IGUIButton* announce_number_ok_button = nullptr;

  irr::gui::IGUIWindow* announce_card_window = nullptr;
  irr::gui::IGUIEditBox* announce_card_edit = nullptr;
  irr::gui::IGUIListBox* announce_card_list = nullptr;
  irr::gui::IGUIButton* announce_card_ok_button = nullptr;

  // Box i stands for bit i.
  irr::gui::IGUIWindow* announce_attribute_window = nullptr;
  std::array<irr::gui::IGUICheckBox*, kAttributeChoices> attribute_checks{};
  irr::gui::IGUIWindow* announce_race_window = nullptr;
  std::array<irr::gui::IGUICheckBox*, kRaceChoices> race_checks{};

 private:
  void BuildOpeningWindows(const WidgetBuilder& screen);
  void BuildQuestionWindows(const WidgetBuilder& screen);
  void BuildCardWindows(const WidgetBuilder& screen);
  void BuildAnnounceWindows(const WidgetBuilder& screen);
};

}  // namespace vantor
