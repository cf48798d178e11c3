// Piles, hands and set cards that are shuffled, and a deck that changes places with its graveyard.
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "client/net/analyser/duel_message.h"
#include "client/net/client_random.h"

namespace vantor {
namespace {

// Each pass pushes the cards sideways by a random step of their own for three frames, then lets
// them settle back for three, so five passes wait 30 frames. A share of 0.75 gives a step of 0.1.
// A hurried message returns before a number is drawn or a card moved.
void Jitter(DuelMessage& m, const CardViewList& cards) {
  constexpr int kPasses = 5, kFrames = 3;
  constexpr double kWidestStep = 0.2;
  if (m.Hurried()) return;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (CardView* card : cards) {
      const double share = static_cast<double>(client_rng()) / std::numeric_limits<uint32_t>::max();
      m.Move(*card, {static_cast<float>((2 * share - 1) * kWidestStep), 0, 0}, {}, kFrames);
    }
    m.Wait(kFrames);
    m.Move(cards, kFrames);
    m.Wait(kFrames);
  }
}

// Cards beyond the last code keep theirs.
void AssignCodes(const CardViewList& cards, const std::vector<uint32_t>& codes) {
  for (size_t i = 0; i < std::min(cards.size(), codes.size()); ++i) cards[i]->AssignCode(codes[i]);
}

// As in the other handlers here, the message is read and ok() asked before the field changes. A
// deck of fewer than two cards has no order to lose.
void OnDeckShuffled(DuelMessage& m) {
  const CardViewList& deck = m.field.deck_pile[m.ReadSide()];
  if (!m.ok() || deck.size() < 2) return;
  // A deck that lies face up is turned down while it is shuffled.
  const bool face_up = std::exchange(m.field.deck_top_shown, false);
  if (face_up) {
    m.Move(deck, kLongMove);
    m.Wait(kLongMove);
  }
  for (CardView* card : deck) {
    // The message does not tell the new order, so no card may keep the code it had in the old one.
    card->code = 0;
    card->shown_reversed = false;
  }
  m.Sound(SFX_SHUFFLE);
  Jitter(m, deck);
  m.field.deck_top_shown = face_up;
  if (face_up) m.Move(deck, kLongMove);
}

void OnExtraShuffled(DuelMessage& m) {
  const int side = m.ReadSide();
  const auto codes = m.ReadList(&DuelMessage::ReadU32);
  // Only face-down cards are mixed: 5 cards with 2 face up leave 3, and fewer than 2 leave nothing
  // to do.
  if (!m.ok() || m.field.CardCount(side, ZONE_EXTRA) - m.field.extra_face_up_count[side] < 2) return;
  // A copy, because the face-up cards are taken out of it but must stay in the pile. The codes
  // then match the remaining cards in pile order.
  CardViewList face_down = m.field.extra_pile[side];
  std::erase_if(face_down, [](const CardView* card) { return card->IsFaceUp(); });
  if (codes.size() > 1) m.Sound(SFX_SHUFFLE);
  Jitter(m, face_down);
  AssignCodes(face_down, codes);
}

void TurnKnownCardsDown(DuelMessage& m, const CardViewList& hand) {
  const irr::core::vector3df turn_step(0.2644f, 0.6283184f, 0);
  bool turned = false;
  for (CardView* card : hand) {
    if (card->code == 0) continue;
    card->hovered = false;
    m.Move(*card, {}, turn_step, kShortMove);
    turned = true;
  }
  if (turned) m.Wait(kShortMove);
}

void OnHandShuffled(DuelMessage& m) {
  constexpr float kGatherAt = 3.9f;
  const int side = m.ReadSide();
  const auto codes = m.ReadList(&DuelMessage::ReadU32);
  if (!m.ok()) return;
  const CardViewList& hand = m.field.hand_row[side];
  if (codes.size() > 1) m.Sound(SFX_SHUFFLE);
  m.Wait(kShortMove);
  if (side == kOpponentSide && !m.screen.replay_playing && !m.screen.puzzle_mode) TurnKnownCardsDown(m, hand);
  for (CardView* card : hand) {
    card->hovered = false;
    // The step is the distance left divided by the frames, so cards from both ends arrive
    // together: one at X 1.9 covers 2.0 in kShortMove frames.
    m.Move(*card, {(kGatherAt - card->place_xyz.X) / kShortMove, 0, 0}, {}, kShortMove);
  }
  m.Wait(kLongMoveWait);

  // The codes change only once the cards lie together; sooner, the player could see which card
  // became which.
  AssignCodes(hand, codes);
  for (CardView* card : hand) {
    card->desc_hints.clear();
    card->hovered = false;
  }
  m.Move(hand, kShortMove);
  m.Wait(kShortMove);
}

// Either slot may be empty: moving a card from 1 to 3 can leave null in 1, and then only the card
// gets a new number.
void ExchangeSlots(CardViewList& row, int from, int to) {
  std::swap(row[from], row[to]);
  for (const int slot : {from, to}) {
    if (row[slot]) row[slot]->SetSequence(slot);
  }
}

void OnSetCardsShuffled(DuelMessage& m) {
  constexpr float kGatherAt = 3.95f, kRiseStep = 0.05f;
  constexpr int kGatherWait = 20;
  const uint8_t row = m.ReadU8() == ZONE_MONSTER ? ZONE_MONSTER : ZONE_SPELL;
  const int count = m.ReadU8();
  const CardViewList cards = m.ReadEach(count, [row](DuelMessage& message) {
    const PackedLocation place = message.ReadLocation();
    return message.CardAt({place.controller, row, place.sequence});
  });
  // Only a card with materials, which give it away, has its new place named.
  const auto new_places = m.ReadEach(count, &DuelMessage::ReadLocation);
  const int slots = row == ZONE_MONSTER ? MONSTER_SLOT_COUNT : SPELL_SLOT_COUNT;
  // A named place later indexes the row in ExchangeSlots, so it has to lie inside it.
  for (const PackedLocation place : new_places) m.Require(place.location == 0 || place.sequence < slots);
  if (!m.ok() || count > MAIN_SLOT_COUNT) return;

  for (CardView* card : cards) {
    card->AssignCode(0);
    m.Move(*card, {(kGatherAt - card->place_xyz.X) / kLongMove, 0, kRiseStep}, {}, kLongMove);
  }
  m.Wait(kGatherWait);
  for (size_t i = 0; i < cards.size(); ++i) {
    if (new_places[i].location == 0) continue;
    // Sequence() is asked afresh in each round, since an earlier exchange may have moved this
    // card. If A in 0 and B in 1 trade places, the first round moves both and the second finds B
    // already in 0.
    ExchangeSlots(*m.field.Container(cards[i]->controller, row), cards[i]->Sequence(), new_places[i].sequence);
  }
  m.Sound(SFX_SHUFFLE);
  m.Move(cards, kLongMove);
  for (const CardView* card : cards) m.Move(card->attached_cards, kLongMove);
  m.Wait(kLongMoveWait);
}

void OnDeckGraveSwapped(DuelMessage& m) {
  const int side = m.ReadSide();
  if (!m.ok()) return;
  CardViewList& grave = m.field.grave_pile[side];
  // The inner exchange empties the deck, and the outer one makes it the grave and hands back the
  // old grave. A deck of 30 and a grave of 5 become a grave of 30, an empty deck and 5 cards
  // returning.
  const CardViewList returning = std::exchange(grave, std::exchange(m.field.deck_pile[side], {}));
  for (CardView* card : grave) card->location = ZONE_GRAVE;
  m.field.RenumberContainer(side, ZONE_GRAVE);
  for (CardView* card : returning) {
    const bool to_extra_deck = (card->type & CTYPE_EXTRA_DECK) != 0;
    if (to_extra_deck) card->position = FACE_DOWN;
    // The deck starts empty and its count grows with each card put into it, so these cards keep
    // the grave's order.
    m.field.InsertCard(*card, side, to_extra_deck ? ZONE_EXTRA : ZONE_DECK, m.field.CardCount(side, ZONE_DECK));
  }
  m.Move(grave, kLongMove);
  m.Move(returning, kLongMove);
  m.Wait(kLongMoveWait);
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_DECK_SHUFFLED, OnDeckShuffled},          {DMSG_EXTRA_SHUFFLED, OnExtraShuffled},
    {DMSG_HAND_SHUFFLED, OnHandShuffled},          {DMSG_SET_CARDS_SHUFFLED, OnSetCardsShuffled},
    {DMSG_DECK_GRAVE_SWAPPED, OnDeckGraveSwapped},
};

}  // namespace

MessageHandlers ShuffleHandlers() { return kHandlers; }

}  // namespace vantor
