// The prompts that are answered with a command on a card: main phase, battle, and adding to the chain.
#include <algorithm>
#include <vector>

#include "client/net/analyser/duel_message.h"
#include "client/net/client_random.h"
#include "client/net/pending_reply.h"

namespace vantor {
namespace {

struct OfferedEffect {
  Activation activation;
  uint32_t code = 0;
};
using OfferedEffects = std::vector<OfferedEffect>;

// The kind is a flag inside the code, so it is tested first and then masked off, which leaves a
// plain card code.
OfferedEffect ReadCommandEffect(DuelMessage& m) {
  const auto [card, code] = m.ReadListedCard();
  const ActivationKind kind = (code & CODE_OWNER_RELATIVE) ? ActivationKind::kMarker : ActivationKind::kPlain;
  return {{card, m.ReadU32(), kind}, code & CODE_MASK};
}

// Here the kind has a byte of its own ahead of the card, so the code needs no mask.
OfferedEffect ReadChainEffect(DuelMessage& m) {
  const uint8_t entry = m.ReadU8();
  const auto [card, code] = m.ReadLocatedCard();
  const ActivationKind kind = entry == CHAIN_ENTRY_OWNER_RELATIVE ? ActivationKind::kMarker
                              : entry == CHAIN_ENTRY_RESET        ? ActivationKind::kAlternative
                                                                  : ActivationKind::kPlain;
  return {{card, m.ReadU32(), kind}, code};
}

// Cards elsewhere, such as in the hand or on the field, need no mark on a pile.
void MarkPileOf(FieldModel& field, const CardView& card) {
  if (card.location == ZONE_GRAVE) field.pile_marks[kMarkGrave] = true;
  if (card.location == ZONE_REMOVED) field.pile_marks[kMarkBanished] = true;
  if (card.location == ZONE_EXTRA) field.pile_marks[kMarkExtra] = true;
}

// A deck card is unknown until it is offered.
void MarkPileOrDeck(FieldModel& field, CardView& card, uint32_t code) {
  if (card.location != ZONE_DECK) return MarkPileOf(field, card);
  card.AssignCode(code);
  field.pile_marks[kMarkDeck] = true;
}

// True when the effect is offered on its card, and not through the activation marker.
bool ListEffect(FieldModel& field, const OfferedEffect& effect) {
  const auto& [card, description, kind] = effect.activation;
  // Both kinds go into this list, in the order of the message; only the way they are offered
  // differs below.
  field.activate_list.push_back(effect.activation);
  if (kind != ActivationKind::kMarker) {
    // The flags are added, so a card with a plain and an alternative effect keeps both commands.
    card->command_flags |= kind == ActivationKind::kAlternative ? CMD_ACTIVATE_ALT : CMD_ACTIVATE;
    return true;
  }
  card->activation_code = effect.code;
  field.marker_activations.push_back(card);
  field.pile_marks[kMarkActivationMarker] = true;
  return false;
}

// Replaces whatever an earlier prompt offered.
void BeginCommands(FieldModel& field, const OfferedEffects& effects) {
  // What follows only appends to lists and adds flags, so the reset has to come first.
  field.ResetCommandLists();
  for (const OfferedEffect& effect : effects) {
    const CardView& card = *effect.activation.card;
    // ListEffect stands first in the condition because it must run for each effect, also for one
    // on the opponent's card, which then marks no pile.
    if (ListEffect(field, effect) && card.controller == kLocalSide) MarkPileOf(field, card);
  }
}

// A card may be in several of these lists. One that can be both summoned and set ends up with both
// flags.
void ListCommand(CardViewList& list, const std::vector<ListedCard>& cards, CommandFlag command) {
  for (const ListedCard& listed : cards) {
    list.push_back(listed.card);
    listed.card->command_flags |= command;
  }
}

void OfferPhase(irr::gui::IGUIButton* button, bool allowed) {
  // A phase that is not allowed leaves its button as it was; nothing is hidden here.
  if (!allowed) return;
  button->setVisible(true);
  button->setEnabled(true);
  button->setPressed(false);
}

ListedCard ReadAttacker(DuelMessage& m) {
  const ListedCard attacker = m.ReadListedCard();
  m.Skip(1);  // whether it may attack directly
  return attacker;
}

void OnBattlePrompt(DuelMessage& m) {
  m.SkipPlayer();
  const OfferedEffects effects = m.ReadList(ReadCommandEffect);
  const auto attackers = m.ReadList(ReadAttacker);
  const bool to_main2 = m.ReadU8();
  const bool to_end = m.ReadU8();
  if (!m.ok()) return;

  BeginCommands(m.field, effects);
  ListCommand(m.field.attack_list, attackers, CMD_ATTACK);
  OfferPhase(m.app.controls.phase_main2_button, to_main2);
  OfferPhase(m.app.controls.phase_end_button, to_end);
  m.AwaitReply();
}

// A pendulum summon is offered on the card in the left pendulum zone.
bool IsLeftScale(const FieldModel& field, const CardView& card) {
  // Layout 0 has a pendulum slot of its own. In the others the left scale is slot 0 of the spell
  // zones, where other cards can lie too, so the type is tested as well, and a card that is
  // equipped to another does not count.
  const int left_slot = field.Layout() == 0 ? SEQ_OLD_PENDULUM_LEFT : 0;
  return card.location == ZONE_SPELL && card.Sequence() == left_slot && (card.type & CTYPE_PENDULUM) &&
         !card.equip_host;
}

void OnMainPrompt(DuelMessage& m) {
  // The five lists have the same format and are told apart only by their order, so these reads
  // must stay in the order of the message.
  const auto read_cards = [&m] { return m.ReadList(&DuelMessage::ReadListedCard); };
  m.SkipPlayer();
  const auto summons = read_cards();
  const auto special_summons = read_cards();
  const auto repositions = read_cards();
  const auto monster_sets = read_cards();
  const auto spell_sets = read_cards();
  const OfferedEffects effects = m.ReadList(ReadCommandEffect);
  const bool to_battle = m.ReadU8();
  const bool to_end = m.ReadU8();
  const bool may_shuffle = m.ReadU8();
  if (!m.ok()) return;

  FieldView& field = m.field;
  BeginCommands(field, effects);
  ListCommand(field.summon_list, summons, CMD_SUMMON);
  ListCommand(field.spsummon_list, special_summons, CMD_SPSUMMON);
  ListCommand(field.reposition_list, repositions, CMD_REPOS);
  ListCommand(field.mset_list, monster_sets, CMD_MSET);
  ListCommand(field.sset_list, spell_sets, CMD_SSET);
  for (const auto& [card, code] : special_summons) {
    // Unlike the other commands, a special summon may be offered on a card in a pile, which needs
    // a mark to be found. The code is passed along for cards in the deck.
    MarkPileOrDeck(field, *card, code);
    // Adding the controller to the index gives each side a mark of its own.
    if (IsLeftScale(field, *card)) field.pile_marks[kMarkPendulum + card->controller] = true;
  }
  OfferPhase(m.app.controls.phase_battle_button, to_battle);
  OfferPhase(m.app.controls.phase_end_button, to_end);
  // Unlike the phase buttons, this one is also hidden when the message does not allow it.
  m.app.controls.shuffle_hand_button->setVisible(may_shuffle);
  m.AwaitReply();
}

struct ChainOffer {
  // The count of notable effects has this value when the question is which trigger goes on the chain next.
  static constexpr int kTriggerOrder = 127;

