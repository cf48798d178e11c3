// Single duel messages, played on a busy field.
#include "client/net/analyser/analyser.h"

#include <gmock/gmock.h>

#include <functional>

#include "client/field/card_view.h"
#include "client/net/pending_reply.h"
#include "client/net/replay_offer.h"
#include "client/net/screen_hold.h"
#include "common/text.h"
#include "core/constants/messages.h"
#include "host/message_fields.h"
#include "tests/client/net/net_fixture.h"
#include "tests/support/duel/duel_message.h"

namespace vantor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

Message Move(PackedLocation from, PackedLocation to) {
  return Message(DMSG_MOVE).U32(0).U32(from.Word()).U32(to.Word()).U32(0);
}

class Analyser : public NetTest {
 protected:
  Analyser() {
    PlayWithoutWaiting();
    Play(BusyField());
  }

  static bool Play(const ByteBuffer& message) { return AnalyzeDuelMessage(message); }
};

// Where every card stands, and how it is turned, once its animations are over.
std::vector<float> PlacesOf(const CardViewList& cards) {
  std::vector<float> places;
  for (const CardView* card : cards) {
    places.insert(places.end(), {card->place_xyz.X, card->place_xyz.Y, card->place_xyz.Z});
    for (int entry = 0; entry < 16; ++entry) places.push_back(card->world_matrix[entry]);
  }
  return places;
}

// A field that catches up is laid out once a frame, not at each card that moves: once it is, every card stands where
// it would after the same messages played slowly, in the same order and with the same materials.
TEST_F(Analyser, AHurriedFieldEndsAsASlowOne) {
  std::vector<ByteBuffer> run;
  for (int draw = 0; draw < 4; ++draw) run.push_back(Message(DMSG_DRAW).U8({0, 2}).U32(71002).U32(71003));
  for (const uint8_t from : {0, 5, 3, 9}) {
    run.push_back(Move({0, ZONE_DECK, from, FACE_DOWN}, {0, ZONE_GRAVE, 0, FACE_UP}));  // from within the deck
    run.push_back(Move({0, ZONE_HAND, from, FACE_DOWN}, {1, ZONE_HAND, 2, FACE_DOWN}));
    run.push_back(Move({0, ZONE_HAND, 1, FACE_DOWN}, {0, ZONE_DECK, from, FACE_DOWN}));
    run.push_back(Move({1, ZONE_DECK, from, FACE_DOWN}, {1, ZONE_EXTRA, 0, FACE_UP}));
    run.push_back(Move({1, ZONE_EXTRA, from, FACE_DOWN}, {0, ZONE_REMOVED, 0, FACE_UP}));
    run.push_back(Move({0, ZONE_GRAVE, 0, FACE_UP}, {0, ZONE_MONSTER | ZONE_OVERLAY, 1, 0}));
  }
  run.push_back(Move({0, ZONE_MONSTER | ZONE_OVERLAY, 1, 1}, {1, ZONE_MONSTER | ZONE_OVERLAY, 2, 0}));
  for (int material = 0; material < 6; ++material) {
    run.push_back(Move({0, ZONE_MONSTER | ZONE_OVERLAY, 1, 0}, {0, ZONE_GRAVE, 0, FACE_UP}));
  }
  run.push_back(Move({0, ZONE_MONSTER, 1, FACE_UP_ATTACK}, {0, ZONE_GRAVE, 0, FACE_UP}));
  run.push_back(Message(DMSG_DECK_SHUFFLED).U8(0));

  std::vector<std::string> fields[2];
  std::vector<float> places[2];
  for (const bool hurried : {false, true}) {
    Play(BusyField());
    BeginPacketOnThisThread(/*catching_up=*/hurried, StampOnThisThread());
    for (const ByteBuffer& message : run) {
      SCOPED_TRACE(::testing::PrintToString(message));
      EXPECT_TRUE(Play(message));
    }
    BeginPacketOnThisThread(/*catching_up=*/false, StampOnThisThread());
    ASSERT_TRUE(DrawUntil(
        [this] { return std::ranges::none_of(AllCards(), [](const CardView* card) { return card->moving; }); }));
    fields[hurried] = DescribeField();
    places[hurried] = PlacesOf(AllCards());
  }
  EXPECT_EQ(fields[true], fields[false]);
  // An animation ends on its place give or take a rounding, and on a turn of the same matrix.
  EXPECT_THAT(places[true], ::testing::Pointwise(::testing::FloatNear(1e-4f), places[false]));
}

