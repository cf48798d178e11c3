// Summons as they begin and as they succeed. The cards themselves are moved by other messages.
#include "client/net/analyser/duel_message.h"

namespace vantor {
namespace {

void ShowSummoned(DuelMessage& m, AnimationState style, uint32_t code, int progress = 0) {
  m.ShowPicture(style, code, progress);
  m.Wait(kLongMoveWait);
}

// The location is read only to step past it, since the callers leave the field alone. The code
// means nothing until the caller has asked ok().
uint32_t ReadSummonedCode(DuelMessage& m) {
  const uint32_t code = m.ReadU32();
  m.ReadLocation();
  return code;
}

void OnSummoning(DuelMessage& m) {
  const uint32_t code = ReadSummonedCode(m);
  if (!m.ok()) return;
  m.Sound(SFX_SUMMON);
  m.memory.event_line = SystemText(kTextEventSummoning, card_database.CardName(code));
  ShowSummoned(m, AnimationState::kStandUp, code);
}

void OnSpecialSummoning(DuelMessage& m) {
  constexpr int kStartSize = 1;
  const uint32_t code = ReadSummonedCode(m);
  if (!m.ok()) return;
  const CardRecord* record = card_database.FindCardRecord(code);
  // A code without a record falls back to the ordinary sound.
  m.Sound(record && (record->type & CTYPE_TOKEN) ? SFX_TOKEN : SFX_SPECIAL_SUMMON);
  m.memory.event_line = SystemText(kTextEventSpecialSummoning, card_database.CardName(code));
  // A monster that the opponent summons face down has no code, and no picture to show.
  if (code != 0) ShowSummoned(m, AnimationState::kGrow, code, kStartSize);
}

// Unlike the two handlers above, this one changes the card on the field. Code and position are set
// before the move, so that the card turns to its new face, and the picture comes only after the
// wait for that move.
void OnFlipSummoning(DuelMessage& m) {
  const uint32_t code = m.ReadU32();
  const PackedLocation place = m.ReadLocation();
  CardView* card = m.CardAt(place);
  if (!m.ok()) return;
  card->AssignCode(code);
  card->position = place.position;
  m.Sound(SFX_FLIP_SUMMON);
  m.memory.event_line = SystemText(kTextEventFlipSummoning, card_database.CardName(code));
  m.Move(*card, kLongMove);
  m.Wait(kLongMoveWait);
  ShowSummoned(m, AnimationState::kStandUp, code);
}

// The text is a template argument so that one body serves three entries of the table. Nothing is
// read from the message: the handler only replaces the event line that the start of the summon
// wrote.
template <SystemStringId Text>
void OnSummoned(DuelMessage& m) {
  m.memory.event_line = SystemText(Text);
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_SUMMONING, OnSummoning},
    {DMSG_SUMMONED, OnSummoned<kTextEventSummoned>},
    {DMSG_SPECIAL_SUMMONING, OnSpecialSummoning},
    {DMSG_SPECIAL_SUMMONED, OnSummoned<kTextEventSpecialSummoned>},
    {DMSG_FLIP_SUMMONING, OnFlipSummoning},
    {DMSG_FLIP_SUMMONED, OnSummoned<kTextEventFlipSummoned>},
};

}  // namespace

MessageHandlers SummonHandlers() { return kHandlers; }

}  // namespace vantor
