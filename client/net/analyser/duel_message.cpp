#include "client/net/analyser/duel_message.h"

#include <bit>
#include <utility>

#include "client/net/pending_reply.h"
#include "common/byte_writer.h"

namespace vantor {

DuelMessage::DuelMessage(ByteSpan body, AnalyserMemory& kept) : ByteReader(body), memory(kept) {
  // What a hurry left to the next frame is laid out before anything is animated from it.
  if (!Hurried()) field.RelayoutIfPending();
}

void DuelMessage::Require(bool condition) {
  if (!condition) Fail();
}

int DuelMessage::SideOf(uint8_t player) {
  Require(player < PLAYER_NONE);
  return ok() ? app.ViewSideOf(player) : kLocalSide;
}

PackedLocation DuelMessage::ReadShortPlace() { return {ReadU8(), ReadU8(), ReadU8(), 0}; }

CardView* DuelMessage::CardAt(PackedLocation place) {
  CardView* card = field.FindPlayerCard(place.controller, place.location, place.sequence, place.position);
  Require(card != nullptr);
  return card;
}

ListedCard DuelMessage::ReadListedCard() {
  const uint32_t code = ReadU32();
  return {CardAt(ReadShortPlace()), code};
}

ListedCard DuelMessage::ReadLocatedCard() {
  const uint32_t code = ReadU32();
  return {ReadCard(), code};
}

void DuelMessage::Move(CardView& card, int frames) {
  if (FastForward()) return;
  SettleNotices();
  if (!Hurried()) return field.AnimateMove(card, frames);
  // Catching up, the cards go straight to their places, where they lie even if the messages never stop coming: the
  // field is laid out once a frame, not once for each card of a hand of thousands that each message moves.
  field.RelayoutBeforeNextFrame();
}

void DuelMessage::Move(const CardViewList& cards, int frames) {
  // In a hurry, a hand of thousands costs no more than one of its cards.
  if (Hurried() && !cards.empty()) return Move(*cards.front(), frames);
  for (CardView* card : cards) Move(*card, frames);
}

void DuelMessage::Move(CardView& card, const irr::core::vector3df& step, const irr::core::vector3df& turn, int frames) {
  SettleNotices();
  if (!Hurried()) card.StartMove(step, turn, frames);
}

void DuelMessage::ShowPicture(AnimationState style, uint32_t code, int progress, int counter) {
  StartAnimation(style, code, progress, counter);
  Wait(kPictureWait);
  app.anim_state = AnimationState::kNone;
}

void DuelMessage::ShowBanner(uint32_t banner) {
  constexpr int kFadeOutAt = 30;
  StartAnimation(AnimationState::kBanner, banner, kFadeOutAt);
  Wait(kAnnouncementWait);
  app.anim_state = AnimationState::kNone;
}

void DuelMessage::Announce(const std::wstring& line, uint32_t code) {
  constexpr size_t kLongestLine = 255;
  const std::wstring shown = line.substr(0, kLongestLine);
  app.AppendDuelLog(shown, code);
  app.ShowBriefHint(WrapForDialog(shown));
  Wait(kAnnouncementWait);
}

std::wstring DuelMessage::TakeCaption(uint32_t fallback_text) {
  const uint32_t caption = std::exchange(memory.choice_caption, 0);
  return card_database.DescriptionText(caption != 0 ? caption : fallback_text);
}

void DuelMessage::AwaitReply() {
  OpenPrompt();
  caller_waits = true;
}

void DuelMessage::Answer(ByteSpan reply, int delay) {
  OpenPrompt();
  SetPendingReplyBytes(reply);
  if (delay > 0) PauseBeforeAnswer(delay);
  SendPendingReply();
}

void DuelMessage::Answer(int32_t reply, int delay) {
  ByteBuffer bytes;
  ByteWriter(bytes).I32(reply);
  Answer(bytes, delay);
}

void LearnCode(CardView& card, uint32_t code) {
  if (code != 0) card.AssignCode(code);
}

CardView& LearnCode(const ListedCard& listed) {
  LearnCode(*listed.card, listed.code);
  return *listed.card;
}

irr::core::vector3df SlideAside(int side, float step) { return {side == kLocalSide ? -step : step, 0, 0}; }

uint32_t ExchangeSides(uint32_t zones) { return std::rotl(zones, ZMASK_OPPONENT_SHIFT); }

}  // namespace vantor
