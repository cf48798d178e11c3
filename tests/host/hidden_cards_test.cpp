/*
 * Checks which card codes are blanked before a duel message goes to somebody who may not know the
 * card. Most tests build a message with Message or WriteListed, pass it through one filter and
 * compare the bytes with the same message holding 0 in place of the hidden code. Comparing whole
 * messages also shows that lengths, places and the remaining words stay as they were. PublicCopy
 * serves the watchers' view, the prompt filters the player who is asked, and the MayKnow functions
 * decide by place alone.
 */
#include "host/rooms/hidden_cards.h"

#include <gtest/gtest.h>

#include "core/constants/cards.h"
#include "core/constants/messages.h"

namespace vantor {
namespace {

constexpr uint32_t kCode = 0x01020304;
// In lists of codes without places, this flag is what marks a code as public.
constexpr uint32_t kShownCode = kCode | CODE_FACE_UP;
constexpr PackedLocation kInHand{0, ZONE_HAND, 0, FACE_DOWN};
constexpr PackedLocation kFaceUp{0, ZONE_MONSTER, 1, FACE_UP_ATTACK};
constexpr PackedLocation kSet{0, ZONE_MONSTER, 2, FACE_DOWN_DEFENSE};
constexpr PackedLocation kOpposingSet{1, ZONE_MONSTER, 2, FACE_DOWN_DEFENSE};

// The head is taken by value and grown, so a caller's buffer can serve for both the input and the
// expected message. The words follow it, then the tail as it stands.
ByteBuffer Message(ByteBuffer head, std::initializer_list<uint32_t> words, const ByteBuffer& tail = {}) {
  ByteWriter writer(head);
  for (const uint32_t word : words) writer.U32(word);
  writer.Bytes(tail);
  return head;
}

TEST(HiddenCards, AMovedCardIsKnownOnlyWhereItIsPublic) {
  const std::pair<PackedLocation, uint32_t> cases[] = {
      {kFaceUp, kCode},
      {kSet, 0},
      {{0, ZONE_HAND, 0, FACE_UP}, 0},
      {{0, ZONE_DECK, 0, FACE_UP_DEFENSE}, 0},
      {{0, ZONE_REMOVED, 0, FACE_DOWN}, 0},
      {{0, ZONE_GRAVE, 0, FACE_DOWN}, kCode},
      {{0, ZONE_MONSTER | ZONE_OVERLAY, 0, 2}, kCode},  // a material's index is no position
  };
  // Position alone does not decide: a card in the hand or deck is hidden even when marked face up,
  // and one in the grave is shown even when marked face down. Only the code changes; both places
  // and the last word stay.
  for (const auto& [to, seen] : cases) {
    EXPECT_EQ(PublicCopy(Message({DMSG_MOVE}, {kCode, kInHand.Word(), to.Word(), 9})),
              Message({DMSG_MOVE}, {seen, kInHand.Word(), to.Word(), 9}));
  }
}

TEST(HiddenCards, ACardThatStaysFaceDownStaysUnknown) {
  const auto seen = [](uint8_t type, PackedLocation place, const ByteBuffer& tail = {}) {
    // The first byte is the message type; the word after it is the code.
    return ByteReader(ByteSpan(PublicCopy(Message({type}, {kCode, place.Word()}, tail))).subspan(1)).ReadU32();
  };
  EXPECT_EQ(seen(DMSG_CARD_SET, kSet), 0);
  EXPECT_EQ(seen(DMSG_SPECIAL_SUMMONING, kSet), 0);
  EXPECT_EQ(seen(DMSG_SPECIAL_SUMMONING, kFaceUp), kCode);
  EXPECT_EQ(seen(DMSG_POSITION_CHANGE, kSet, {FACE_DOWN_ATTACK}), 0);
  EXPECT_EQ(seen(DMSG_POSITION_CHANGE, kSet, {FACE_UP_ATTACK}), kCode);
  // A position change hides the code only if the card is face down both before and after. This one
  // was face up, so it has been seen already.
  EXPECT_EQ(seen(DMSG_POSITION_CHANGE, kFaceUp, {FACE_DOWN_DEFENSE}), kCode);

  // The first card lies with player 0 and the second with player 1. Each player keeps the code of
  // the card at its own place, and a watcher gets neither.
  const auto swap = [](uint32_t first, uint32_t second) {
    return Message({DMSG_CARDS_SWAPPED}, {first, kSet.Word(), second, kOpposingSet.Word()});
  };
  EXPECT_EQ(CardSwapSeenBy(0, swap(7, 8)), swap(7, 0));
  EXPECT_EQ(CardSwapSeenBy(1, swap(7, 8)), swap(0, 8));
  EXPECT_EQ(CardSwapSeenBy(PLAYER_NONE, swap(7, 8)), swap(0, 0));
}

TEST(HiddenCards, ListsKeepOnlyTheirFaceUpCodes) {
  EXPECT_EQ(PublicCopy(Message({DMSG_DRAW, 1, 2}, {kCode, kShownCode})), Message({DMSG_DRAW, 1, 2}, {0, kShownCode}));
  EXPECT_EQ(PublicCopy(Message({DMSG_HAND_SHUFFLED, 1, 2}, {7, 8})), Message({DMSG_HAND_SHUFFLED, 1, 2}, {0, 0}));
  // The first word after the head, 7, is kept without the face-up flag. Of the three codes behind
  // it only the flagged one survives.
  const ByteBuffer partners{DMSG_PARTNERS_SWAPPED, 1, 30, 2, 1, 1};
  EXPECT_EQ(PublicCopy(Message(partners, {7, 8, 9, kShownCode})), Message(partners, {7, 0, 0, kShownCode}));
}

TEST(HiddenCards, AHiddenRecordKeepsOnlyItsLength) {
  // Each record starts with its length in bytes, which counts itself: 20 is the length and four
  // words, and 4 is a record with nothing in it. The length of a hidden record must stay, or a
  // reader could not step to the next one; even its place is blanked.
  const ByteBuffer zone{DMSG_ZONE_UPDATE, 0, ZONE_MONSTER};
  EXPECT_EQ(PublicCopy(Message(zone, {4, 20, 0x103, 7, kSet.Word(), 1900, 4, 16, 3, 8, kFaceUp.Word()})),
            Message(zone, {4, 20, 0, 0, 0, 0, 4, 16, 3, 8, kFaceUp.Word()}));
  const ByteBuffer card{DMSG_CARD_UPDATE, 0, ZONE_HAND, 0};
  EXPECT_EQ(PublicCopy(Message(card, {16, 3, 7, kInHand.Word()})), Message(card, {16, 0, 0, 0}));
}

TEST(HiddenCards, PromptsDoNotNameOpposingCards) {
  // The lambda takes the code of the opposing card, so that cards(0) is the expected form of
  // cards(8). Player 0's own set card keeps its 7.
  const auto cards = [](uint32_t opposing) {
    return Message({DMSG_PROMPT_CARDS, 0, 0, 1, 1, 2}, {7, kSet.Word(), opposing, kOpposingSet.Word()});
  };
  EXPECT_EQ(PromptForItsPlayer(cards(8)), cards(0));
  // Here player 1 is asked, so kOpposingSet is its own card and kSet the rival's. The tail is a
  // second list with its own count, and it must be filtered as well.
  const auto pick = [](uint32_t opposing) {
    return Message({DMSG_PROMPT_PICK_UNPICK, 1, 0, 0, 1, 1, 1}, {opposing, kSet.Word()},
                   Message({2}, {7, kOpposingSet.Word(), opposing, kInHand.Word()}));
  };
  EXPECT_EQ(PromptForItsPlayer(pick(8)), pick(0));
}

// The entry of a sum, counter or order prompt begins with a code and a short place.
ByteWriter& WriteListed(ByteWriter& out, uint32_t code, PackedLocation place) {
  // The writer is returned so that the caller can add the number that ends an entry, four bytes
  // wide in a sum prompt and two in a counter prompt.
  return out.U32(code).U8(place.controller).U8(place.location).U8(place.sequence);
}

TEST(HiddenCards, SumAndCounterPromptsDoNotNameOpposingCards) {
  // The sum prompt names its player second, after its mode: here player 1, whose own set card is kOpposingSet.
  const auto sum = [](uint32_t hidden) {
    ByteBuffer prompt;
    ByteWriter out(prompt);
    // Reading the mode as the player would take the wrong side's cards for the player's own.
    out.U8(DMSG_PROMPT_SUM).U8(SUM_MODE_EXACT).U8(1).U32(8).U8(1).U8(2);
    WriteListed(out.U8(2), hidden, kSet).U32(4);  // the cards that must be used
    WriteListed(out, 7, kOpposingSet).U32(3);
    WriteListed(out.U8(2), 9, {1, ZONE_HAND, 0, FACE_DOWN}).U32(1);  // and those that may be
    WriteListed(out, hidden, kInHand).U32(0x20001);
    return prompt;
  };
  EXPECT_EQ(PromptForItsPlayer(sum(kCode)), sum(0));

  const auto counters = [](uint32_t hidden) {
    ByteBuffer prompt;
    ByteWriter out(prompt);
    out.U8(DMSG_PROMPT_COUNTERS).U8(0).U16(1).U16(3);
    WriteListed(out.U8(2), 7, kFaceUp).U16(2);
    WriteListed(out, hidden, kOpposingSet).U16(4);
    return prompt;
  };
  // The counter entries end in two bytes, not four; a filter that stepped by the wrong width would
  // blank the wrong bytes of the second entry.
  EXPECT_EQ(PromptForItsPlayer(counters(kCode)), counters(0));

  // Whoever puts cards in order sees them, even the opponent's.
  ByteBuffer order;
  WriteListed(WriteListed(ByteWriter(order).U8(DMSG_PROMPT_ORDER).U8(0).U8(2), kCode, kOpposingSet), 7, kSet);
  EXPECT_EQ(PromptForItsPlayer(order), order);
}

// Who may know a card by where it lies: its controller, a tag partner who waits for its turn, the rival, and the
// watchers.
TEST(HiddenCards, ACardIsKnownAsItsPlaceShowsIt) {
  struct Case {
    PackedLocation place;
    bool controller, waiting_partner, rival, watchers;
  };
  // The waiting partner shares what its team has set or removed, but not the hand or the face-down
  // extra deck. A face-down card in the deck is known to nobody, its controller included.
  const Case kCases[] = {
      {{.controller = 0, .location = ZONE_MONSTER, .position = FACE_UP_ATTACK}, true, true, true, true},
      {{.controller = 1, .location = ZONE_GRAVE, .position = FACE_UP}, true, true, true, true},
      {{.controller = 0, .location = ZONE_HAND, .position = FACE_DOWN}, true, false, false, false},
      {{.controller = 1, .location = ZONE_SPELL, .position = FACE_DOWN}, true, true, false, false},
      {{.controller = 0, .location = ZONE_REMOVED, .position = FACE_DOWN}, true, true, false, false},
      {{.controller = 0, .location = ZONE_EXTRA, .position = FACE_DOWN_DEFENSE}, true, false, false, false},
      {{.controller = 1, .location = ZONE_EXTRA, .position = FACE_UP_DEFENSE}, true, true, true, true},
      {{.controller = 1, .location = ZONE_DECK, .position = FACE_DOWN_DEFENSE}, false, false, false, false},
  };
  for (const Case& known : kCases) {
    const uint8_t controller = known.place.controller;
    EXPECT_EQ(MayKnowCardAt(controller, known.place), known.controller) << known.place.Word();
    EXPECT_EQ(WaitingPartnerMayKnowCardAt(controller, known.place), known.waiting_partner) << known.place.Word();
    EXPECT_EQ(MayKnowCardAt(1 - controller, known.place), known.rival) << known.place.Word();
    EXPECT_EQ(MayKnowCardAt(PLAYER_NONE, known.place), known.watchers) << known.place.Word();
  }
}

// The caption before a zone prompt is the code of the card to be placed. Placed on the chooser's other side alone, the
// card may be one that the chooser has never seen.
TEST(HiddenCards, AZoneCaptionNamesNoCardToBePlacedOnTheOtherSide) {
  const auto caption = [](uint8_t player, uint32_t value) {
    return Message({DMSG_HINT, HINT_SELECT_TEXT, player}, {value});
  };
  // The prompt carries the zones that may not be chosen, so the offered ones are inverted.
  const auto zone_prompt = [](uint8_t player, uint32_t offered) {
    return Message({DMSG_PROMPT_ZONE, player, 1}, {~offered});
  };
  constexpr uint32_t kOwnMonsterZone = 1u << 2;
  constexpr uint32_t kOtherMonsterZone = kOwnMonsterZone << ZMASK_OPPONENT_SHIFT;
  // The code is blanked only when a text caption comes before a zone prompt that offers the other
  // side alone. One zone of the chooser's own, another kind of prompt, no next message or another
  // kind of hint leaves it as it is.
  const struct {
    ByteBuffer hint, next;
    uint32_t named;
  } cases[] = {
      {caption(0, kCode), zone_prompt(0, kOtherMonsterZone), 0},
      {caption(1, kCode), zone_prompt(1, kOtherMonsterZone << ZMASK_SPELL_SHIFT), 0},
      {caption(0, kCode), zone_prompt(0, kOwnMonsterZone), kCode},
      {caption(0, kCode), zone_prompt(0, kOwnMonsterZone | kOtherMonsterZone), kCode},
      {caption(0, kCode), Message({DMSG_PROMPT_ZONE_DISABLE, 0, 1}, {~kOtherMonsterZone}), kCode},
      {caption(0, kCode), Message({DMSG_PROMPT_CARDS, 0, 0, 1, 1, 0}, {}), kCode},
      {caption(0, kCode), {}, kCode},
      {Message({DMSG_HINT, HINT_CARD_CODE, 0}, {kCode}), zone_prompt(0, kOtherMonsterZone), kCode},
  };
  for (const auto& [hint, next, named] : cases) {
    SCOPED_TRACE(::testing::PrintToString(next));
    ByteBuffer seen = hint;
    // The code is the last four bytes of the hint. They are overwritten with the expected value as
    // the message writer lays it out.
    std::copy_n(Message({}, {named}).begin(), sizeof(named), seen.end() - sizeof(named));
    EXPECT_EQ(CaptionForItsChooser(hint, next), seen);
  }
}

// The position prompt names the card to be placed: the chooser learns no card of a deck but its own, which it picks
// from, nor the opponent's hand.
TEST(HiddenCards, APositionPromptNamesOnlyACardItsChooserMayKnow) {
  // The places are given as seen by player 0, who is asked. The two deck rows differ only in the
  // controller, which decides whether the code stays.
  const std::pair<PackedLocation, uint32_t> cases[] = {
      {kInHand, kCode},
      {{0, ZONE_DECK, 5, FACE_DOWN_DEFENSE}, kCode},
      {{1, ZONE_DECK, 5, FACE_DOWN_DEFENSE}, 0},
      {{1, ZONE_HAND, 0, FACE_DOWN}, 0},
      {{1, ZONE_GRAVE, 0, FACE_UP}, kCode},
      {kOpposingSet, 0},
  };
  for (const auto& [place, named] : cases) {
    SCOPED_TRACE(place.Word());
    // The prompt holds no place, only the code and the positions on offer, so the filter has to be
    // told separately where the card lies.
    const ByteBuffer prompt = Message({DMSG_PROMPT_POSITION, 0}, {kCode}, {FACE_UP_ATTACK | FACE_DOWN_DEFENSE});
    EXPECT_EQ(PositionPromptForItsChooser(prompt, place),
              Message({DMSG_PROMPT_POSITION, 0}, {named}, {FACE_UP_ATTACK | FACE_DOWN_DEFENSE}));
  }
}

}  // namespace
}  // namespace vantor