// A deck that has lost cards from its bottom becomes the graveyard whole, and the graveyard the deck: each card is
// found at the sequence it reads.
TEST_F(Analyser, ADeckAndAGraveyardSwappedWholeNumberTheirCardsAsTheyLie) {
  for (int moved = 0; moved < 3; ++moved) {
    ASSERT_TRUE(Play(Move({0, ZONE_DECK, 0, FACE_DOWN}, {0, ZONE_GRAVE, 0, FACE_UP})));
  }
  ASSERT_TRUE(Play(Message(DMSG_DECK_GRAVE_SWAPPED).U8(0)));
  const int side = app->ViewSideOf(0);
  ASSERT_EQ(field().CardCount(side, ZONE_GRAVE), 7);
  for (const uint32_t location : {ZONE_DECK, ZONE_GRAVE}) {
    for (const CardView* card : *field().Container(side, location)) {
      EXPECT_EQ(field().FindCard(card->controller, card->location, card->Sequence()), card) << location;
    }
  }
}

// A hurry lays the field out at the next frame, but the pointer may come first: the hand card that it meets rises from
// where the hand holds it now, and the frame's layout does not stand it back at once.
TEST_F(Analyser, APointerInAHurryMeetsTheCardsWhereTheyAreLaidOut) {
  BeginPacketOnThisThread(/*catching_up=*/true, StampOnThisThread());
  EXPECT_TRUE(Play(Message(DMSG_DRAW).U8({0, 1}).U32(71002)));
  BeginPacketOnThisThread(/*catching_up=*/false, StampOnThisThread());
  const Point left_of_own_hand(440, 550);
  Mouse(irr::EMIE_MOUSE_MOVED, {static_cast<int>(left_of_own_hand.X * app->width_ratio),
                                static_cast<int>(left_of_own_hand.Y * app->height_ratio)});
  const auto lock = app->LockGui();
  ASSERT_NE(field().hovered_card, nullptr);
  EXPECT_TRUE(field().hovered_card->moving);
}

TEST_F(Analyser, AMessageThatDoesNotFitTheFieldChangesNothing) {
  const ByteBuffer misfits[] = {
      Move({0, ZONE_MONSTER, 4}, {0, ZONE_GRAVE}),                    // from an empty slot
      Move({0, ZONE_HAND, 0}, {0, ZONE_MONSTER, 1}),                  // to a taken one
      Move({0, ZONE_HAND, 0}, {0, ZONE_MONSTER, 7}),                  // to none
      Move({0, ZONE_HAND, 0}, {2, ZONE_GRAVE}),                       // to nobody
      Move({0, ZONE_MONSTER, 0}, {0, ZONE_MONSTER | ZONE_OVERLAY}),   // under itself
      Move({0, ZONE_MONSTER | ZONE_OVERLAY, 0, 2}, {0, ZONE_GRAVE}),  // the third of two materials
      Message(DMSG_DRAW).U8({0, 2}).U32(1),
      Message(DMSG_CHAIN_RESOLVING).U8(1),
      Message(DMSG_ATTACK_NEGATED),
      Message(DMSG_HAND_GAME_RESULT).U8(1),
      Message(DMSG_PROMPT_CARDS).U8({0, 0, 1, 1, 2}).U32(5).U8({0, ZONE_HAND, 0, 0}).U32(6).U8({0, ZONE_HAND, 10, 0}),
  };
  const auto before = DescribeField();
  for (const ByteBuffer& message : misfits) {
    SCOPED_TRACE(::testing::PrintToString(message));
    EXPECT_TRUE(Play(message));
    EXPECT_EQ(DescribeField(), before);
    EXPECT_EQ(app->anim_state, AnimationState::kNone);
  }
}

