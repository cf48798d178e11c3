// What all prompts share. The first step writes the request, unless the prompt can answer itself; every later step
// checks the reply against what was offered, and refuses it without writing the request again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/objects/duel.h"

namespace vantor {

enum class PromptStep : uint16_t { kAsk = 0, kCheckReply = 1 };

inline constexpr size_t kMaxListedEntries = 255;  // Messages count their lists in one byte.

inline bool HasAsked(const ProcessingUnit& unit) { return unit.Step<PromptStep>() != PromptStep::kAsk; }

inline StepResult AwaitReply(ProcessingUnit& unit) { return unit.ContinueAt(PromptStep::kCheckReply); }

inline StepResult JudgeReply(DuelField& field, ProcessingUnit& unit, bool accepted) {
  if (accepted) return StepResult::kFinished;
  field.duel.Write(DMSG_REPLY_REJECTED);
  return AwaitReply(unit);
}

inline bool IsAnsweredByCore(const DuelField& field, uint8_t player) {
  return player == 1 && (field.options & DOPT_AUTO_ANSWER_SECOND);
}

inline StepResult AnswerWith(DuelField& field, int32_t answer) {
  field.reply.SetInt(answer);
  return StepResult::kFinished;
}

inline bool IsIndexBelow(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// Cuts the list itself, so that replies are checked against what was shown.
template <typename Entry>
void CutToListLimit(std::vector<Entry>& list) {
  if (list.size() > kMaxListedEntries) list.resize(kMaxListedEntries);
}

// Writes a count and the entries.
template <typename Entry, typename WriteEntry>
void WriteCounted(ByteWriter& out, std::vector<Entry>& list, WriteEntry write_entry) {
  CutToListLimit(list);
  out.U8(list.size());
  for (const Entry& entry : list) write_entry(entry);
}

inline void WriteCountedWords(ByteWriter& out, std::vector<uint32_t>& words) {
  WriteCounted(out, words, [&](uint32_t word) { out.U32(word); });
}

inline ByteWriter& WriteCodeAndPlace(ByteWriter& out, const DuelCard* card) {
  return out.U32(card->profile.code).U8(card->current.controller).U8(card->current.location).U8(card->Sequence());
}

}  // namespace vantor
