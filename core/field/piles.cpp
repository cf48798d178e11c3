// Changes to whole piles: shuffling, turning over and exchanging them.
#include <algorithm>
#include <cstdint>
#include <ranges>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// For a pile without gaps.
void Number(DuelCard* card, const PileNumbering& numbering, size_t place) {
  // With a base of -2, the card at place 3 gets stamp 1. The base falls when cards go in near the
  // bottom, so stamps are signed and may be negative.
  card->pile_number = {.pile = &numbering, .stamp = numbering.base + static_cast<int64_t>(place)};
}

// The stamp just past the top of a pile of `count` cards.
int64_t Top(const PileNumbering& numbering, size_t count) {
  // Gaps take up stamps as well: a base of 5 with 3 cards and 1 gap gives 9, and the stamps below
  // it run from 5 to 8.
  return numbering.base + static_cast<int64_t>(count + numbering.gaps.size());
}

// As much of a pile as a count byte can announce.
std::span<DuelCard* const> Listable(const CardVector& pile) {
  // The span looks into the pile itself, so it must not be used after the pile has changed.
  return std::span(pile).first(std::min<size_t>(pile.size(), UINT8_MAX));
}

void WriteNewOrder(DuelInstance& duel, uint8_t message, uint8_t player, const CardVector& pile) {
  // The count comes from the same shortened list as the codes, so the two agree: a pile of 300 is
  // told as 255, followed by 255 codes.
  ByteWriter out = duel.Write(message).U8(player).U8(Listable(pile).size());
  for (const DuelCard* card : Listable(pile)) out.U32(card->profile.code);
}

// Shuffles the first `count` cards of the pile.
void Shuffle(DuelField& field, uint8_t player, uint8_t location, size_t count) {
  if (location != ZONE_HAND && (field.options & DOPT_NO_DECK_SHUFFLE)) return;
  CardVector& pile = *field.players[player].Cards(location);
  // Signed, so that a count of 0 gives -1 and the loop does not run.
  const int32_t last = static_cast<int32_t>(count) - 1;
  // Each place draws from itself and those after it, never from places already settled; drawing
  // from the whole range each time would make some orders likelier than others.
  for (int32_t i = 0; i < last; ++i) std::swap(pile[i], pile[field.duel.RandomInRange(i, last)]);
  // The swaps move cards but not their stamps, which would otherwise still name the old places.
  field.RenumberPile(player, location);
}

void ShuffleHand(DuelField& field, uint8_t player) {
  const CardVector& hand = field.players[player].hand;
  // Cleared before the early return, so a hand that lies wholly face up, and has no order to hide,
  // does not stay marked for a reshuffle.
  field.hand_reshuffle_pending[player] = false;
  if (std::ranges::all_of(hand, [](const DuelCard* card) { return card->IsPosition(FACE_UP); })) return;
  Shuffle(field, player, ZONE_HAND, hand.size());
  WriteNewOrder(field.duel, DMSG_HAND_SHUFFLED, player, hand);
  // The hosts cannot tell which card went where, so they need the cards' hints again.
  for (const DuelCard* card : hand) {
    for (const DuelEffect* effect : card->effect_index | std::views::keys) {
      if (effect->HasProperty(EFP_SHOW_HINT) && !effect->HasProperty(EFP_TARGETS_PLAYERS)) {
        card->WriteHint(CARD_HINT_DESCRIPTION_ADDED, effect->description);
      }
    }
  }
}

void TakeOutOfPlay(DuelCard* card) {
  card->SetEffectsInForce(false);
  card->UnregisterFieldEffects();
}

void BringIntoPlay(DuelCard* card) {
  card->RegisterFieldEffects();
  card->SetEffectsInForce(true);
}

// For a card that an exchange of deck and graveyard has put into another pile.
void ArriveByExchange(DuelField& field, DuelCard* card, uint8_t location) {
  const bool to_grave = location == ZONE_GRAVE;
  card->current.position = to_grave ? FACE_UP : FACE_DOWN_DEFENSE;
  card->current.location = location;
  card->current.reason = WHY_EFFECT;
  card->current.reason_effect = field.reason_effect;
  card->current.reason_player = field.reason_player;
  // The new place and position are set by now, so the effects register from where the card has
  // arrived.
  BringIntoPlay(card);
  card->ApplyReset(to_grave ? RSTF_TO_GRAVE : RSTF_TO_DECK, RSTF_KIND_EVENT);
  if (!to_grave) card->SetStatus(CSTAT_SUMMONED_PROPERLY, false);
}

void SwapWithPartner(DuelField& field, uint8_t player, uint8_t location, CardVector& partner_pile) {
  CardVector& pile = *field.players[player].Cards(location);
  std::ranges::for_each(Snapshot(pile), TakeOutOfPlay);
  // The contents change places but the references do not: from here on `partner_pile` holds the
  // cards that are leaving and `pile` those that come in.
  pile.swap(partner_pile);
  // The waiting partner's cards keep their places in themselves.
  for (size_t place = 0; place < partner_pile.size(); ++place) {
    partner_pile[place]->SetSequence(static_cast<uint8_t>(place));
  }
  // Numbering comes before the effects return, so that the incoming cards already know their
  // places when they register.
  field.RenumberPile(player, location);
  std::ranges::for_each(Snapshot(pile), BringIntoPlay);
}

}  // namespace

