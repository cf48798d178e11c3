// What a handler of duel messages works with: the message's bytes, the screen, and what earlier messages left behind.
//
// A handler reads its whole message first. Whatever names a player, a card or a zone that is not there fails the reader
// just as a missing byte does, so one test of ok() comes before the first change. A fast-forward needs few branches:
// waits, sounds and animations do nothing then, and the field ends up as it does in normal play.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "client/net/screen_hold.h"
#include "common/byte_reader.h"
#include "core/constants/cards.h"
#include "core/constants/messages.h"
#include "shell/system_strings.h"

namespace vantor {

struct AnalyserMemory {
  std::vector<uint8_t> retry_message;  // played again when the core rejects the reply to it
  uint32_t choice_caption = 0;         // of the next prompt; 0 is none
  uint32_t choice_caption_saved = 0;
  uint32_t pick_unpick_caption = 0;  // lasts through all the steps of such a selection
  std::wstring event_line;           // what is happening, for the questions that it leads to
  uint32_t match_end_card = 0;
};

// A card as a message lists it. The code 0 leaves what the client knows.
struct ListedCard {
  CardView* card = nullptr;
  uint32_t code = 0;
};

// Lengths of card moves and of waits, in frames.
inline constexpr int kShortMove = 5;
inline constexpr int kLongMove = 10;
inline constexpr int kLongMoveWait = kLongMove + 1;
inline constexpr int kPictureWait = 30;
inline constexpr int kAnnouncementWait = 40;

// The opacity from which a card fades in and to which it fades out.
inline constexpr int kFaded = 5;

// How far a card that steps aside to be seen moves in each frame.
inline constexpr float kSlideStep = 0.15f;

class DuelMessage : public ScreenHold, public ByteReader {
 public:
  DuelMessage(ByteSpan body, AnalyserMemory& kept);

  // Reading.
  void Require(bool condition);
  int SideOf(uint8_t player);  // always a side, also when it fails the reader
  int ReadSide() { return SideOf(ReadU8()); }
  void SkipPlayer() { Skip(1); }
  PackedLocation ReadShortPlace();  // without the position byte
  CardView* CardAt(PackedLocation place);
  CardView* ReadCard() { return CardAt(ReadLocation()); }
  // A code and a place, the one without and the other with the position byte.
  ListedCard ReadListedCard();
  ListedCard ReadLocatedCard();
  // `count` entries, each read by a function of this class or by one that takes the message.
  template <typename Read>
  auto ReadEach(int count, Read read) {
    std::vector<std::invoke_result_t<Read, DuelMessage&>> entries;
    while (count-- > 0 && ok()) entries.push_back(std::invoke(read, *this));
    return entries;
  }
  // The same after a count byte.
  template <typename Read>
  auto ReadList(Read read) {
    return ReadEach(ReadU8(), read);
  }

  // Showing.
  void Move(CardView& card, int frames);  // to where it belongs
  void Move(const CardViewList& cards, int frames);
  void Move(CardView& card, const irr::core::vector3df& step, const irr::core::vector3df& turn, int frames);
  // A card's picture in a style that stays until it is taken away.
  void ShowPicture(AnimationState style, uint32_t code, int progress = 0, int counter = 0);
  void ShowBanner(uint32_t banner);
  // Logs the line and shows it in the hint window.
  void Announce(const std::wstring& line, uint32_t code = 0);

  // Prompts. The caption is the one that a hint gave, else the system string; it serves one prompt.
  std::wstring TakeCaption(uint32_t fallback_text);
  void AwaitReply();
  // An automatic answer, which leaves after `delay` frames, or at once where it ends a catch-up in a puzzle.
  void Answer(ByteSpan reply, int delay = 0);
  void Answer(int32_t reply, int delay = 0);

  AnalyserMemory& memory;
  bool caller_waits = false;
};

void LearnCode(CardView& card, uint32_t code);
CardView& LearnCode(const ListedCard& listed);
// Towards the left of the player on that side.
irr::core::vector3df SlideAside(int side, float step = kSlideStep);
// A zone mask with its two sides exchanged.
uint32_t ExchangeSides(uint32_t zones);

struct MessageHandler {
  uint8_t type;
  void (*handle)(DuelMessage& message);
};
using MessageHandlers = std::span<const MessageHandler>;

// One table for each file.
MessageHandlers BattleHandlers();
MessageHandlers CardPromptHandlers();
MessageHandlers CardStateHandlers();
MessageHandlers ChainHandlers();
MessageHandlers ChanceHandlers();
MessageHandlers CommandPromptHandlers();
MessageHandlers DeclarationHandlers();
MessageHandlers HintHandlers();
MessageHandlers LifePointHandlers();
MessageHandlers MovementHandlers();
MessageHandlers PlacePromptHandlers();
MessageHandlers ProgressHandlers();
MessageHandlers QuestionHandlers();
MessageHandlers RebuildHandlers();
MessageHandlers RevealHandlers();
MessageHandlers ShuffleHandlers();
MessageHandlers SummonHandlers();

}  // namespace vantor