TEST_F(Analyser, ATributedTokenIsForgottenByThePromptAndTheChain) {
  const PackedLocation token = {0, ZONE_MONSTER, 4, FACE_UP_ATTACK};
  Play(Move({}, token));
  Play(Message(DMSG_CHAIN_ADDING).U32(1).U32(token.Word()).U8({0, ZONE_MONSTER, 4}).U32(0).U8(1));
  Play(Message(DMSG_CARDS_TARGETED).U8(1).U32(token.Word()));
  Play(Message(DMSG_CHAIN_ADDED).U8(1));
  EXPECT_FALSE(Play(Message(DMSG_PROMPT_TRIBUTE).U8({0, 0, 1, 1, 1}).U32(0).U8({0, ZONE_MONSTER, 4, 1})));
  EXPECT_THAT(field().pickable_cards, ElementsAre(field().monster_slots[0][4]));

  Play(Move(token, {}));
  EXPECT_THAT(field().pickable_cards, IsEmpty());
  EXPECT_EQ(field().chain_entries.at(0).card, nullptr);
  EXPECT_THAT(field().chain_entries.at(0).targets, IsEmpty());
  app->StepFrame();
  Play(Message(DMSG_CHAIN_FINISHED));
  EXPECT_THAT(field().chain_entries, IsEmpty());
}

TEST_F(Analyser, OnlyASingleZoneIsChosenAutomatically) {
  constexpr uint32_t kMiddleThree = 0b01110;
  app->options.opt_auto_monster_pos_check->setChecked(true);
  app->options.opt_auto_spell_pos_check->setChecked(true);
  app->options.opt_random_pos_check->setChecked(false);
  EXPECT_FALSE(Play(Message(DMSG_PROMPT_ZONE).U8({0, 2}).U32(~kMiddleThree)));
  EXPECT_FALSE(Play(Message(DMSG_PROMPT_ZONE).U8({0, 0}).U32(~0u)));
  EXPECT_FALSE(Play(Message(DMSG_PROMPT_ZONE_DISABLE).U8({0, 1}).U32(~kMiddleThree)));
  EXPECT_TRUE(Play(Message(DMSG_PROMPT_ZONE).U8({0, 1}).U32(~kMiddleThree)));
  EXPECT_TRUE(Play(Message(DMSG_PROMPT_ZONE).U8({1, 1}).U32(~(1u << 15))));
  EXPECT_THAT(replies, ElementsAre(ByteBuffer{0, ZONE_MONSTER, 2}, ByteBuffer{1, ZONE_SPELL, 7}));
}

TEST_F(Analyser, ChainModesDecideWhetherThePlayerIsAsked) {
  constexpr uint8_t kTriggerOrder = 127;
  const struct {
    bool ClientApp::*mode;
    uint8_t notable;
    bool forced;
    std::optional<uint8_t> answer;
  } cases[] = {
      {nullptr, 0, false, 0xff},
      {nullptr, 1, false, {}},
      {nullptr, 0, true, 0},
      {&ClientApp::chain_mode_never, 1, false, 0xff},
      {&ClientApp::chain_mode_never, kTriggerOrder, false, {}},
      {&ClientApp::chain_mode_possible, 0, false, {}},
      {&ClientApp::chain_mode_always, 0, true, {}},
  };
  app->options.opt_auto_chain_check->setChecked(true);
  for (const auto& [mode, notable, forced, answer] : cases) {
    app->chain_mode_never = app->chain_mode_possible = app->chain_mode_always = false;
    if (mode) (*app).*mode = true;
    replies.clear();
    Play(Message(DMSG_PROMPT_CHAIN)
             .U8({0, 1, notable, forced})
             .U32(0)
             .U32(0)
             .U8(0)
             .U32(1)
             .U8({0, ZONE_SPELL, 0, 0})
             .U32(0));
    EXPECT_EQ(replies, std::vector<ByteBuffer>(answer ? 1 : 0, ByteBuffer(4, answer.value_or(0))));
    EXPECT_EQ(IsPromptOpen(), !answer);
  }
}

