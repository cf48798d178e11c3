// Gives a chosen answer to the prompt on screen the way a player would: through the field, its menus and its windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "client/field/field_view.h"
#include "tests/client/duel/user_hand.h"
#include "tests/support/duel/prompt.h"

namespace vantor {

// Lives for one prompt. The caller holds `gui_mutex`.
class GuiPlayer {
 public:
  GuiPlayer(ClientApp& app, const Prompt& prompt) : app_(app), prompt_(prompt) {}

  // `reply` is what the core should receive. Throws when the screen offers no way to give it.
  void Give(const ByteBuffer& reply);

 private:
  void GiveCommand(int command, int index);
  void GiveCardCommand(const OfferedCard& offered, irr::gui::IGUIButton* menu_button);
  void GiveChain(int32_t index);
  void Activate(const OfferedCard& offered, int index);
  void GiveCards(ByteSpan indexes);
  void GiveCounters(ByteReader counts);
  void GiveOrder(const ByteBuffer& places);
  void GiveZones(ByteReader zones);
  void GiveOption(size_t index);
  void GiveNumber(int index);
  void GiveBits(uint32_t mask, std::span<irr::gui::IGUICheckBox* const> boxes);
  void GiveCardCode(uint32_t code);

  const CardView& CardOf(const OfferedCard& offered) const;
  // In the picker while that is open, else on the field.
  void ClickCard(const CardView& card);
  void AnswerQuery(bool yes);

  ClientApp& app_;
  const Prompt& prompt_;
  FieldView& field_ = *app_.field_view;
  const PromptWindows& windows_ = app_.prompts;
  const DuelControls& controls_ = app_.controls;
  UserHand hand_{app_};
};

}  // namespace vantor
