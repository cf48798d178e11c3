// The field model on screen: it fills the duel screen's selection windows and receives the screen's events. Everything
// here is called with `gui_mutex` held, and nothing here waits or creates a texture.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <random>

#include "client/field/field_model.h"

namespace vantor {

enum class CancelFinish { kHidden, kCancel, kFinish };

class FieldView : public FieldModel, public irr::IEventReceiver {
 public:
  explicit FieldView(DuelScreenInfo& screen_info) : FieldModel(screen_info) {}

  // Never consumes an event: the GUI elements always see it afterwards.
  bool OnEvent(const irr::SEvent& event) override;
  // The events that mean the same on every screen. True when the caller has nothing more to do with this one.
  bool HandleSharedEvent(const irr::SEvent& event);

  // The picker lists `pickable_cards`, the viewer `viewer_cards`, the option window `option_list`.
  void OpenCardPicker(bool show_ok);
  void OpenChainPicker();
  void OpenPileViewer();
  void OpenOptionPicker(uint32_t title_description = 0);
  // Rebuilds the declaration list and `declarable_codes` from the typed text.
  void FilterDeclarable();
  void BuildHoverHint(const CardView& card, const irr::gui::IGUIElement& button, irr::gui::IGUIElement& window);

  // Shows the commands of `clicked_card` at a point of the base layout; no commands close the menu.
  void OpenCommandMenu(uint32_t commands, int x, int y);
  void CloseCommandMenus();
  void SetCancelFinishButton(CancelFinish mode);
  void SyncChainButtons();

  // Goes on with a sum selection: answers it, asks whether to go on, or offers more cards. True when the reply has
  // left.
  bool ReviewSumPick(bool in_window);
  void AnswerPickedCards();
  void AnswerPickedOption();
  // What a right click or the cancel/finish button does in the open prompt.
  void DismissOrFinishPick();

  bool picker_lists_chain = false;  // The picker was filled by OpenChainPicker, whose captions differ.

 private:
  std::mt19937 shuffle_rng_{std::random_device{}()};
};

}  // namespace vantor