void DuelField::RenumberPile(uint8_t player, uint32_t location) {
  const CardVector* pile = players[player].Cards(location);
  PileNumbering* numbering = players[player].PileBase(location);
  // Locations without a pile or a numbering are passed over, so a caller need not check first.
  if (!pile || !numbering) return;
  numbering->gaps.clear();
  for (size_t place = 0; place < pile->size(); ++place) Number((*pile)[place], *numbering, place);
}

void DuelField::InsertIntoPile(uint8_t player, uint32_t location, size_t place, DuelCard* card) {
  CardVector& pile = *players[player].Cards(location);
  PileNumbering& numbering = *players[player].PileBase(location);
  const bool at_an_end = place == 0 || place == pile.size();
  // Inserting in the middle shifts the stamps on one side, which the recorded gaps would not
  // follow, so they are closed first. At either end no other stamp moves and the gaps can stay.
  if (!at_an_end && !numbering.gaps.empty()) RenumberPile(player, location);
  pile.insert(pile.begin() + static_cast<ptrdiff_t>(place), card);
  // The new card is on top, so it takes the next stamp and no other card is touched. With base 0,
  // 3 cards and 1 gap before the insertion, that stamp is 4.
  if (place == pile.size() - 1) {
    card->pile_number = {.pile = &numbering, .stamp = Top(numbering, pile.size() - 1)};
    return;
  }
  // Only the shorter side is restamped. For place 2 in a pile that now has 10 cards, the 2 cards
  // below and the base go down by one, which spares raising the 7 above.
  if (place < pile.size() - 1 - place) {
    for (size_t below = 0; below < place; ++below) --pile[below]->pile_number.stamp;
    --numbering.base;
  } else {
    for (size_t above = place + 1; above < pile.size(); ++above) ++pile[above]->pile_number.stamp;
  }
  Number(card, numbering, place);
}

size_t DuelField::TakeOutOfPile(uint8_t player, uint32_t location, DuelCard* card) {
  CardVector& pile = *players[player].Cards(location);
  PileNumbering& numbering = *players[player].PileBase(location);
  const int64_t stamp = card->pile_number.stamp;
  // A stamp means something only within its own numbering; for a card stamped by another pile the
  // size stands for "unknown".
  const size_t marked =
      card->pile_number.pile == &numbering ? static_cast<size_t>(numbering.IndexOf(stamp)) : pile.size();
  // The stamp only suggests a place. It is used if the card is really there; otherwise the pile is
  // searched from the bottom.
  const bool stamped = marked < pile.size() && pile[marked] == card;
  const size_t place = stamped ? marked : static_cast<size_t>(std::ranges::find(pile, card) - pile.begin());
  // The card is not in the pile and nothing changes. The answer is the size before the call;
  // taking the top card returns the size after it, so a caller must compare with the earlier size.
  if (place == pile.size()) return place;
  card->SetSequence(static_cast<uint8_t>(place));
  pile.erase(pile.begin() + static_cast<ptrdiff_t>(place));
  if (!stamped) {
    // Only a pile whose cards were put in place by hand gets here.
    RenumberPile(player, location);
  } else if (place == 0) {
    // The gaps at the bottom go with it.
    std::vector<int64_t>& gaps = numbering.gaps;
    // With base 0 and gaps 1 and 2, taking the card stamped 0 moves the base to 1 and then past
    // both gaps to 3. The base is thus again the stamp of the lowest card.
    numbering.base = stamp + 1;
    size_t closed = 0;
    while (closed < gaps.size() && gaps[closed] == numbering.base) ++closed, ++numbering.base;
    gaps.erase(gaps.begin(), gaps.begin() + static_cast<ptrdiff_t>(closed));
  } else if (place == pile.size()) {
    // Gaps right below the removed top card would now be the highest stamps, so they are dropped.
    // With stamps 0, 1 and 4 and gaps 2 and 3, taking the 4 removes both gaps, and the next card
    // on top gets 2.
    std::vector<int64_t>& gaps = numbering.gaps;
    while (!gaps.empty() && gaps.back() == Top(numbering, pile.size()) - 1) gaps.pop_back();
  } else {
    // Nothing else is restamped, which keeps a removal from the middle cheap. The list stays
    // sorted, as the trimming at both ends relies on it.
    numbering.gaps.insert(std::ranges::upper_bound(numbering.gaps, stamp), stamp);
    // Closing the gaps once they outnumber the cards keeps the list no longer than the pile.
    if (numbering.gaps.size() > pile.size()) RenumberPile(player, location);
  }
  return place;
}