  OfferedEffects effects;
  int notable = 0;
  bool forced = false;
};

// The order of the tests decides between the modes. A forced chain or a choice of triggers is
// never passed. Next, the "possible" mode asks whenever there is any effect, even if the "never"
// mode is on too. Without a mode, an offer of two effects with a notable count of 0 is passed,
// while a count of 1 leads to the question.
bool PassesUnasked(const ClientApp& app, const ChainOffer& offer) {
  if (offer.forced || offer.notable == ChainOffer::kTriggerOrder) return false;
  if (app.chain_mode_possible && !offer.effects.empty()) return false;
  return app.chain_mode_never || (!app.chain_mode_always && (offer.effects.empty() || offer.notable == 0));
}

// A pause before passing keeps the opponent from telling that there was nothing to chain.
int PassDelay(const ClientApp& app) {
  constexpr uint32_t kShortest = 20, kLongest = 40;
  // In the "never" mode the pass leaves at once, whatever the option says.
  if (!app.options.opt_wait_chain_check->isChecked() || app.chain_mode_never) return 0;
  return static_cast<int>(ClientRandomInRange(client_rng, kShortest, kLongest));
}

// Only a forced chain is answered this way, and either of the two asking modes leaves the choice
// to the player.
bool ChainsUnasked(const ClientApp& app, const ChainOffer& offer) {
  return offer.forced && app.options.opt_auto_chain_check->isChecked() && !app.chain_mode_always &&
         !app.chain_mode_possible;
}

std::wstring ChainQuestion(const DuelMessage& m, const ChainOffer& offer) {
  // An offer without effects gets this far when the "always" mode keeps it from being passed, so
  // the question is only whether to look at the field.
  if (offer.effects.empty()) return SystemText(kTextNothingToActivate) + L"\n" + SystemText(kTextAskLookAtField);
  if (offer.notable != ChainOffer::kTriggerOrder) return m.memory.event_line + L"\n" + SystemText(kTextAskChain);
  return m.memory.event_line + L"\n" + SystemText(kTextAskUseTriggers) + L"\n" + SystemText(kTextTriggerChanceNote);
}

void OpenChainWindow(FieldView& field) {
  field.command_mode = CMDM_PILE;
  field.pickable_cards.clear();
  for (const Activation& activation : field.activate_list) {
    // A card with several effects is in the activation list once for each, but the picker shows it
    // once. The search keeps the cards in the order of the message.
    if (std::ranges::count(field.pickable_cards, activation.card) == 0) field.pickable_cards.push_back(activation.card);
  }
  field.OpenChainPicker();
}

// Offers the effects on their cards and opens what the player needs to choose: the picker if a
// material is among them, else the question. A forced chain without materials gets neither, since
// it cannot be declined, and the hint alone tells the player to choose.
void AskToChain(DuelMessage& m, const ChainOffer& offer) {
  FieldView& field = m.field;
  bool offers_material = false;  // which cannot be clicked on the field
  for (const OfferedEffect& effect : offer.effects) {
    CardView& card = *effect.activation.card;
    card.picked = false;
    // An effect on the activation marker leaves its card unpickable and its pile unmarked.
    if (!ListEffect(field, effect)) continue;
    card.pickable = true;
    MarkPileOrDeck(field, card, effect.code);
    offers_material |= card.location == ZONE_OVERLAY;
  }
  // One effect on the marker is enough to change the hint from activating to resolving.
  m.ShowFieldHint(
      SystemText(field.marker_activations.empty() ? kTextChooseEffectToActivate : kTextChooseEffectToResolve));
  if (offers_material) {
    // Backing out of the picker leads to the question.
    m.app.SetQueryText(ChainQuestion(m, offer));
    OpenChainWindow(field);
  } else if (!offer.forced) {
    m.app.ShowQuery(ChainQuestion(m, offer));
  }
  m.AwaitReply();
}

void OnChainPrompt(DuelMessage& m) {
  constexpr size_t kTimingBytes = 8;
  ChainOffer offer;
  m.SkipPlayer();
  // The count stands apart from its entries, with two more bytes and the timing between them, so
  // ReadList cannot be used here.
  const int count = m.ReadU8();
  offer.notable = m.ReadU8();
  offer.forced = m.ReadU8();
  m.Skip(kTimingBytes);
  offer.effects = m.ReadEach(count, ReadChainEffect);
  if (!m.ok()) return;

  m.field.ResetChainMarks();
  // Set before the automatic answers, so that it matches the latest prompt whichever way that is
  // answered.
  m.field.chain_forced = offer.forced;
  // Both automatic answers return before any effect is listed, so no card is left pickable by a
  // prompt that the player never saw.
  if (PassesUnasked(m.app, offer)) return m.Answer(kReplyCancel, PassDelay(m.app));
  if (ChainsUnasked(m.app, offer)) return m.Answer(0);
  AskToChain(m, offer);
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_PROMPT_BATTLE, OnBattlePrompt},
    {DMSG_PROMPT_MAIN, OnMainPrompt},
    {DMSG_PROMPT_CHAIN, OnChainPrompt},
};

}  // namespace

MessageHandlers CommandPromptHandlers() { return kHandlers; }

}  // namespace vantor