TEST_F(Analyser, ARejectedReplyBringsThePromptBackWithItsCaption) {
  Play(Message(DMSG_HINT).U8({HINT_SELECT_TEXT, 0}).U32(kTextChooseTributes));
  Play(Message(DMSG_PROMPT_RACE).U8({0, 1}).U32(5));
  const std::wstring caption = app->prompts.announce_race_window->getText();
  SetPendingReplyInt(2);
  SendPendingReply();
  EXPECT_FALSE(Play(Message(DMSG_REPLY_REJECTED)));
  EXPECT_TRUE(IsPromptOpen());
  EXPECT_EQ(app->prompts.announce_race_window->getText(), caption);
}

TEST_F(Analyser, ADescriptionFromTheServerIsNoFormat) {
  constexpr uint32_t kTextWithANumber = kTextRemoveCounters;
  Play(Message(DMSG_PROMPT_EFFECT_YESNO).U8(0).U32(1).U8({0, ZONE_SPELL, 0, 0}).U32(kTextWithANumber));
  EXPECT_THAT(WideToUtf8(app->dialogs.query_text->getText()), ::testing::HasSubstr("%d"));
}

TEST_F(Analyser, TheArrowPointsAtItsTargetInEveryDirection) {
  for (const auto& [attacker, target] :
       std::initializer_list<std::pair<PackedLocation, PackedLocation>>{{{0, ZONE_MONSTER, 0}, {1, ZONE_MONSTER, 0}},
                                                                        {{1, ZONE_MONSTER, 1}, {0, ZONE_MONSTER, 2}},
                                                                        {{0, ZONE_MONSTER, 0}, {0, ZONE_MONSTER, 2}},
                                                                        {{0, ZONE_MONSTER, 2}, {0, ZONE_MONSTER, 0}}}) {
    Play(Message(DMSG_ATTACK).U32(attacker.Word()).U32(target.Word()));
    irr::core::vector3df head(0, -1, 0);
    irr::core::matrix4().setRotationRadians(app->attack_arrow_turn).rotateVect(head);
    irr::core::vector3df way = field().attacked_card->place_xyz - field().attacker_card->place_xyz;
    EXPECT_NEAR(head.dotProduct(way.normalize()), 1, 0.001);
  }
}

TEST_F(Analyser, ARevealLeavesOutOnlyTheCardItCannotFind) {
  Play(Message(DMSG_REVEAL_CARDS)
           .U8({1, 3})
           .U32(71)
           .U8({0, ZONE_HAND, 0})
           .U32(72)
           .U8({0, ZONE_OVERLAY, 1})  // a material, which the client knows only by the monster it lies under
           .U32(73)
           .U8({1, ZONE_SPELL, 2}));
  EXPECT_EQ(field().FindPlayerCard(0, ZONE_HAND, 0)->code, 71u);
  EXPECT_EQ(field().FindPlayerCard(1, ZONE_SPELL, 2)->code, 73u);
}

TEST_F(Analyser, APartnersCodesLoseTheirFaceUpBit) {
  Play(Message(DMSG_PARTNERS_SWAPPED).U8({1, 12, 1, 1, 1}).U32(0).U32(CODE_FACE_UP | 5).U32(CODE_FACE_UP | 6));
  EXPECT_EQ(field().deck_pile[1].size(), 12u);
  EXPECT_THAT(field().hand_row[1], ElementsAre(::testing::Field(&CardView::code, 5u)));
  EXPECT_THAT(field().extra_pile[1], ElementsAre(::testing::Field(&CardView::code, 6u)));
}

