// The prompts that are answered with one number: commands, yes or no, an option, or an effect to chain.
#include <algorithm>
#include <array>

#include "core/operations/prompt_protocol.h"

namespace vantor {
namespace {

// The two yes-or-no prompts accept just 0 for no and this 1 for yes, and it is also the answer the
// core gives in a player's place.
constexpr int32_t kYes = 1;

// Serves every prompt here except the chain prompt; a field that a prompt has no use for keeps its
// default. RunYesNoPrompt takes a null card as the sign to leave the card's code and location out
// of the message.
struct Question {
  uint8_t player = 0;
  uint32_t text = 0;
  DuelCard* card = nullptr;
};

struct ChainChoice {
  uint8_t player = 0;
  uint8_t offered_count = 0;
  bool forced = false;
};

// An effect that has lost its card is listed under the stand-in card, which has no code and no place.
const DuelCard* ListedHandler(const DuelEffect* effect) {
  const DuelCard* handler = effect->GetHandler();
  return handler ? handler : effect->field().temp_card;
}

// Sorts the caller's own list rather than a copy, because the reply names an effect by its
// position in the written order and is judged and used against that same list.
void WriteActivatableEffects(ByteWriter& out, ChainLinkVector& candidates) {
  SortChainCandidates(candidates);
  WriteCounted(out, candidates, [&](const ChainLink& link) {
    const DuelCard* handler = ListedHandler(link.effect);
    const CardSnapshot& place = handler->current;
    // The flag shares a word with the card code, so whoever reads the message has to split it off
    // before looking up the card.
    out.U32(handler->profile.code | (link.effect->HasProperty(EFP_OWNER_RELATIVE) ? CODE_OWNER_RELATIVE : 0));
    out.U8(place.controller).U8(place.location).U8(handler->Sequence()).U32(link.effect->description);
  });
}

// By their MAIN_COMMAND_ number.
std::array<CardVector*, MAIN_COMMAND_ACTIVATE> MainCommandLists(FlowState& flow) {
  // The position in this array is both the command number in a reply and the order in which
  // PromptIdleCommand writes the lists. Entry 2 is repositionable_cards, for example, and moving
  // it would change the message and the meaning of the replies together.
  return {&flow.summonable_cards, &flow.spsummonable_cards, &flow.repositionable_cards, &flow.msetable_cards,
          &flow.ssetable_cards};
}

// Asked once for the flag in the prompt and again when the reply is judged, so an offer and its
// acceptance follow one rule. MayShuffleHand is used the same way.
bool MayEnterBattle(const DuelField& field) { return field.phase == STEP_MAIN1 && field.flow.bp_allowed; }

bool MayShuffleHand(const DuelField& field, uint8_t player) {
  return field.hand_shuffle_allowed && field.players[player].hand.size() > 1;
}

// The reply holds two 16-bit numbers, the command and then an index into that command's list. For
// entering battle, ending the turn's phase or shuffling, the index is ignored.
bool IsOfferedMainCommand(DuelField& field, uint8_t player) {
  const uint16_t command = field.reply.U16(0);
  const uint16_t index = field.reply.U16(1);
  switch (command) {
    case MAIN_COMMAND_ACTIVATE: return index < field.flow.select_chains.size();
    case MAIN_COMMAND_TO_BATTLE: return MayEnterBattle(field);
    case MAIN_COMMAND_TO_END: return field.flow.ep_allowed;
    case MAIN_COMMAND_SHUFFLE_HAND: return MayShuffleHand(field, player);
    // The command is compared first because it then indexes the array. With three cards in
    // summonable_cards, command 0 passes with index 2 and is turned down with index 3.
    default: return command < MAIN_COMMAND_ACTIVATE && index < MainCommandLists(field.flow)[command]->size();
  }
}

bool IsOfferedBattleCommand(const DuelField& field) {
  const uint16_t index = field.reply.U16(1);
  switch (field.reply.U16(0)) {
    case BATTLE_COMMAND_ACTIVATE: return index < field.flow.select_chains.size();
    case BATTLE_COMMAND_ATTACK: return index < field.flow.attackable_cards.size();
    case BATTLE_COMMAND_TO_MAIN2: return field.flow.to_main2_allowed;
    case BATTLE_COMMAND_TO_END: return field.flow.ep_allowed;
    default: return false;
  }
}

// The first call writes the question and waits; a later call finds it asked and judges the reply.
// A question that the core answers itself gets yes, and no message is written.
StepResult RunYesNoPrompt(DuelField& field, ProcessingUnit& unit, uint8_t message_type) {
  if (HasAsked(unit)) return JudgeReply(field, unit, field.reply.Int() == 0 || field.reply.Int() == kYes);
  const auto& question = unit.State<Question>();
  if (IsAnsweredByCore(field, question.player)) return AnswerWith(field, kYes);
  ByteWriter out = field.duel.Write(message_type).U8(question.player);
  if (question.card) out.U32(question.card->profile.code).Location(question.card->GetPackedLocation());
  out.U32(question.text);
  // Overwrites what an earlier prompt left in the buffer, so that an old 0 or 1 cannot pass for
  // the answer to this question.
  field.reply.SetInt(ReplyBuffer::kCancelled);
  return AwaitReply(unit);
}

uint8_t ChainEntryKind(const DuelEffect* effect) {
  // Tested before the type, so an owner-relative effect that also has an action is listed as
  // owner-relative.
  if (effect->HasProperty(EFP_OWNER_RELATIVE)) return CHAIN_ENTRY_OWNER_RELATIVE;
  return effect->HasType(EFT_HAS_ACTION) ? CHAIN_ENTRY_ACTIVATION : CHAIN_ENTRY_RESET;
}

// The core takes the first candidate, but adds no more than one link to a chain unless it must.
int32_t AutomaticChainAnswer(const FlowState& flow, const ChainChoice& choice) {
  const bool has_link =
      std::ranges::any_of(flow.chain, [&](const ChainLink& link) { return link.triggering_player == choice.player; });
  // An empty list is declined even when the choice is forced, since there is no candidate 0. With
  // two candidates and one link of this player already on the chain, the answer is 0 if forced and
  // cancelled if not.
  return !flow.select_chains.empty() && (choice.forced || !has_link) ? 0 : ReplyBuffer::kCancelled;
}

}  // namespace

void DuelField::QueueSelectIdleCommand(uint8_t player) { AddUnit(PROC_SELECT_IDLE_COMMAND).With(Question{player}); }

StepResult DuelField::PromptIdleCommand(ProcessingUnit& unit) {
  const uint8_t player = unit.State<Question>().player;
  // The reply is judged against the same flow lists the message was written from, so they must not
  // change while the prompt waits.
  if (HasAsked(unit)) return JudgeReply(*this, unit, IsOfferedMainCommand(*this, player));
  ByteWriter out = duel.Write(DMSG_PROMPT_MAIN).U8(player);
  for (CardVector* cards : MainCommandLists(flow)) {
    WriteCounted(out, *cards, [&](const DuelCard* card) { WriteCodeAndPlace(out, card); });
  }
  WriteActivatableEffects(out, flow.select_chains.links());
  out.U8(MayEnterBattle(*this)).U8(flow.ep_allowed).U8(MayShuffleHand(*this, player));
  return AwaitReply(unit);
}

void DuelField::QueueSelectBattleCommand(uint8_t player) { AddUnit(PROC_SELECT_BATTLE_COMMAND).With(Question{player}); }

StepResult DuelField::PromptBattleCommand(ProcessingUnit& unit) {
  if (HasAsked(unit)) return JudgeReply(*this, unit, IsOfferedBattleCommand(*this));
  ByteWriter out = duel.Write(DMSG_PROMPT_BATTLE).U8(unit.State<Question>().player);
  WriteActivatableEffects(out, flow.select_chains.links());
  // An attackable card has one byte more than a card in the main phase lists, its direct_attack_ok
  // flag.
  WriteCounted(out, flow.attackable_cards,
               [&](const DuelCard* card) { WriteCodeAndPlace(out, card).U8(card->direct_attack_ok); });
  out.U8(flow.to_main2_allowed).U8(flow.ep_allowed);
  return AwaitReply(unit);
}

void DuelField::QueueSelectEffectYesNo(uint8_t player, DuelCard* card, uint32_t text) {
  AddUnit(PROC_SELECT_EFFECT_YES_NO).With(Question{player, text, card ? card : temp_card});
}

StepResult DuelField::PromptEffectYesNo(ProcessingUnit& unit) {
  return RunYesNoPrompt(*this, unit, DMSG_PROMPT_EFFECT_YESNO);
}

void DuelField::QueueSelectYesNo(uint8_t player, uint32_t text) {
  AddUnit(PROC_SELECT_YES_NO).With(Question{player, text});
}

StepResult DuelField::PromptYesNo(ProcessingUnit& unit) { return RunYesNoPrompt(*this, unit, DMSG_PROMPT_YESNO); }

void DuelField::QueueSelectOption(uint8_t player) { AddUnit(PROC_SELECT_OPTION).With(Question{player}); }

StepResult DuelField::PromptOption(ProcessingUnit& unit) {
  if (HasAsked(unit)) return JudgeReply(*this, unit, IsIndexBelow(reply.Int(), flow.select_options.size()));
  const uint8_t player = unit.State<Question>().player;
  // Comes before the check for an empty list, so that a prompt without options finishes with the
  // cancelled value and not with a leftover number.
  reply.SetInt(ReplyBuffer::kCancelled);
  if (flow.select_options.empty()) return StepResult::kFinished;
  if (IsAnsweredByCore(*this, player)) return AnswerWith(*this, 0);
  WriteCountedWords(duel.Write(DMSG_PROMPT_OPTION).U8(player), flow.select_options);
  return AwaitReply(unit);
}

void DuelField::QueueSelectChain(uint8_t player, uint8_t offered_count, bool forced) {
  AddUnit(PROC_SELECT_CHAIN).With(ChainChoice{player, offered_count, forced});
}

StepResult DuelField::PromptSelectChain(ProcessingUnit& unit) {
  const auto& choice = unit.State<ChainChoice>();
  ChainLinkVector& candidates = flow.select_chains.links();
  if (HasAsked(unit)) {
    const bool passed = !choice.forced && reply.IsCancelled();
    return JudgeReply(*this, unit, passed || IsIndexBelow(reply.Int(), candidates.size()));
  }
  // The core answers before the list is sorted or cut, so its 0 means the candidate that stood
  // first when the prompt began.
  if (IsAnsweredByCore(*this, choice.player)) return AnswerWith(*this, AutomaticChainAnswer(flow, choice));
  SortChainCandidates(candidates);
  // Cut after sorting, so the sort order decides which candidates are dropped. The list itself
  // shrinks, and a reply is later judged against the shortened list.
  CutToListLimit(candidates);
  ByteWriter out = duel.Write(DMSG_PROMPT_CHAIN).U8(choice.player).U8(candidates.size());
  out.U8(choice.offered_count).U8(choice.forced);
  // The asked player's timing goes first, then the other player's. For player 1 these are
  // hint_timing[1] and hint_timing[0].
  out.U32(hint_timing[choice.player]).U32(hint_timing[1 - choice.player]);
  for (const ChainLink& link : candidates) {
    const DuelCard* handler = ListedHandler(link.effect);
    out.U8(ChainEntryKind(link.effect)).U32(handler->profile.code).Location(handler->GetPackedLocation());
    out.U32(link.effect->description);
  }
  reply.SetInt(ReplyBuffer::kCancelled);
  return AwaitReply(unit);
}

}  // namespace vantor
