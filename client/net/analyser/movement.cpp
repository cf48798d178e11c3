// Single cards that change their place or their position.
#include <vector>

#include "client/net/analyser/duel_message.h"

namespace vantor {
namespace {

// A DMSG_MOVE that fits the field.
struct CardMove {
  uint32_t code = 0;
  PackedLocation from;
  PackedLocation to;
  uint32_t reason = 0;
  CardView* card = nullptr;  // null when it enters the duel
  CardView* host = nullptr;  // when it becomes a material
  int side = kLocalSide;     // where it goes
};

CardMove ReadMove(DuelMessage& m) {
  // Braces evaluate their elements from left to right, so the reads follow the order of the
  // message. A constructor call with parentheses would not promise that.
  CardMove move = {m.ReadU32(), m.ReadLocation(), m.ReadLocation(), m.ReadU32()};
  const PackedLocation from = move.from;
  const PackedLocation to = move.to;
  if (from.location != 0) move.card = m.CardAt(from);
  // A card that leaves the duel has no destination to check. Its `side` keeps the default, which
  // LeaveDuel does not use.
  if (move.card && to.location == 0) return move;

  move.side = m.SideOf(to.controller);
  if (to.location & ZONE_OVERLAY) {
    // Without the overlay bit, the destination names the place of the host itself.
    move.host = m.CardAt({to.controller, static_cast<uint8_t>(to.location & ~ZONE_OVERLAY), to.sequence});
    m.Require(move.host != move.card);
  } else {
    // A card may be sent to the slot it already fills. It is still on the field during this check
    // and counts as no obstacle, since ChangePlace takes it out before putting it down.
    const bool stays = move.card && m.field.FindCard(move.side, to.location, to.sequence) == move.card;
    m.Require(stays || m.field.CanInsert(move.side, to.location, to.sequence));
  }
  return move;
}

// The card's own fields say where it is taken from, so this has to run before anything gives it a
// new controller, location or sequence.
void TakeOut(FieldModel& field, const CardView& card) {
  field.TakeCard(card.controller, card.location, card.Sequence());
}

void PutDown(FieldModel& field, CardView& card, const CardMove& move) {
  card.position = move.to.position;
  field.InsertCard(card, move.side, move.to.location, move.to.sequence);
}

void DropRelations(CardView& card) {
  card.DropTargetLinks();
  card.Unequip();
}

void ClearRelationMarks(CardView& card) { card.equip_mark = card.target_mark = card.chain_target_mark = false; }

// In a hurry neither the alpha nor the frame count matters, so the card's alpha is left as it was.
void Fade(DuelMessage& m, CardView& card, int from_alpha, int to_alpha) {
  if (m.Hurried()) return;
  const int frames = m.app.config.quick_animation ? 12 : 20;
  card.alpha = from_alpha;
  FieldModel::AnimateFade(card, to_alpha, frames);
  m.Wait(frames);
}

// The hand that the card may have come from closes the gap.
void MoveFromOldPlace(DuelMessage& m, const CardMove& move) {
  m.Move(*move.card, kLongMove);
  if (move.from.location == ZONE_HAND) m.Move(m.field.hand_row[m.SideOf(move.from.controller)], kLongMove);
  m.Wait(kShortMove);
}

void EnterDuel(DuelMessage& m, const CardMove& move) {
  CardView* made = m.field.NewCard();
  if (!made) return;
  CardView& card = *made;
  card.AssignCode(move.code);
  if (move.host) {
    // A material does not go through PutDown, which hands the side to the field, so its side is
    // entered here.
    card.owner = card.controller = move.side;
    m.field.AttachMaterial(*move.host, card);
  } else {
    PutDown(m.field, card, move);
  }
  m.field.PlaceCard(card);
  // The hand makes room for the card.
  if (move.to.location == ZONE_HAND) m.Move(m.field.hand_row[move.side], kShortMove);
  Fade(m, card, kFaded, CardView::kOpaque);
}

void LeaveDuel(DuelMessage& m, const CardMove& move) {
  // The reference is good until DeleteCard at the end. The fade has to come before that, as it
  // still draws the card.
  CardView& card = LearnCode({move.card, move.code});
  card.DropTargetLinks();
  Fade(m, card, card.alpha, kFaded);
  m.field.DeleteCard(card);
}

// The host was looked up in ReadMove, while the card was still in its old place. The pointer
// therefore stays right even if taking the card out shifts the sequences of others.
void BecomeMaterial(DuelMessage& m, const CardMove& move) {
  CardView& card = LearnCode({move.card, move.code});
  card.counter_table.clear();
  DropRelations(card);
  ClearRelationMarks(card);
  TakeOut(m.field, card);
  m.field.AttachMaterial(*move.host, card);
  // With a host elsewhere the card changes its place without a slide or a wait.
  if (move.host->location == ZONE_MONSTER) MoveFromOldPlace(m, move);
}

// For a pile or a zone, or for another host.
void LeaveHost(DuelMessage& m, const CardMove& move) {
  constexpr int kCloseGapFrames = 2;
  CardView& card = *move.card;
  // Noted before the card is detached, because the materials that stay with this host are moved up
  // afterwards.
  const CardView& old_host = *card.overlay_host;
  m.field.DetachMaterial(card);
  m.Move(old_host.attached_cards, kCloseGapFrames);
  if (move.host) {
    m.field.AttachMaterial(*move.host, card);
  } else {
    PutDown(m.field, card, move);
    m.Wait(kShortMove);
  }
  MoveFromOldPlace(m, move);
}

// Called when the card is already in its new place, so `card.location` is the destination and
// `move.from` is the only record of the origin.
void ShowChangeOfPlace(DuelMessage& m, const CardMove& move) {
  constexpr float kOutOfPileStep = 0.3f;
  CardView& card = *move.card;
  const bool same_container = move.from.location == move.to.location && move.from.controller == move.to.controller;
  // Within one pile the old and the new place nearly coincide, and a direct move would hardly be
  // seen. The card steps aside first and then slides back in.
  if (same_container && (card.location & kPileLocations)) {
    m.Move(card, SlideAside(move.side, kOutOfPileStep), {}, kShortMove);
    m.Wait(kShortMove);
    m.Move(card, kShortMove);
    return m.Wait(kShortMove);
  }
  // The receiving hand makes room. If the card also came from a hand, MoveFromOldPlace closes the
  // gap there.
  if (card.location == ZONE_HAND) m.Move(m.field.hand_row[move.side], kLongMove);
  // The materials travel first, and the card follows once they have arrived.
  if (card.location == ZONE_MONSTER && !card.attached_cards.empty()) {
    m.Move(card.attached_cards, kLongMove);
    m.Wait(kLongMove);
  }
  MoveFromOldPlace(m, move);
}

void ChangePlace(DuelMessage& m, const CardMove& move) {
  CardView& card = *move.card;
  // A card that is seen to move stays known, unless it goes face down into the extra deck.
  if (move.code != 0 || move.to.location == ZONE_EXTRA) card.AssignCode(move.code);
  card.hint_kind = 0;
  card.hint_value = 0;
  // Counters and relations survive a move within one kind of place, such as from one monster zone
  // to another, even if the controller changes. The marks below are cleared on every move.
  if (move.from.location != move.to.location) {
    if (move.from.location & ZONE_ONFIELD) card.counter_table.clear();
    DropRelations(card);
  }
  card.hovered = false;
  ClearRelationMarks(card);
  TakeOut(m.field, card);
  PutDown(m.field, card, move);
  ShowChangeOfPlace(m, move);
}

// The order of the tests matters. A move from one host to another has both an overlay origin and a
// new host, and must reach LeaveHost: BecomeMaterial would try to take the card out of a row
// instead of detaching it. The entering card comes first because the other paths use `move.card`.
void OnMove(DuelMessage& m) {
  const CardMove move = ReadMove(m);
  if (!m.ok()) return;
  if (move.from.location != move.to.location) {
    // Banishing wins over destruction, so a card that is destroyed and banished at once makes a
    // single sound.
    if (move.to.location & ZONE_REMOVED) {
      m.Sound(SFX_BANISHED);
    } else if (move.reason & WHY_DESTROY) {
      m.Sound(SFX_DESTROYED);
    }
  }
  if (!move.card) return EnterDuel(m, move);
  if (move.to.location == 0) return LeaveDuel(m, move);
  if (move.from.location & ZONE_OVERLAY) return LeaveHost(m, move);
  if (move.host) return BecomeMaterial(m, move);
  ChangePlace(m, move);
}

void OnPositionChange(DuelMessage& m) {
  const ListedCard listed = m.ReadListedCard();
  const uint8_t before = m.ReadU8();
  const uint8_t after = m.ReadU8();
  if (!m.ok()) return;
  CardView& card = LearnCode(listed);
  // Turning face down ends what was tied to the visible card: its counters and its target links.
  // Other changes of position keep both.
  if ((before & FACE_UP) && (after & FACE_DOWN)) {
    card.counter_table.clear();
    card.DropTargetLinks();
  }
  card.position = after;
  m.memory.event_line = SystemText(kTextEventPositionChanged);
  m.Move(card, kLongMove);
  m.Wait(kLongMoveWait);
}

// Changes no card: the event gets its sound and its line of text, nothing more.
void OnCardSet(DuelMessage& m) {
  m.Sound(SFX_SET);
  m.memory.event_line = SystemText(kTextEventCardSet);
}

void OnCardsSwapped(DuelMessage& m) {
  CardView* first = m.ReadLocatedCard().card;
  CardView* second = m.ReadLocatedCard().card;
  // The pointers are used only after ok() has passed. Materials are refused because they sit with
  // a host and not in a slot that could be exchanged.
  if (!m.ok() || first == second || first->overlay_host || second->overlay_host) return;

  struct Arrival {
    CardView* card;
    int side;
    uint32_t location;
    int sequence;
  };
  // Both destinations are recorded before either card is lifted, as each depends on where the
  // other still lies. With cards in slots 1 and 3, the first is bound for 3 and the second for 1.
  const Arrival arrivals[] = {{first, second->controller, second->location, second->Sequence()},
                              {second, first->controller, first->location, first->Sequence()}};
  // Both cards leave before either arrives, so that each finds its slot empty.
  for (const CardView* card : {first, second}) TakeOut(m.field, *card);
  for (const auto& [card, side, location, sequence] : arrivals) {
    m.field.InsertCard(*card, side, location, sequence);
    m.Move(*card, kLongMove);
    m.Move(card->attached_cards, kLongMove);
  }
  m.memory.event_line = SystemText(kTextEventControlSwapped);
  m.Wait(kLongMoveWait);
}

void OnZonesDisabled(DuelMessage& m) {
  const uint32_t zones = m.ReadU32();
  // The mask is laid out from player 0's view, so its halves change places when the local player
  // is player 1.
  if (m.ok()) m.field.disabled_zones = m.screen.local_is_player0 ? zones : ExchangeSides(zones);
}

void OnDraw(DuelMessage& m) {
  const int side = m.ReadSide();
  const auto codes = m.ReadList(&DuelMessage::ReadU32);
  // A reference and not a copy: the pile shrinks with each card drawn below, and back() is then
  // the next one.
  const CardViewList& deck = m.field.deck_pile[side];
  if (!m.ok() || codes.size() > deck.size()) return;

  // The first code belongs to the top card. With 40 cards and two codes, they go to indices 39 and
  // 38. All are assigned before the first card leaves, because the indices count from the top of
  // the full deck.
  for (size_t i = 0; i < codes.size(); ++i) {
    // A deck that lies face up has shown these cards already.
    if (codes[i] != 0 || !m.field.deck_top_shown) deck.rbegin()[i]->AssignCode(codes[i] & CODE_MASK);
  }
  for (size_t left = codes.size(); left > 0; --left) {
    CardView& card = *deck.back();
    m.Sound(SFX_DRAW);
    TakeOut(m.field, card);
    m.field.InsertCard(card, side, ZONE_HAND, 0);
    m.Move(m.field.hand_row[side], kLongMove);
    m.Wait(kShortMove);
  }
  m.memory.event_line = SystemText(side == kLocalSide ? kTextEventOwnDraw : kTextEventOpponentDraw, codes.size());
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_MOVE, OnMove},
    {DMSG_POSITION_CHANGE, OnPositionChange},
    {DMSG_CARD_SET, OnCardSet},
    {DMSG_CARDS_SWAPPED, OnCardsSwapped},
    {DMSG_ZONES_DISABLED, OnZonesDisabled},
    {DMSG_DRAW, OnDraw},
};

}  // namespace

MessageHandlers MovementHandlers() { return kHandlers; }

}  // namespace vantor