TEST_F(Analyser, AnUnknownSpecialSummonShowsNoPicture) {
  bool shown = false;
  app->frame_waiter = [&](int) { shown |= app->anim_state != AnimationState::kNone; };
  for (const uint32_t code : {0, 1}) {
    Play(Message(DMSG_SPECIAL_SUMMONING).U32(code).U8({1, ZONE_MONSTER, 0, FACE_DOWN_DEFENSE}));
    EXPECT_EQ(shown, code != 0);
  }
}

// The room sends these prompts without the codes of the opponent's cards, even of the face-up ones. They are still
// offered and answered, and a card that the player has seen keeps its name.
TEST_F(Analyser, SumAndCounterPromptsWorkWithoutTheOpponentsCodes) {
  constexpr uint32_t kKnown = 7;
  CardView* opposing = field().monster_slots[1][0];  // face-up
  opposing->code = kKnown;
  // The opponent's card must be used, and already makes the sum: the reply goes at once.
  EXPECT_TRUE(Play(Message(DMSG_PROMPT_SUM)
                       .U8({SUM_MODE_EXACT, 0})
                       .U32(4)
                       .U8({0, 0, 1})
                       .U32(0)
                       .U8({1, ZONE_MONSTER, 0})
                       .U32(4)
                       .U8(0)));
  EXPECT_THAT(replies, ElementsAre(ByteBuffer{1, 0}));
  EXPECT_EQ(opposing->code, kKnown);

  // Three counters on it, of type 1, of which two are to go.
  EXPECT_FALSE(Play(Message(DMSG_PROMPT_COUNTERS).U8({0, 1, 0, 2, 0, 1}).U32(0).U8({1, ZONE_MONSTER, 0, 3, 0})));
  EXPECT_THAT(field().pickable_cards, ElementsAre(opposing));
  EXPECT_TRUE(opposing->pickable);
  EXPECT_EQ(opposing->pick_value, 3u << 16 | 3);
  EXPECT_EQ(opposing->code, kKnown);
}

TEST_F(Analyser, TheCardThatWonAMatchIsNotNamedInTheNextDuel) {
  std::wstring text;
  app->frame_waiter = [&](int) { text = app->screen_info.victory_text; };
  app->screen_info.player_names[1] = L"Loser";
  Play(Message(DMSG_MATCH_WIN_BY_CARD).U32(1));
  Play(Message(DMSG_WIN).U8({0, 1}));
  EXPECT_FALSE(text.starts_with(L"[Loser]"));
  Play(Message(DMSG_DUEL_START).U8({0, 5}).U32(8000).U32(8000).U32(40).U32(40));
  Play(Message(DMSG_WIN).U8({0, 1}));
  EXPECT_TRUE(text.starts_with(L"[Loser]"));
}

TEST_F(Analyser, TheWinTextNamesALoserWithoutANameAsTheFieldDoes) {
  std::wstring text;
  app->frame_waiter = [&](int) { text = app->screen_info.victory_text; };
  app->screen_info.player_names[1].clear();
  Play(Message(DMSG_WIN).U8({0, 1}));
  const std::wstring unnamed = ClientApp::ShownName(L"");
  ASSERT_FALSE(unnamed.empty());
  EXPECT_TRUE(text.starts_with(L"[" + unnamed + L"] ")) << text;
}

// The server has moved on without waiting for an answer, which the old window must no longer give.
TEST_F(Analyser, APromptsWindowClosesWhenTheNextMessageArrives) {
  const std::pair<ByteBuffer, irr::gui::IGUIWindow*> prompts[] = {
      {Message(DMSG_PROMPT_POSITION).U8(0).U32(1).U8(FACE_UP_ATTACK | FACE_UP_DEFENSE), app->prompts.position_window},
      {Message(DMSG_HAND_GAME_PROMPT).U8(0), app->prompts.hand_game_window},
      {Message(DMSG_PROMPT_RACE).U8({0, 1}).U32(5), app->prompts.announce_race_window},
      {Message(DMSG_PROMPT_NUMBER).U8({0, 2}).U32(1).U32(12), app->prompts.announce_number_window},
      {Message(DMSG_PROMPT_YESNO).U8(0).U32(kTextAskUseEffect), app->dialogs.query_window},
  };
  // Also those after which the player still waits, and a type that the client does not play.
  const ByteBuffer next_messages[] = {Message(DMSG_NEW_TURN).U8(0), Message(DMSG_WAITING),
                                      Message(kReservedListMessage)};
  for (const auto& [prompt, window] : prompts) {
    for (const ByteBuffer& next : next_messages) {
      SCOPED_TRACE(MessageName(prompt.front()) + " then message " + std::to_string(next.front()));
      EXPECT_FALSE(Play(prompt));
      Settle();
      ASSERT_TRUE(window->isVisible());
      Play(next);
      Settle();
      EXPECT_FALSE(window->isVisible());
    }
  }
}