void DuelField::ShuffleLocation(uint8_t player, uint32_t location) {
  PlayerState& side = players[player];
  const CardVector* pile = side.Cards(location);
  if (!pile || pile->empty()) return;
  if (location == ZONE_HAND) {
    ShuffleHand(*this, player);
  } else if (location == ZONE_EXTRA) {
    // The face-down cards lie first in the extra deck, so shuffling only that many leaves the
    // face-up ones in place.
    Shuffle(*this, player, ZONE_EXTRA, side.FaceDownExtraCount());
    WriteNewOrder(duel, DMSG_EXTRA_SHUFFLED, player, side.extra);
  } else if (location == ZONE_DECK) {
    Shuffle(*this, player, ZONE_DECK, side.deck.size());
    // This is written even when DOPT_NO_DECK_SHUFFLE has kept the order as it was.
    duel.Write(DMSG_DECK_SHUFFLED).U8(player);
    deck_reshuffle_pending[player] = false;
    ShowDeckTopIfVisible(player);
  }
}

void DuelField::SwapDeckAndGrave(uint8_t player) {
  PlayerState& side = players[player];
  for (const CardVector* pile : {&side.grave, &side.deck}) {
    for (DuelCard* card : Snapshot(*pile)) {
      // The old place is recorded before the piles are exchanged, while the card's location and
      // sequence still describe it.
      card->previous.location = card->current.location;
      card->previous.sequence = card->Sequence();
      TakeOutOfPlay(card);
    }
  }
  side.grave.swap(side.deck);
  const auto rest = std::stable_partition(side.deck.begin(), side.deck.end(),
                                          [](const DuelCard* card) { return !card->HasPrintedType(CTYPE_EXTRA_DECK); });
  // Copied before the erase below, which removes these cards from the deck and invalidates `rest`.
  // The stable partition has kept their order among themselves.
  const CardVector for_extra(rest, side.deck.end());
  side.deck.erase(rest, side.deck.end());

  for (DuelCard* card : Snapshot(side.grave)) ArriveByExchange(*this, card, ZONE_GRAVE);
  for (DuelCard* card : Snapshot(side.deck)) ArriveByExchange(*this, card, ZONE_DECK);
  for (DuelCard* card : for_extra) ArriveByExchange(*this, card, ZONE_EXTRA);
  // They go in at the end of the face-down part, so the face-up cards stay behind them and
  // extra_faceup_count remains right.
  side.extra.insert(side.extra.begin() + static_cast<ptrdiff_t>(side.FaceDownExtraCount()), for_extra.begin(),
                    for_extra.end());

  // All three piles were changed directly, without InsertIntoPile or TakeOutOfPile, so their
  // stamps have to be set anew.
  for (const uint8_t location : {ZONE_GRAVE, ZONE_DECK, ZONE_EXTRA}) RenumberPile(player, location);
  duel.Write(DMSG_DECK_GRAVE_SWAPPED).U8(player);
  ShuffleLocation(player, ZONE_DECK);
}

void DuelField::ReverseDeckOrder(uint8_t player) {
  std::ranges::reverse(players[player].deck);
  RenumberPile(player, ZONE_DECK);
}

void DuelField::SwapTagPartners(uint8_t player) {
  PlayerState& side = players[player];
  SwapWithPartner(*this, player, ZONE_DECK, side.partner_deck);
  SwapWithPartner(*this, player, ZONE_HAND, side.partner_hand);
  SwapWithPartner(*this, player, ZONE_EXTRA, side.partner_extra);
  // The face-up count belongs to the extra deck and has to change hands with it, before the
  // message below reads it.
  std::swap(side.extra_faceup_count, side.partner_extra_faceup_count);

  // Each count is a byte: a larger pile is told as its first 255 cards, the face-up ones among them counted, and the
  // log says so.
  const auto hand = Listable(side.hand);
  const auto extra = Listable(side.extra);
  const size_t deck_count = std::min<size_t>(side.deck.size(), UINT8_MAX);
  const bool cut = deck_count < side.deck.size() || hand.size() < side.hand.size() || extra.size() < side.extra.size();
  // In a pile of 300 with 250 face-down cards, the 255 told include 5 face-up ones. With 280
  // face-down cards the minimum caps the subtraction at 255, and the answer is 0 where it would
  // otherwise wrap.
  const size_t face_up_told = extra.size() < side.extra.size()
                                  ? extra.size() - std::min(extra.size(), side.FaceDownExtraCount())
                                  : static_cast<size_t>(side.extra_faceup_count);
  if (cut) {
    duel.Log(LogKind::kScriptError, "Player " + std::to_string(player) +
                                        "'s new tag partner has a pile of more than 255 cards; the swap tells 255.");
  }
  ByteWriter out = duel.Write(DMSG_PARTNERS_SWAPPED).U8(player).U8(deck_count);
  out.U8(extra.size()).U8(face_up_told).U8(hand.size());
  // The top card's code is told only for a reversed deck; otherwise a 0 holds its place in the
  // message.
  out.U32(deck_reversed && !side.deck.empty() ? side.deck.back()->profile.code : 0);
  for (const auto pile : {hand, extra}) {
    for (const DuelCard* card : pile) out.U32(card->profile.code | (card->IsPosition(FACE_UP) ? CODE_FACE_UP : 0));
  }
}

}  // namespace vantor
