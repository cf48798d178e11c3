// Answering the main-phase, battle and chain prompts: through a card's or a pile's commands, or a phase button.
#include <algorithm>

#include "client/field/input/handlers.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "shell/client_app.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

// The command takes the low 16 bits and the index those above: index 3 gives 0x30000 plus the
// command. Commands without a card leave the index at 0.
int32_t CommandReply(uint16_t command, ptrdiff_t index = 0) { return static_cast<int32_t>(index << 16 | command); }

// A command that is answered with its card's index in one of the prompt's lists.
struct ListedCommand {
  GuiId button;
  uint8_t prompt;
  CardViewList PromptState::*list;
  uint16_t command;
};

// The activate buttons have no entry, because a card may have several activations and Activate has
// to find the right one.
constexpr ListedCommand kListedCommands[] = {
    {GID_DO_NORMAL_SUMMON, DMSG_PROMPT_MAIN, &PromptState::summon_list, MAIN_COMMAND_SUMMON},
    {GID_DO_SPECIAL_SUMMON, DMSG_PROMPT_MAIN, &PromptState::spsummon_list, MAIN_COMMAND_SPECIAL_SUMMON},
    {GID_DO_CHANGE_POSITION, DMSG_PROMPT_MAIN, &PromptState::reposition_list, MAIN_COMMAND_CHANGE_POSITION},
    {GID_DO_SET_MONSTER, DMSG_PROMPT_MAIN, &PromptState::mset_list, MAIN_COMMAND_SET_MONSTER},
    {GID_DO_SET_SPELL, DMSG_PROMPT_MAIN, &PromptState::sset_list, MAIN_COMMAND_SET_SPELL_TRAP},
    {GID_DO_ATTACK, DMSG_PROMPT_BATTLE, &PromptState::attack_list, BATTLE_COMMAND_ATTACK},
};

struct PhaseCommand {
  GuiId button;
  uint8_t prompt;
  uint16_t command;
};

// The button for the end phase is listed twice. The open prompt decides which of the two commands
// it sends.
constexpr PhaseCommand kPhaseCommands[] = {
    {GID_GOTO_BATTLE, DMSG_PROMPT_MAIN, MAIN_COMMAND_TO_BATTLE},
    {GID_GOTO_END, DMSG_PROMPT_MAIN, MAIN_COMMAND_TO_END},
    {GID_SHUFFLE_HAND, DMSG_PROMPT_MAIN, MAIN_COMMAND_SHUFFLE_HAND},
    {GID_GOTO_MAIN2, DMSG_PROMPT_BATTLE, BATTLE_COMMAND_TO_MAIN2},
    {GID_GOTO_END, DMSG_PROMPT_BATTLE, BATTLE_COMMAND_TO_END},
};

// Button and prompt must both match. Null means that the button has no use in the open prompt, and
// the callers then send nothing.
template <typename Command, size_t kCount>
const Command* FindForOpenPrompt(const Command (&commands)[kCount], int button) {
  const auto found = std::ranges::find_if(
      commands, [button](const Command& entry) { return entry.button == button && entry.prompt == OpenPromptType(); });
  return found != std::end(commands) ? found : nullptr;
}

// The index sent is the card's position in the prompt's own list, so that list must keep the order
// it came in. A card that is not in it is ignored.
void AnswerListedCommand(FieldView& field, int button, const CardView* card) {
  const ListedCommand* command = FindForOpenPrompt(kListedCommands, button);
  if (!command) return;
  const CardViewList& list = field.*command->list;
  const auto found = std::ranges::find(list, card);
  if (found == list.end()) return;
  SendAnswer(field, CommandReply(command->command, found - list.begin()), client_app->prompts.card_pick_window);
}