// The player may answer a window in the first frame after the one that draws it whole.
TEST_F(Analyser, AWindowTakesAClickAsSoonAsItHasOpened) {
  const struct {
    const char* name;
    std::function<void()> open;
    irr::gui::IGUIButton* button;
  } cases[] = {
      {"a question", [] { Play(Message(DMSG_PROMPT_YESNO).U8(0).U32(kTextAskUseEffect)); },
       app->dialogs.query_yes_button},
      {"a notice",
       [] {
         Play(Message(DMSG_HINT).U8({HINT_NOTICE_TEXT, 0}).U32(kTextFirstDuelMode));
       },
       app->dialogs.notice_close_button},
      {"the name of the replay",
       [] {
         ScreenHold hold;
         AskForReplayName(hold, 0);
       },
       app->dialogs.text_input_cancel_button},
  };
  for (const auto& [name, open, button] : cases) {
    SCOPED_TRACE(name);
    open();
    Settle();  // up to the frame in which the window stands whole
    Click(button);
    EXPECT_FALSE(button->getParent()->isVisible());
  }
  EXPECT_EQ(replies.size(), 1u) << "the question's answer";
}

TEST_F(Analyser, TheLogKeepsItsNewestLinesWithTheirCards) {
  constexpr size_t kKept = ClientApp::kDuelLogLines;
  constexpr uint32_t kMessages = 3 * kKept;
  for (uint32_t code = 1; code <= kMessages; ++code) {
    Play(Message(DMSG_TRIGGER_MISSED).U8({0, ZONE_MONSTER, 0, 0}).U32(code));
  }
  const std::vector<uint32_t>& codes = app->log_codes;
  EXPECT_GE(codes.size(), kKept);
  EXPECT_LT(codes.size(), 2 * kKept);
  EXPECT_EQ(app->info.duel_log_list->getItemCount(), codes.size());
  EXPECT_EQ(codes.front(), kMessages - codes.size() + 1);
  EXPECT_EQ(codes.back(), kMessages);
}

// Hints past the bound are left out, and one that is taken away makes room again.
TEST_F(Analyser, ACardAndAPlayerHoldABoundedNumberOfHints) {
  constexpr uint32_t kMost = CardView::kMostDescriptionHints;
  const auto card_hint = [](uint8_t kind, uint32_t description) {
    return Message(DMSG_CARD_HINT).U8({0, ZONE_MONSTER, 0, 0, kind}).U32(description);
  };
  for (uint32_t description = 1; description <= 2 * kMost; ++description) {
    Play(card_hint(CARD_HINT_DESCRIPTION_ADDED, description));
    Play(Message(DMSG_PLAYER_HINT).U8({0, PLAYER_HINT_DESCRIPTION_ADDED}).U32(description));
  }
  const CardView& card = *field().monster_slots[0][0];
  EXPECT_EQ(card.desc_hints.size(), kMost);
  EXPECT_EQ(field().player_desc_hints[kLocalSide].size(), kMost);
  Play(card_hint(CARD_HINT_DESCRIPTION_REMOVED, 1));
  Play(card_hint(CARD_HINT_DESCRIPTION_ADDED, 2 * kMost));
  EXPECT_TRUE(card.desc_hints.contains(2 * kMost));
  EXPECT_EQ(card.desc_hints.size(), kMost);
}

