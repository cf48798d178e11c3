// The prompts in which a player declares races, attributes, a card or a number. An accepted declaration is made public.
#include <algorithm>
#include <bit>

#include "core/operations/announce_filter.h"
#include "core/operations/prompt_protocol.h"

namespace vantor {
namespace {

// Asks a player to declare something and publishes the answer once it passes. A Queue method
// stores a Declaration in a unit; the matching Prompt method sends the request on its first run
// and, run again with a reply, judges it through JudgeDeclaration. Races and attributes are bit
// masks kept in the unit, while cards and numbers are checked against flow.select_options, which
// must stay unchanged between request and reply.
struct Declaration {
  uint8_t player = 0;
  uint16_t count = 0;
  uint32_t allowed = 0;
};

StepResult JudgeDeclaration(DuelField& field, ProcessingUnit& unit, bool accepted, uint8_t hint, uint32_t declared) {
  if (accepted) field.WriteHint(hint, unit.State<Declaration>().player, declared);
  return JudgeReply(field, unit, accepted);
}

// Bits outside `known` are neither counted nor refused.
StepResult RunMaskDeclaration(DuelField& field, ProcessingUnit& unit, uint32_t known, uint8_t request, uint8_t hint) {
  const auto& declaration = unit.State<Declaration>();
  // Capped so that the demand can be met: with three known bits allowed and a count of 5, the
  // player is asked for 3. Judging works out the same number again from the unchanged state.
  const int count = std::min<int>(declaration.count, std::popcount(declaration.allowed & known));
  if (!HasAsked(unit)) {
    field.duel.Write(request).U8(declaration.player).U8(count).U32(declaration.allowed);
    return AwaitReply(unit);
  }
  const auto answer = static_cast<uint32_t>(field.reply.Int());
  // Takes exactly `count` known bits, none outside the mask. With 0b0110 allowed and a count of 1,
  // 0b0010 passes, 0b0001 is not allowed and 0b0110 has a bit too many.
  const bool accepted = (answer & known & ~declaration.allowed) == 0 && std::popcount(answer & known) == count;
  return JudgeDeclaration(field, unit, accepted, hint, answer);
}

StepResult AskWithOptions(DuelField& field, ProcessingUnit& unit, uint8_t request) {
  WriteCountedWords(field.duel.Write(request).U8(unit.State<Declaration>().player), field.flow.select_options);
  return AwaitReply(unit);
}

}  // namespace

void DuelField::QueueAnnounceRace(uint8_t player, uint16_t count, uint32_t allowed) {
  AddUnit(PROC_ANNOUNCE_RACE).With(Declaration{player, count, allowed});
}

StepResult DuelField::PromptAnnounceRace(ProcessingUnit& unit) {
  return RunMaskDeclaration(*this, unit, RACE_ALL, DMSG_PROMPT_RACE, HINT_DECLARED_RACE);
}

void DuelField::QueueAnnounceAttribute(uint8_t player, uint16_t count, uint32_t allowed) {
  AddUnit(PROC_ANNOUNCE_ATTRIBUTE).With(Declaration{player, count, allowed});
}

StepResult DuelField::PromptAnnounceAttribute(ProcessingUnit& unit) {
  return RunMaskDeclaration(*this, unit, ATTRIBUTE_ALL, DMSG_PROMPT_ATTRIBUTE, HINT_DECLARED_ATTRIBUTE);
}

void DuelField::QueueAnnounceCard(uint8_t player) { AddUnit(PROC_ANNOUNCE_CARD).With(Declaration{player}); }

StepResult DuelField::PromptAnnounceCard(ProcessingUnit& unit) {
  if (!HasAsked(unit)) return AskWithOptions(*this, unit, DMSG_PROMPT_CARD_CODE);
  const auto code = static_cast<uint32_t>(reply.Int());
  const CardProfile card = CallCardProfileLoader(code);
  // The options are the filter program here. A profile with code 0 is refused before the program
  // runs.
  const bool accepted = card.code != 0 && IsDeclarable(card, flow.select_options);
  return JudgeDeclaration(*this, unit, accepted, HINT_DECLARED_CODE, code);
}

void DuelField::QueueAnnounceNumber(uint8_t player) { AddUnit(PROC_ANNOUNCE_NUMBER).With(Declaration{player}); }

StepResult DuelField::PromptAnnounceNumber(ProcessingUnit& unit) {
  if (!HasAsked(unit)) return AskWithOptions(*this, unit, DMSG_PROMPT_NUMBER);
  const bool accepted = IsIndexBelow(reply.Int(), flow.select_options.size());
  // The reply is an index: with options 3, 5 and 8, a 1 declares 5. A refused index must not read
  // the list.
  return JudgeDeclaration(*this, unit, accepted, HINT_DECLARED_NUMBER, accepted ? flow.select_options[reply.Int()] : 0);
}

}  // namespace vantor
