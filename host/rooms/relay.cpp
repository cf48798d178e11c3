// Who receives each of the core's messages. Clients show whatever they are sent, so a card is hidden here or not at
// all.

#include <optional>
#include <utility>

#include "host/message_fields.h"
#include "host/message_length.h"
#include "host/rooms/game_room.h"
#include "host/rooms/hidden_cards.h"

namespace vantor {
namespace {

bool RevealsFromDeck(ByteSpan message) {
  ByteReader body = BodyOf(message);
  body.Skip(2);  // player and count
  body.ReadU32();
  body.Skip(1);  // the first card's controller
  return body.ReadU8() == ZONE_DECK;
}

}  // namespace

bool GameRoom::RelayMessages(ByteSpan batch) {
  for (const ByteSpan message : SplitBatch(batch)) {
    const uint8_t type = message.front();
    SendHeldCaption(message);
    // What a caption may say depends on the prompt after it, which the core may write in its next batch.
    if (type == DMSG_HINT && HintFields::Of(message).kind == HINT_SELECT_TEXT) {
      held_caption_ = {HintAudience(message), ByteBuffer(message.begin(), message.end())};
      continue;
    }
    if (IsPrompt(type)) {
      RelayPrompt(message);
      return false;
    }
    if (type == DMSG_REPLY_REJECTED) {
      replay_.TakeBackReply();
      NotifyWaiting(answering_player_);
      SendMessage(ActiveDuelist(answering_player_), message);
      return false;
    }
    if (type == DMSG_WIN) {
      SendMessage(kEveryone, message);
      EndDuel(PlayerOf(message));
      return false;
    }
    RelayReport(message);
    RefreshAfter(message);
  }
  return true;
}

void GameRoom::RelayPrompt(ByteSpan prompt) {
  if (prompt.front() == DMSG_PROMPT_BATTLE || prompt.front() == DMSG_PROMPT_MAIN) ResendFieldAndHands();
  // Even a prompt that a faulty script addresses to nobody has to be answered by somebody.
  NotifyWaiting(PromptedPlayer(prompt) == 0 ? 0 : 1);
  const Audience chooser = ActiveDuelist(answering_player_);
  if (prompt.front() == DMSG_PROMPT_POSITION) {
    return SendMessage(chooser, PositionPromptForItsChooser(prompt, CoreGetPositionPromptPlace(duel_.get())));
  }
  SendMessage(chooser, PromptForItsPlayer(prompt));
}

void GameRoom::RelayReport(ByteSpan message) {
  switch (message.front()) {
    case DMSG_HINT: return SendMessage(HintAudience(message), message);
    case DMSG_REVEAL_CARDS:
      return SendMessage(RevealsFromDeck(message) ? ActiveDuelist(PlayerOf(message)) : kEveryone, message);
    case DMSG_TRIGGER_MISSED: return SendMessage(ActiveDuelist(PlayerOf(message)), message);
    case DMSG_HAND_SHUFFLED:
    case DMSG_EXTRA_SHUFFLED:
    case DMSG_DRAW: return SendPrivately(ActiveDuelist(PlayerOf(message)), message);
    case DMSG_MOVE: {
      const Audience holder = ActiveDuelist(MoveFields::Of(message).to.controller);
      return SendPrivately(MayKnowMovedCard(message) ? holder : kNobody, message);
    }
    case DMSG_POSITION_CHANGE:
    case DMSG_SPECIAL_SUMMONING: return SendPrivately(Team(PlaceOf(message).controller), message);
    case DMSG_CARD_SET: return SendPrivately(kNobody, message);
    case DMSG_CARDS_SWAPPED: return RelayCardSwap(message);
    case DMSG_FLIP_SUMMONING: ResendCard(PlaceOf(message)); return SendMessage(kEveryone, message);
    case DMSG_NEW_TURN: RestartTurnClocks(); return RelayNewTurn(message);
    case DMSG_PARTNERS_SWAPPED: return RelayPartnerSwap(message);
    case DMSG_MATCH_WIN_BY_CARD: return RelayMatchWin(message);
    case DMSG_FIELD_SNAPSHOT:
    case DMSG_AI_NAME:
    case DMSG_SHOW_HINT:
    case kReservedListMessage: return;
    default:
      if (IsCoreMessage(message.front())) SendMessage(kEveryone, message);
  }
}

void GameRoom::SendHeldCaption(ByteSpan next_message) {
  if (!held_caption_) return;
  const HeldCaption caption = *std::exchange(held_caption_, std::nullopt);
  SendMessage(caption.audience, CaptionForItsChooser(caption.message, next_message));
}

Audience GameRoom::HintAudience(ByteSpan hint) const {
  const auto [kind, player] = HintFields::Of(hint);
  switch (kind) {
    case HINT_EVENT_TEXT:
    case HINT_NOTICE_TEXT:
    case HINT_SELECT_TEXT:
    case HINT_CARD_PICTURE: return ActiveDuelist(player);
    case HINT_DESCRIPTION:
    case HINT_DECLARED_RACE:
    case HINT_DECLARED_ATTRIBUTE:
    case HINT_DECLARED_CODE:
    case HINT_DECLARED_NUMBER:
    case HINT_ZONE_LIST: return ~ActiveDuelist(player);
    case HINT_CARD_CODE: return kEveryone;
    default: return kNobody;
  }
}

// The two cards may belong to different sides, so each side gets a copy of its own.
void GameRoom::RelayCardSwap(ByteSpan message) {
  for (const uint8_t player : {0, 1}) SendMessage(Team(player), CardSwapSeenBy(player, message));
  SendMessage(kWatchers, CardSwapSeenBy(PLAYER_NONE, message));
}

}  // namespace vantor