// A host takes away hints that it never gave, and one twice that it gave once.
TEST_F(Analyser, TakingAwayAHintThatIsNotThereLeavesNone) {
  constexpr uint32_t kGiven = 7;
  const auto card_hint = [](uint8_t kind, uint32_t description) {
    return Message(DMSG_CARD_HINT).U8({0, ZONE_MONSTER, 0, 0, kind}).U32(description);
  };
  const auto player_hint = [](uint8_t kind, uint32_t description) {
    return Message(DMSG_PLAYER_HINT).U8({0, kind}).U32(description);
  };
  Play(card_hint(CARD_HINT_DESCRIPTION_ADDED, kGiven));
  Play(player_hint(PLAYER_HINT_DESCRIPTION_ADDED, kGiven));
  for (uint32_t description = 1; description <= 4 * CardView::kMostDescriptionHints; ++description) {
    Play(card_hint(CARD_HINT_DESCRIPTION_REMOVED, description));
    Play(player_hint(PLAYER_HINT_DESCRIPTION_REMOVED, description));
  }
  const CardView& card = *field().monster_slots[0][0];
  EXPECT_THAT(card.desc_hints, IsEmpty());
  EXPECT_THAT(field().player_desc_hints[kLocalSide], IsEmpty());
  Play(card_hint(CARD_HINT_DESCRIPTION_ADDED, kGiven));
  EXPECT_THAT(card.desc_hints, ElementsAre(std::pair<const int32_t, int32_t>(kGiven, 1)));
}

// Each kind is a line of the card's tip. Counters come one message at a time and as a whole list in a card's update.
TEST_F(Analyser, ACardHoldsABoundedNumberOfCounterKinds) {
  constexpr uint16_t kMost = CardView::kMostCounterKinds;
  const auto counters = [](uint8_t type, uint16_t kind) {
    return Message(type).U8({static_cast<uint8_t>(kind), static_cast<uint8_t>(kind >> 8), 0, ZONE_MONSTER, 0, 1, 0});
  };
  const CardView& card = *field().monster_slots[0][0];
  for (uint16_t kind = 1; kind <= 2 * kMost; ++kind) Play(counters(DMSG_COUNTER_ADDED, kind));
  EXPECT_EQ(card.counter_table.size(), kMost);
  Play(counters(DMSG_COUNTER_REMOVED, 1));
  Play(counters(DMSG_COUNTER_ADDED, 2 * kMost));
  EXPECT_TRUE(card.counter_table.contains(2 * kMost));

  constexpr uint32_t kListed = 4 * kMost;
  Message update = Message(DMSG_CARD_UPDATE).U8({0, ZONE_MONSTER, 0}).U32((3 + kListed) * 4).U32(QF_COUNTERS);
  update.U32(kListed);
  for (uint32_t kind = 1000; kind < 1000 + kListed; ++kind) update.U32(kind | 1u << 16);
  Play(update);
  EXPECT_EQ(card.counter_table.size(), kMost);
}

// Tokens made without end, into a pile and under a monster.
TEST_F(Analyser, AFieldHoldsABoundedNumberOfCards) {
  const auto token_to = [](PackedLocation to) { return Message(DMSG_MOVE).U32(1).U32(0).U32(to.Word()).U32(0); };
  const PackedLocation grave = {0, ZONE_GRAVE, 0, FACE_UP_ATTACK};
  const PackedLocation material = {0, ZONE_MONSTER | ZONE_OVERLAY, 0, FACE_UP_ATTACK};
  for (size_t card = 0; card < FieldModel::kMostCards; ++card) {
    Play(token_to(grave));
    Play(token_to(material));
  }
  EXPECT_EQ(AllCards().size(), FieldModel::kMostCards);
  EXPECT_GT(field().grave_pile[0].size(), FieldModel::kMostCards / 3);
  EXPECT_GT(field().monster_slots[0][0]->attached_cards.size(), FieldModel::kMostCards / 3);
}

