/*
 * Plays a client's whole part in a room by reacting to packets. Step takes one packet, records it
 * in `received`, and either parks it in `held` or hands it to React, which picks the answer by
 * type. Answers draw on what earlier packets left behind: the room's rules, the own seat, the
 * ready seats and the last prompt.
 */
#include "tests/support/host/net_player.h"

#include <utility>

#include "core/constants/cards.h"

namespace vantor {
namespace {

StarterDeck DeckOf(const NetPlayerSettings& settings) {
  const std::vector<StarterDeck>& decks = StarterSet::Get().decks();
  // The fallback is worked out even when a deck is set, so the starter set must not be empty. With
  // 3 decks, seed 7 picks index 1.
  return settings.deck.value_or(decks[settings.seed % decks.size()]);
}

bool BelongsInMainDeck(uint32_t code) {
  // Cards of these types go in the extra deck, so SideDeck must not swap one into the main deck.
  return !(StarterSet::Get().Profile(code).type & (CTYPE_FUSION | CTYPE_SYNCHRO | CTYPE_XYZ | CTYPE_LINK));
}

}  // namespace

SubmitDeckMsg Submission(const StarterDeck& deck) {
  // Main and extra deck are counted as one number: 40 + 15 + 15 cards give the counts 55 and 15,
  // then 70 codes in that order.
  SubmitDeckMsg submission{static_cast<uint32_t>(deck.main.size() + deck.extra.size()),
                           static_cast<uint32_t>(deck.side.size())};
  for (const auto* part : {&deck.main, &deck.extra, &deck.side}) {
    submission.codes.insert(submission.codes.end(), part->begin(), part->end());
  }
  return submission;
}

// `settings_` is declared first, so the later members can read it once the parameter has been
// moved from. The inverted seed keeps `random_` from starting with the seed that `player_` gets.
NetPlayer::NetPlayer(uint16_t port, NetPlayerSettings settings)
    : TestClient(port),
      settings_(std::move(settings)),
      random_(~settings_.seed),
      player_(settings_.seed, StarterSet::Get().cards()),
      deck_(DeckOf(settings_)) {}

bool NetPlayer::Step(std::chrono::milliseconds patience) {
  const auto packet = Receive(patience);
  if (!packet) return false;
  received.push_back(*packet);
  if (holds && holds(*packet)) {
    held = packet;
  } else {
    React(*packet);
  }
  return true;
}

bool NetPlayer::PlayToEnd(std::chrono::milliseconds patience) {
  while (!game_over_ && Step(patience)) continue;
  return game_over_;
}

// React does not ask `holds`, so the packet is not held a second time. Throws when nothing is
// held.
void NetPlayer::Resume() { React(std::exchange(held, std::nullopt).value()); }

std::vector<ByteBuffer> NetPlayer::Payloads(uint8_t type) const {
  std::vector<ByteBuffer> payloads;
  for (const NetPacket& packet : received) {
    if (packet.type == type) payloads.push_back(packet.payload);
  }
  return payloads;
}

std::vector<ByteBuffer> NetPlayer::Messages(uint8_t message_type) const {
  std::vector<ByteBuffer> messages = Payloads(DOWN_DUEL_MSG);
  std::erase_if(messages, [&](const ByteBuffer& message) { return message.front() != message_type; });
  return messages;
}

void NetPlayer::React(const NetPacket& packet) {
  switch (packet.type) {
    case DOWN_ROOM_RULES: rules_ = ParseRecord<RoomRules>(packet.payload).value(); return;
    case DOWN_YOUR_SEAT: return TakeSeat(ParseRecord<YourSeatMsg>(packet.payload).value());
    case DOWN_SEAT_STATE: return NoteSeatState(ParseRecord<SeatStateMsg>(packet.payload).value());
    case DOWN_ASK_HAND_SIGN:
      // Gives 1 to kHandSignCount. The number is drawn even when the setting fixes the sign, so
      // fixing it does not shift later draws.
      return SendByte(UP_HAND_SIGN, settings_.hand_sign.value_or(1 + random_() % kHandSignCount));
    case DOWN_ASK_TURN_ORDER: return SendByte(UP_TURN_ORDER, settings_.moves_first.value_or(random_() % 2));
    case DOWN_SIDE_DECKING: return SideDeck();
    case DOWN_DUEL_MSG: return OnDuelMessage(packet.payload);
    case DOWN_DUEL_OVER: game_over_ = true; return;
  }
}

void NetPlayer::TakeSeat(const YourSeatMsg& seat) {
  lobby_seat_ = seat.seat;
  is_host_ = seat.is_host;
  if (lobby_seat_ == SEAT_WATCHER) return;
  Send(UP_SUBMIT_DECK, RecordBytes(Submission(deck_)));
  Send(UP_READY_ON);
}

void NetPlayer::NoteSeatState(const SeatStateMsg& state) {
  if (state.change == PCHG_READY) {
    ready_seats_.insert(state.seat);
  } else {
    ready_seats_.erase(state.seat);
  }
  // The rules must have arrived by now. A set counts a seat once however often it reports ready.
  if (is_host_ && ready_seats_.size() == (rules_.room_mode == kRoomModeTag ? kMaxSeats : 2)) Send(UP_BEGIN_DUEL);
}

void NetPlayer::SideDeck() {
  if (!deck_.main.empty() && !deck_.side.empty()) {
    // A reference, so the swap changes `deck_` itself: sizes stay the same and later duels build
    // on the trade. The deck is sent even when nothing was traded.
    uint32_t& incoming = deck_.side[random_() % deck_.side.size()];
    if (BelongsInMainDeck(incoming)) std::swap(incoming, deck_.main[random_() % deck_.main.size()]);
  }
  Send(UP_SUBMIT_DECK, RecordBytes(Submission(deck_)));
}

void NetPlayer::OnDuelMessage(const ByteBuffer& message) {
  if (auto prompt = ParsePrompt({message.front(), message})) {
    prompt_ = std::move(prompt);
  } else if (message.front() != DMSG_REPLY_REJECTED) {
    // Messages that ask nothing end here. A rejected reply goes on with the stored prompt, which
    // is answered anew.
    return;
  }
  if (rules_.turn_time != 0) Send(UP_TIMER_ACK);
  Send(UP_REPLY, player_.Answer(prompt_.value()));
}

}  // namespace vantor