// Answers with the card's one activation of those kinds, or lets the player choose among several.
void Activate(FieldView& field, const CardView* card, std::initializer_list<ActivationKind> kinds) {
  // The two lists run parallel: the option at a position stands for the entry of `activate_list`
  // whose index is at the same position in `option_sources`. If the card has entries 1 and 4, the
  // second option means 4. Both are cleared so that nothing is left from an earlier card.
  field.option_list.clear();
  field.option_sources.clear();
  for (size_t i = 0; i < field.activate_list.size(); ++i) {
    const Activation& activation = field.activate_list[i];
    if (activation.card != card || std::ranges::count(kinds, activation.kind) == 0) continue;
    field.option_list.push_back(activation.description);
    field.option_sources.push_back(static_cast<int>(i));
  }
  // A card without a matching activation falls through both branches, so nothing is sent or
  // opened.
  if (field.option_sources.size() == 1) {
    SendAnswer(field, ActivationReply(field.option_sources[0]), client_app->prompts.card_pick_window);
  } else if (!field.option_sources.empty()) {
    HidePickerAtOnce(field);
    field.OpenOptionPicker();
    field.ready_to_confirm = false;
    // Only a forced chain takes away the way out; in the main and battle prompts the choice can be
    // cancelled.
    const bool must_choose = OpenPromptType() == DMSG_PROMPT_CHAIN && field.chain_forced;
    field.SetCancelFinishButton(must_choose ? CancelFinish::kHidden : CancelFinish::kCancel);
  }
}

// The clicked pile, unless it is one that may not be looked through.
std::span<CardView* const> ClickedPile(const FieldView& field) {
  const uint32_t location = field.click_location;
  if (!(location & kPileLocations) || (location == ZONE_GRAVE && field.grave_hidden)) return {};
  // This is a view of the field's own list, valid only until that list changes. The check above
  // also keeps Container from being asked about a place that is no pile.
  return *field.Container(field.click_controller, location);
}

CardViewList PileCardsOffering(const FieldView& field, uint32_t commands) {
  CardViewList cards;
  for (CardView* card : ClickedPile(field)) {
    if (card->command_flags & commands) cards.push_back(card);
  }
  return cards;
}

// `pickable_cards` must be filled before this call. The mode is kept because PickCommandCard later
// reads from it what a click on a listed card means.
void OpenCommandPicker(FieldView& field, CommandMode mode, const std::wstring& title) {
  field.command_mode = mode;
  field.continuous_pick = mode == CMDM_MARKER;
  client_app->prompts.card_pick_window->setText(title.c_str());
  field.OpenCardPicker(mode != CMDM_SPSUMMON_PICK);
}

void OfferPileSummons(FieldView& field) {
  field.pickable_cards = PileCardsOffering(field, CMD_SPSUMMON);
  OpenCommandPicker(field, CMDM_SPSUMMON_PICK, card_database.SystemString(kTextChooseSpecialSummon));
  field.ready_to_confirm = false;
  // The picker is opened without its OK button in this mode, so this button is the way out.
  field.SetCancelFinishButton(CancelFinish::kCancel);
}

void OfferPileActivations(FieldView& field) {
  const bool marker = field.click_location == kMarkerLocation;
  field.pickable_cards = PileCardsOffering(field, CMD_ACTIVATE | CMD_ACTIVATE_ALT);
  for (CardView* card : field.marker_activations) {
    // A card may have several activations or already be among the pile's cards, so it is added
    // only if it is not yet listed.
    if (marker && std::ranges::count(field.pickable_cards, card) == 0) field.pickable_cards.push_back(card);
  }
  field.SortCardPointers(field.pickable_cards);
  OpenCommandPicker(field, marker ? CMDM_MARKER : CMDM_PILE,
                    card_database.SystemString(marker ? kTextChooseCardToResolve : kTextChooseCardToActivate));
}

uint32_t ListCommand(const FieldView& field, bool deck_too) {
  // For a single card, the list is that of its attached cards, so it is offered only when there
  // are some.
  if (field.clicked_card) return field.clicked_card->attached_cards.empty() ? 0u : CMD_LIST;
  // ClickedPile also gives nothing for a hidden graveyard, so that is not offered either.
  return ClickedPile(field).empty() || (field.click_location == ZONE_DECK && !deck_too) ? 0u : CMD_LIST;
}

}  // namespace

