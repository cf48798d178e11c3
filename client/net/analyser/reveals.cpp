// Cards that are shown to the player and then go back to their places.
#include <utility>
#include <vector>

#include "client/net/analyser/duel_message.h"
#include "host/protocol.h"

namespace vantor {
namespace {

using irr::core::vector3df;

constexpr float kTurnOverStep = 0.628318f;  // half a turn in kShortMove frames
constexpr int kLookWait = 45;

void LogRevealed(DuelMessage& m, uint32_t code) {
  m.app.AppendDuelLog(FormatWide(L"*[%ls]", card_database.CardName(code)), code);
}

// The card leaves its pile, turns over unless it faces up already, and goes back.
void ShowBesidePile(DuelMessage& m, CardView& card, const vector3df& step, int wait) {
  // With the deck reversed its cards already show their faces, and a turn would hide them.
  const bool faces_up = card.location == ZONE_DECK && m.field.deck_top_shown;
  m.Move(card, step, {0, faces_up ? 0 : kTurnOverStep, 0}, kShortMove);
  m.Wait(wait);
  m.Move(card, kShortMove);
  m.Wait(kShortMove);
}

// The place is read and dropped, because the next record starts behind it. OnRevealTop works out
// the places from the size of the pile.
uint32_t ReadCodeOfRecord(DuelMessage& m) {
  const uint32_t code = m.ReadU32();
  m.ReadShortPlace();
  return code;
}

// Of the deck, or of the face-down part of the extra deck.
template <uint8_t Pile>
void OnRevealTop(DuelMessage& m) {
  constexpr size_t kManyCards = 6;
  constexpr int kGlanceWait = 12;
  const int side = m.ReadSide();
  const std::vector<uint32_t> codes = m.ReadList(ReadCodeOfRecord);
  // Starts one past the first card to show, as the loop counts down before each lookup. An extra
  // deck of 15 with three face up gives 12, so the cards shown have sequences 11, 10 and so on.
  int sequence = m.field.CardCount(side, Pile) - (Pile == ZONE_EXTRA ? m.field.extra_face_up_count[side] : 0);
  CardViewList cards(codes.size());
  // One missing card fails the whole message, before any code has been learned.
  for (CardView*& card : cards) m.Require((card = m.field.FindCard(side, Pile, --sequence)) != nullptr);
  if (!m.ok()) return;

  m.field.pickable_cards.clear();
  // The codes are learned even when the duel is being skipped through. Only the showing is left
  // out.
  for (size_t i = 0; i < cards.size(); ++i) LearnCode(*cards[i], codes[i]);
  if (m.FastForward()) return;
  m.Sound(SFX_REVEAL);
  m.app.AppendDuelLog(SystemText(kTextDeckTopRevealed, cards.size()));
  // The local extra deck shows its cards by a step along Y, the other piles by a step to the side.
  const vector3df step = Pile == ZONE_EXTRA && side == kLocalSide ? vector3df(0, -0.2f, 0) : SlideAside(side);
  for (CardView* card : cards) {
    LogRevealed(m, card->code);
    // Six cards from the deck at the usual 45 frames would take 270 frames. At 12 they take 72,
    // not counting the way back.
    ShowBesidePile(m, *card, step, Pile == ZONE_DECK && cards.size() >= kManyCards ? kGlanceWait : kLookWait);
  }
}

void ShowWhereTheyLie(DuelMessage& m, const CardViewList& cards) {
  constexpr int kWait = 90, kReplayWait = 30;
  m.Wait(kShortMove);
  for (CardView* card : cards) {
    if (card->location == ZONE_HAND) {
      card->highlighted = true;
      m.Move(*card, kShortMove);
    } else if ((card->location & ZONE_ONFIELD) && !card->IsFaceUp()) {
      // A monster in defence lies on its side, so it has to turn about the other axis to show its
      // face.
      const bool sideways = card->location == ZONE_MONSTER && card->position != FACE_DOWN_ATTACK;
      m.Move(*card, {}, sideways ? vector3df(kTurnOverStep, 0, 0) : vector3df(0, kTurnOverStep, 0), kShortMove);
    }
  }
  m.Wait(m.screen.replay_playing ? kReplayWait : kWait);
  for (CardView* card : cards) card->highlighted = false;
  m.Move(cards, kShortMove);
  m.Wait(kShortMove);
}

void ShowInPicker(DuelMessage& m, const CardViewList& cards) {
  // A copy, since sorting for the picker must not disturb the caller's list.
  m.field.pickable_cards = cards;
  m.field.SortCardPointers(m.field.pickable_cards);
  m.app.prompts.card_pick_window->setText(SystemText(kTextCardsRevealed, cards.size()).c_str());
  m.field.OpenCardPicker(/*show_ok=*/true);
  // Holds the message until the player has closed the picker.
  m.WaitFor(m.app.user_reply_flag);
}

// A card that the client cannot find, such as an overlay material, is left out: the others are still shown.
ListedCard ReadRevealedCard(DuelMessage& m) {
  const uint32_t code = m.ReadU32();
  const PackedLocation place = m.ReadShortPlace();
  return {m.field.FindPlayerCard(place.controller, place.location, place.sequence), code};
}

void OnRevealCards(DuelMessage& m) {
  m.SkipPlayer();
  auto revealed = m.ReadList(ReadRevealedCard);
  std::erase_if(revealed, [](const ListedCard& listed) { return listed.card == nullptr; });
  if (!m.ok() || revealed.empty() || m.FastForward()) return;

  m.Sound(SFX_REVEAL);
  m.app.AppendDuelLog(SystemText(kTextCardsRevealed, revealed.size()));
  CardViewList in_piles;
  CardViewList others;
  // Each card is learned and logged, but how it is shown depends on its place. A single card from
  // a pile is shown beside it at once, and the rest are gathered for one common showing. In a
  // replay, gathered cards that are not on the field are only logged.
  for (const ListedCard& listed : revealed) {
    CardView& card = LearnCode(listed);
    LogRevealed(m, listed.code);
    const bool in_pile = (card.location & (ZONE_DECK | ZONE_EXTRA)) != 0;
    if (in_pile && revealed.size() == 1) {
      // Of the piles, only the local extra deck sends its card to the right.
      const bool to_the_right = card.location == ZONE_EXTRA && card.controller == kLocalSide;
      ShowBesidePile(m, card, {to_the_right ? kSlideStep : -kSlideStep, 0, 0}, kLookWait);
    } else if (!m.screen.replay_playing || (card.location & ZONE_ONFIELD)) {
      (in_pile ? in_piles : others).push_back(&card);
    }
  }
  if (!others.empty()) ShowWhereTheyLie(m, others);
  // A watcher gets no picker, because it would wait for an answer.
  if (!in_piles.empty() && m.screen.self_slot != SEAT_WATCHER) ShowInPicker(m, in_piles);
}

void OnDeckTop(DuelMessage& m) {
  const int side = m.ReadSide();
  const int depth = m.ReadU8();
  const uint32_t code = m.ReadU32();
  // A depth of 0 is the top card. In a deck of 40, depth 2 is sequence 37.
  CardView* card = m.field.FindCard(side, ZONE_DECK, m.field.CardCount(side, ZONE_DECK) - 1 - depth);
  if (!m.ok() || !card) return;
  card->AssignCode(code & CODE_MASK);
  const bool reversed = (code & CODE_FACE_UP) != 0;
  // The new state is stored in any case, but the card moves only if it really turns.
  if (std::exchange(card->shown_reversed, reversed) != reversed) m.Move(*card, kShortMove);
}

// The message has no state of its own: each one toggles the flag, so a second turns the decks
// back. Both decks move, since the flag holds for both sides.
void OnDeckReversed(DuelMessage& m) {
  m.field.deck_top_shown = !m.field.deck_top_shown;
  for (const CardViewList& deck : m.field.deck_pile) m.Move(deck, kLongMove);
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_REVEAL_DECK_TOP, OnRevealTop<ZONE_DECK>},
    {DMSG_REVEAL_EXTRA_TOP, OnRevealTop<ZONE_EXTRA>},
    {DMSG_REVEAL_CARDS, OnRevealCards},
    {DMSG_DECK_TOP, OnDeckTop},
    {DMSG_DECK_REVERSED, OnDeckReversed},
};

}  // namespace

MessageHandlers RevealHandlers() { return kHandlers; }

}  // namespace vantor