// Messages that set whole piles at once, and would bring the field past its bound, are refused as they stand: a
// snapshot of full monster zones and piles, and partners with the largest piles on a field of many tokens.
TEST_F(Analyser, NoRebuildBringsTheFieldPastItsBound) {
  Message snapshot = Message(DMSG_FIELD_SNAPSHOT).U8(5);
  for (int player = 0; player < 2; ++player) {
    snapshot.U32(8000);
    for (int slot = 0; slot < MONSTER_SLOT_COUNT; ++slot) snapshot.U8({1, FACE_UP_ATTACK, 255});
    for (int slot = 0; slot < SPELL_SLOT_COUNT; ++slot) snapshot.U8(0);
    snapshot.U16({255, 255, 255, 255, 255, 0});
  }
  const auto before = DescribeField();
  Play(snapshot.U8(0));
  EXPECT_EQ(DescribeField(), before);

  constexpr uint8_t kMostInPile = 255;
  // Tokens leave room for one side's swap and not the other's: each brings its largest piles for the ten in each.
  constexpr size_t kSwapGrowth = 3 * (kMostInPile - 10);
  while (AllCards().size() < FieldModel::kMostCards - kSwapGrowth * 3 / 2) {
    Play(Message(DMSG_MOVE).U32(1).U32(0).U32(PackedLocation{0, ZONE_GRAVE, 0, FACE_UP_ATTACK}.Word()).U32(0));
  }
  for (const uint8_t side : {0, 1}) {
    Message swap = Message(DMSG_PARTNERS_SWAPPED).U8({side, kMostInPile, kMostInPile, 0, kMostInPile}).U32(0);
    for (int code = 0; code < 2 * kMostInPile; ++code) swap.U32(code);
    Play(swap);
  }
  EXPECT_LE(AllCards().size(), FieldModel::kMostCards);
  EXPECT_EQ(field().hand_row[kOpponentSide].size(), 10u) << "a swap past the bound changed the field";
}

// A puzzle may lay piles of thousands, and the start of a duel names decks past a byte's count: each pile, and the
// face-up part of the Extra Deck, keeps its whole count.
TEST_F(Analyser, PilesPastAByteKeepTheirWholeCount) {
  struct Pile {
    uint8_t location;
    int count;
  };
  Message snapshot = Message(DMSG_FIELD_SNAPSHOT).U8(5);
  for (int player = 0; player < 2; ++player) {
    snapshot.U32(8000);
    for (int slot = 0; slot < MONSTER_SLOT_COUNT + SPELL_SLOT_COUNT; ++slot) snapshot.U8(0);
    snapshot.U16({301, 260, 302, 303, 304, 280});
  }
  const Message start = Message(DMSG_DUEL_START).U8({0, 5}).U32(8000).U32(8000).U16({300, 290, 40, 15});
  const struct {
    const char* name;
    ByteBuffer message;
    std::vector<Pile> piles;  // of player 0
  } kCases[] = {
      {"snapshot",
       snapshot.U8(0),
       {{ZONE_DECK, 301}, {ZONE_HAND, 260}, {ZONE_GRAVE, 302}, {ZONE_REMOVED, 303}, {ZONE_EXTRA, 304}}},
      {"start", start, {{ZONE_DECK, 300}, {ZONE_EXTRA, 290}}},
  };
  for (const auto& [name, message, piles] : kCases) {
    SCOPED_TRACE(name);
    Play(message);
    for (const auto& [location, count] : piles) EXPECT_EQ(field().CardCount(0, location), count) << int{location};
  }
  Play(snapshot);
  EXPECT_EQ(field().extra_face_up_count[0], 280);
}

TEST_F(Analyser, ADieOfAnyNumberIsLoggedAsThatNumber) {
  Play(Message(DMSG_DICE_RESULT).U8({0, 2, 6, 255}));
  irr::gui::IGUIListBox& log = *app->info.duel_log_list;
  EXPECT_TRUE(std::wstring_view(log.getListItem(log.getItemCount() - 1)).ends_with(L"[6][255]"));
}

}  // namespace
}  // namespace vantor
