/*
 * Turns a decided reply back into the clicks, keystrokes and selections that make the client send
 * it; no reply is sent from here. Give reads the bytes by the type of the prompt and passes them
 * to a helper, which works the field, the menus and the windows. Indexes in a reply refer to the
 * lists of the prompt, and CardOf and ClickCard lead from there to a card on screen. Visibility is
 * asked again between clicks, since a click can open or close a window.
 */
#include "tests/client/duel/gui_player.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

#include "client/net/pending_reply.h"
#include "content/card_database.h"
#include "engine_ext/gui/picture_button.h"

namespace vantor {
namespace {

template <typename List, typename Value>
int IndexIn(const List& list, const Value& value) {
  const auto found = std::ranges::find(list, value);
  if (found == list.end()) throw std::runtime_error("the window does not list the choice");
  return static_cast<int>(found - list.begin());
}

}  // namespace

void GuiPlayer::Give(const ByteBuffer& reply) {
  ByteReader reader(reply);
  // A reader of its own, so that `reader` still stands at the first byte for counters and zones.
  const int32_t number = ByteReader(reply).ReadI32();
  const bool declines = reply == IntReply(kDecline);
  hand_.Settle();
  switch (prompt_.type) {
    case DMSG_PROMPT_MAIN:
    // The low half is the command and the high half the index: 0x20005 is command 5 with card 2,
    // counted from 0.
    case DMSG_PROMPT_BATTLE: return GiveCommand(number & 0xffff, number >> 16);
    case DMSG_PROMPT_CHAIN: return GiveChain(number);
    case DMSG_PROMPT_EFFECT_YESNO:
    case DMSG_PROMPT_YESNO: return AnswerQuery(number != 0);
    case DMSG_PROMPT_OPTION: return GiveOption(number);
    case DMSG_PROMPT_CARDS:
    case DMSG_PROMPT_TRIBUTE:
    case DMSG_PROMPT_PICK_UNPICK:
      return declines ? hand_.Click(controls_.cancel_or_finish_button) : GiveCards(ByteSpan(reply).subspan(1));
    // The bytes for the cards already chosen come after the first byte and need no click: with two
    // of them, the clicks start at the fourth byte.
    case DMSG_PROMPT_SUM: return GiveCards(ByteSpan(reply).subspan(1 + prompt_.chosen.size()));
    case DMSG_PROMPT_COUNTERS: return GiveCounters(reader);
    case DMSG_PROMPT_ORDER: return declines ? hand_.RightClick() : GiveOrder(reply);
    case DMSG_PROMPT_ZONE:
    case DMSG_PROMPT_ZONE_DISABLE: return GiveZones(reader);
    // The reply is a single bit: 4 has two zeros below it and leads to the third button.
    case DMSG_PROMPT_POSITION: return hand_.Click(windows_.position_buttons.at(std::countr_zero<uint32_t>(number)));
    case DMSG_PROMPT_RACE: return GiveBits(number, windows_.race_checks);
    case DMSG_PROMPT_ATTRIBUTE: return GiveBits(number, windows_.attribute_checks);
    case DMSG_PROMPT_CARD_CODE: return GiveCardCode(number);
    case DMSG_PROMPT_NUMBER: return GiveNumber(number);
    case DMSG_HAND_GAME_PROMPT: return hand_.Click(windows_.hand_sign_buttons.at(number - 1));
    default: throw std::runtime_error("not a prompt");
  }
}

void GuiPlayer::GiveCommand(int command, int index) {
  const DuelControls& gui = controls_;
  // By MAIN_COMMAND_ and by BATTLE_COMMAND_.
  const std::array main_buttons = {gui.cmd_summon_button,      gui.cmd_special_summon_button, gui.cmd_reposition_button,
                                   gui.cmd_set_monster_button, gui.cmd_set_spell_button,      gui.cmd_activate_button,
                                   gui.phase_battle_button,    gui.phase_end_button,          gui.shuffle_hand_button};
  const std::array battle_buttons = {gui.cmd_activate_button, gui.cmd_attack_button, gui.phase_main2_button,
                                     gui.phase_end_button};
  irr::gui::IGUIButton* button =
      prompt_.type == DMSG_PROMPT_MAIN ? main_buttons.at(command) : battle_buttons.at(command);
  const OfferedCards& cards = prompt_.commands[command].cards;
  if (cards.empty()) return hand_.Click(button);
  if (button == gui.cmd_activate_button) return Activate(cards[index], index);
  GiveCardCommand(cards[index], button);
}

void GuiPlayer::GiveCardCommand(const OfferedCard& offered, irr::gui::IGUIButton* menu_button) {
  const CardView& card = CardOf(offered);
  ClickCard(card);
  hand_.Click(menu_button);
  // A click on a pile does not single out a card, so the card is clicked again, now in the picker
  // if that has opened.
  if (card.location & kPileLocations) ClickCard(card);
}

void GuiPlayer::GiveChain(int32_t index) {
  if (index != kDecline) {
    if (app_.dialogs.query_window->isVisible()) AnswerQuery(true);
    return Activate(prompt_.cards[index], index);
  }
  // The first right click closes the picker, the second brings the question up.
  if (windows_.card_pick_window->isVisible()) {
    hand_.RightClick();
    hand_.RightClick();
  }
  AnswerQuery(false);
}

void GuiPlayer::Activate(const OfferedCard& offered, int index) {
  const ActivationKind kind = field_.activate_list.at(index).kind;
  if (windows_.card_pick_window->isVisible()) {
    ClickCard(CardOf(offered));
  } else if (kind == ActivationKind::kMarker) {
    hand_.ClickPlace(kLocalSide, kMarkerLocation, 0);
    hand_.Click(controls_.cmd_activate2_button);
    ClickCard(CardOf(offered));
  } else {
    GiveCardCommand(offered,
                    kind == ActivationKind::kPlain ? controls_.cmd_activate_button : controls_.cmd_activate_alt_button);
  }
  // Several effects of one card leave the choice to a window. With sources 3 and 5, offer 5 is
  // option 1, counted from 0.
  if (windows_.choice_window->isVisible()) GiveOption(IndexIn(field_.option_sources, index));
}

// A sum prompt asks whether to go on each time the cards are enough.
void GuiPlayer::GiveCards(ByteSpan indexes) {
  const irr::gui::IGUIWindow& question = *app_.dialogs.query_window;
  const OfferedCards& cards = prompt_.cards;
  for (const size_t index : indexes) {
    if (question.isVisible()) AnswerQuery(true);
    // Indexes past the offered cards run on into the chosen ones: with five offered, 6 is the
    // second chosen.
    ClickCard(CardOf(index < cards.size() ? cards[index] : prompt_.chosen.at(index - cards.size())));
  }
  // The last card can complete the answer by itself, and then there is nothing left to confirm.
  if (!IsPromptOpen()) return;
  if (question.isVisible()) return AnswerQuery(false);
  hand_.Click(windows_.card_pick_window->isVisible() ? windows_.pick_ok_button : controls_.cancel_or_finish_button);
}

void GuiPlayer::GiveCounters(ByteReader counts) {
  for (const OfferedCard& holder : prompt_.cards) {
    // One click for each counter: counts of 2, 0 and 1 click the first card twice and the third
    // once.
    for (int left = counts.ReadU16(); left > 0; --left) ClickCard(CardOf(holder));
  }
}

void GuiPlayer::GiveOrder(const ByteBuffer& places) {
  // The reply gives each card its place, while the clicks have to come in order of place. With
  // places 2, 0, 1 the cards are clicked in the order 1, 2, 0.
  for (uint8_t place = 0; place < places.size(); ++place) ClickCard(CardOf(prompt_.cards[IndexIn(places, place)]));
}

void GuiPlayer::GiveZones(ByteReader zones) {
  while (zones.remaining() > 0) {
    // Braces evaluate from left to right, so the bytes are read in the order of the reply.
    const PackedLocation zone = {zones.ReadU8(), zones.ReadU8(), zones.ReadU8()};
    hand_.ClickPlace(app_.ViewSideOf(zone.controller), zone.location, zone.sequence);
  }
}

void GuiPlayer::GiveOption(size_t index) {
  if (windows_.choice_confirm_button->isVisible()) {
    for (size_t page = 0; page < index; ++page) hand_.Click(windows_.choice_forward_button);
    return hand_.Click(windows_.choice_confirm_button);
  }
  hand_.Scroll(windows_.choice_scroll, index);
  // The bar may stop short of `index` near the end of the list: for option 6 and a bar at 4, the
  // third button is the one.
  hand_.Click(windows_.choice_buttons.at(index - windows_.choice_scroll->getPos()));
}

void GuiPlayer::GiveNumber(int index) {
  if (windows_.announce_number_combo->isVisible()) {
    windows_.announce_number_combo->setSelected(index);
  } else {
    // The buttons go by the number itself, from 1: an announced 4 is the button at 3, wherever it
    // stands among the options.
    hand_.Click(windows_.announce_number_buttons.at(prompt_.options[index] - 1));
  }
  hand_.Click(windows_.announce_number_ok_button);
}

void GuiPlayer::GiveBits(uint32_t mask, std::span<irr::gui::IGUICheckBox* const> boxes) {
  for (size_t bit = 0; bit < boxes.size(); ++bit) {
    // Bit n stands for box n, so a mask of 5 ticks the first and the third. A click toggles, so
    // the boxes have to start clear.
    if (mask >> bit & 1) hand_.Click(boxes[bit]);
  }
}

void GuiPlayer::GiveCardCode(uint32_t code) {
  hand_.Click(windows_.announce_card_edit);
  hand_.Type(card_database.CardName(code));
  // The row is looked up by code after the typing; rows and codes have to be in the same order.
  windows_.announce_card_list->setSelected(IndexIn(field_.declarable_codes, code));
  hand_.Click(windows_.announce_card_ok_button);
}

const CardView& GuiPlayer::CardOf(const OfferedCard& offered) const {
  const auto [player, location, sequence, material] = offered.place;
  const CardView* card = field_.FindPlayerCard(player, location, sequence, material);
  if (!card) throw std::runtime_error("an offered card is not on the field");
  return *card;
}

void GuiPlayer::ClickCard(const CardView& card) {
  constexpr int kScrollPerCard = 10;
  if (!windows_.card_pick_window->isVisible()) return hand_.ClickPlace(card.controller, card.location, card.Sequence());
  const int index = IndexIn(field_.pickable_cards, &card);
  hand_.Scroll(windows_.pick_scroll, index * kScrollPerCard);
  // Ten units of the bar move the list by one card. For card 7 with the bar stopped at 50, the
  // first card shown is 5 and the button is 2.
  hand_.Click(windows_.pick_cards.at(index - windows_.pick_scroll->getPos() / kScrollPerCard));
}

void GuiPlayer::AnswerQuery(bool yes) {
  hand_.Click(yes ? app_.dialogs.query_yes_button : app_.dialogs.query_no_button);
}

}  // namespace vantor