// In the main and battle prompts the index is packed with the activate command, while a chain
// prompt takes it bare: index 2 is then sent as 2.
int32_t ActivationReply(int index) {
  switch (OpenPromptType()) {
    case DMSG_PROMPT_MAIN: return CommandReply(MAIN_COMMAND_ACTIVATE, index);
    case DMSG_PROMPT_BATTLE: return CommandReply(BATTLE_COMMAND_ACTIVATE, index);
    default: return index;
  }
}

void OpenPlaceCommands(FieldView& field, int x, int y) {
  // The menu hangs above the point, and a hand card is small in a small window: above the card, raised as it is
  // while the pointer holds it, the menu leaves the card in view.
  constexpr int kRaisedHandCardTop = 485;
  // Screen heights grow downwards, so the smaller value is the higher one: a click at 560 is
  // raised to 485, one at 470 stays.
  if (field.clicked_card && field.click_location == ZONE_HAND) y = std::min(y, kRaisedHandCardTop);
  uint32_t commands = ListCommand(field, client_app->screen_info.puzzle_mode);
  if (field.clicked_card) commands |= field.clicked_card->command_flags;
  // A pile offers a command as soon as one of its cards does. Which card is meant is settled
  // afterwards in the picker.
  for (const CardView* card : ClickedPile(field)) commands |= card->command_flags;
  // This replaces all that was gathered so far, the list command included.
  if (field.click_location == kMarkerLocation && !field.marker_activations.empty()) commands = CMD_PILE_ACTIVATE;
  // OnCommandButton tells a card's menu from a pile's by this mode, as the same buttons serve
  // both.
  if (commands != 0) field.command_mode = field.clicked_card ? CMDM_CARD : CMDM_PILE;
  field.OpenCommandMenu(commands, x, y);
}

void OpenPlaceListCommand(FieldView& field, int x, int y) { field.OpenCommandMenu(ListCommand(field, false), x, y); }

void OnCommandButton(FieldView& field, int id) {
  field.CloseCommandMenus();
  if (!IsCommandPrompt(OpenPromptType())) return;
  const bool for_pile = field.command_mode != CMDM_CARD;
  if (id == GID_DO_ACTIVATE || id == GID_DO_ACTIVATE_ALT) {
    field.SetCancelFinishButton(CancelFinish::kHidden);
    // For a pile the card has to be chosen first. The click in the picker then reaches Activate
    // through PickCommandCard.
    if (for_pile) return OfferPileActivations(field);
    Activate(field, field.menu_card, {id == GID_DO_ACTIVATE ? ActivationKind::kPlain : ActivationKind::kAlternative});
  } else if (id == GID_DO_SPECIAL_SUMMON && for_pile) {
    OfferPileSummons(field);
  } else {
    AnswerListedCommand(field, id, field.menu_card);
  }
}

// No prompt is checked, since this only shows cards: in the mode set here PickCommandCard does
// nothing with a click.
void OnViewListButton(FieldView& field, int) {
  field.CloseCommandMenus();
  field.pickable_cards = ListPlace(field, field.click_controller, field.click_location, field.click_sequence);
  field.SortCardPointers(field.pickable_cards);
  OpenCommandPicker(field, CMDM_LIST_VIEW, ListTitle(field.click_location, field.pickable_cards));
}

void OnPhaseButton(FieldView& field, int id) {
  const PhaseCommand* phase = FindForOpenPrompt(kPhaseCommands, id);
  if (phase) SendAnswer(field, CommandReply(phase->command));
}

void PickCommandCard(FieldView& field, CardView& card) {
  using enum ActivationKind;
  // The chain picker may be the only way to its cards, so it offers all they have.
  if (field.picker_lists_chain) return Activate(field, &card, {kPlain, kMarker, kAlternative});
  switch (field.command_mode) {
    case CMDM_PILE: return Activate(field, &card, {kPlain, kAlternative});
    case CMDM_MARKER: return Activate(field, &card, {kMarker});
    // Uses the id of the menu's button to find the same table entry, so a summon from a pile is
    // answered just like one from a card's own menu.
    case CMDM_SPSUMMON_PICK: return AnswerListedCommand(field, GID_DO_SPECIAL_SUMMON, &card);
    default: return;
  }
}

}  // namespace vantor
