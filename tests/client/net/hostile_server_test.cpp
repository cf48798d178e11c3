// The server is a stranger: whatever it sends, the client stays alive and its field stays whole.
#include <map>
#include <random>

#include "client/net/server_link.h"
#include "core/constants/messages.h"
#include "tests/client/net/net_fixture.h"
#include "tests/support/host/hosted_game.h"

namespace vantor {
namespace {

// The payload comes by value, so the caller's buffer stays as it was. Packet(DOWN_DUEL_MSG, {m,
// a}) gives {DOWN_DUEL_MSG, m, a}, and KindOf and Mutated rely on that layout.
ByteBuffer Packet(uint8_t type, ByteBuffer payload) {
  payload.insert(payload.begin(), type);
  return payload;
}

// The type of a packet, and of the message in it.
std::pair<int, int> KindOf(const ByteBuffer& packet) { return {packet[0], packet[0] == DOWN_DUEL_MSG ? packet[1] : 0}; }

// What a random game may never send. The messages fit BusyField.
std::vector<ByteBuffer> RarePackets() {
  // These are bare duel messages, beginning with their own type; the loop at the end puts
  // DOWN_DUEL_MSG before each.
  const std::vector<ByteBuffer> messages = {
      BusyField(),
      Message(DMSG_REPLY_REJECTED),
      Message(DMSG_HINT).U8({HINT_ZONE_LIST, 1}).U32(0x60216021),
      Message(DMSG_PROMPT_OPTION).U8({0, 2}).U32(1).U32(2),
      Message(DMSG_PROMPT_COUNTERS).U8({0, 1, 0, 2, 0, 1}).U32(1).U8({0, ZONE_MONSTER, 0, 3, 0}),
      Message(DMSG_PROMPT_SUM).U8({0, 0}).U32(4).U8({1, 2, 0, 1}).U32(1).U8({0, ZONE_GRAVE, 0}).U32(4),
      Message(DMSG_PROMPT_ZONE_DISABLE).U8({0, 2}).U32(0xff),
      Message(DMSG_PROMPT_ORDER).U8({0, 1}).U32(1).U8({0, ZONE_DECK, 9}),
      Message(DMSG_PROMPT_RACE).U8({0, 1}).U32(5),
      Message(DMSG_PROMPT_ATTRIBUTE).U8({0, 1}).U32(5),
      Message(DMSG_PROMPT_CARD_CODE).U8({0, 1}).U32(1),
      Message(DMSG_PROMPT_NUMBER).U8({0, 2}).U32(1).U32(12),
      Message(DMSG_REVEAL_DECK_TOP).U8({0, 1}).U32(1).U8({0, ZONE_DECK, 9}),
      Message(DMSG_REVEAL_EXTRA_TOP).U8({0, 1}).U32(1).U8({0, ZONE_EXTRA, 9}),
      Message(DMSG_DECK_GRAVE_SWAPPED).U8(1),
      Message(DMSG_SET_CARDS_SHUFFLED).U8({ZONE_MONSTER, 1, 0, ZONE_MONSTER, 0, 0, 0, ZONE_MONSTER, 1, 0}),
      Message(DMSG_DECK_REVERSED),
      Message(DMSG_DECK_TOP).U8({0, 0}).U32(CODE_FACE_UP | 1),
      Message(DMSG_EXTRA_SHUFFLED).U8({0, 2}).U32(1).U32(2),
      Message(DMSG_MOVE).U32(1).U8({0, ZONE_MONSTER, 0, 0, 0, ZONE_MONSTER | ZONE_OVERLAY, 1, 0}).U32(0),
      Message(DMSG_MOVE).U32(1).U8({0, ZONE_MONSTER | ZONE_OVERLAY, 0, 1, 0, ZONE_GRAVE, 0, 0}).U32(0),
      Message(DMSG_CARDS_SWAPPED).U32(1).U8({0, ZONE_MONSTER, 0, 0}).U32(2).U8({1, ZONE_MONSTER, 1, 0}),
      Message(DMSG_RANDOM_PICKED).U8({0, 1, 1, ZONE_HAND, 0, 0}),
      Message(DMSG_UNEQUIP).U8({0, ZONE_SPELL, 0, 0}),
      Message(DMSG_TARGET_LINKED).U8({0, ZONE_SPELL, 0, 0, 1, ZONE_MONSTER, 0, 0}),
      Message(DMSG_TARGET_UNLINKED).U8({0, ZONE_SPELL, 0, 0, 1, ZONE_MONSTER, 0, 0}),
      Message(DMSG_COUNTER_REMOVED).U8({1, 0, 0, ZONE_MONSTER, 0, 1, 0}),
      Message(DMSG_LP_SET).U8(0).U32(1),
      Message(DMSG_DICE_RESULT).U8({0, 2, 1, 6}),
      Message(DMSG_HAND_GAME_PROMPT).U8(0),
      Message(DMSG_HAND_GAME_RESULT).U8(9),
      Message(DMSG_CARD_HINT).U8({0, ZONE_MONSTER, 0, 0, CARD_HINT_TURN_COUNTER}).U32(3),
      Message(DMSG_PLAYER_HINT).U8({0, PLAYER_HINT_DESCRIPTION_ADDED}).U32(1),
      Message(DMSG_MATCH_WIN_BY_CARD).U32(1),
  };
  std::vector<ByteBuffer> packets = {
      Packet(DOWN_REFUSED, RecordBytes(RefusedMsg{REFUSE_DECK, 0x40000001})),
      Packet(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{1, L"%s%n"})),
      Packet(DOWN_TIME_LEFT, RecordBytes(TimeLeftMsg{0, 60})),
  };
  for (const ByteBuffer& message : messages) packets.push_back(Packet(DOWN_DUEL_MSG, message));
  return packets;
}

// Recorded games are fed back through ServerLink with damage done to them. Each test gets its own
// generator with a fixed seed, so the same damage comes back on every run and a failure can be
// repeated.
class HostileServer : public NetTest {
 protected:
  // This has to come before the first packet: messages then play on the calling thread, so the
  // field check right after a packet sees what that packet did.
  HostileServer() { PlayWithoutWaiting(); }

  // What the first seat and the watcher are sent in a random game.
  static std::vector<std::vector<ByteBuffer>> RecordGame(uint8_t room_mode, uint32_t seed) {
    HostedGame game({.room_mode = room_mode, .skip_deck_check = true, .start_lp = 3000}, seed);
    game.PlayToEnd();
    std::vector<std::vector<ByteBuffer>> streams;
    for (const NetPlayer* player : {&game.players.front(), &game.watcher()}) {
      // The reference holds only for this round of the loop, since the next emplace_back may move
      // the streams.
      std::vector<ByteBuffer>& stream = streams.emplace_back();
      for (const NetPacket& packet : player->received) stream.push_back(Packet(packet.type, packet.payload));
    }
    return streams;
  }

  // Small values make places that exist, which gets a packet past more checks than noise does.
  ByteBuffer Mutated(ByteBuffer packet) {
    constexpr uint8_t kTelling[] = {0, 1, 2, 3, 4, 7, 8, 0x10, 0x20, 0x40, 0x7f, 0x80, 0x84, 0xff};
    // The header is the packet type, and for a duel message also the message type. It is never
    // changed, so a damaged packet still reaches the code that reads its kind.
    const size_t header = packet[0] == DOWN_DUEL_MSG ? 2 : 1;
    // Without a byte after the header there is nothing to change, and the remainder below would
    // divide by zero.
    if (packet.size() == header) return packet;
    // One or two bytes change. Both changes may hit the same byte, or write the value that was
    // there, so the result can equal the original.
    for (size_t changes = 1 + random_() % 2; changes > 0; --changes) {
      // Three draws in four pick from the table, the fourth takes any byte.
      const auto value = static_cast<uint8_t>(random_() % 4 ? kTelling[random_() % std::size(kTelling)] : random_());
      // With five bytes and a header of two, the index is 2 plus 0 to 2, which stays inside the
      // packet.
      packet[header + random_() % (packet.size() - header)] = value;
    }
    return packet;
  }

  // Drawing follows the pointers that a packet has left behind.
  void Receive(const ByteBuffer& packet) {
    constexpr int kPacketsPerFrame = 20;
    ServerLink::HandlePacket(packet);
    // The count runs on across truncations, mutations and streams, so a frame comes after every
    // twentieth packet of the test, whichever it is.
    if (++received_ % kPacketsPerFrame == 0) app->StepFrame();
  }

  void ReceiveEveryTruncation(const ByteBuffer& packet) {
    constexpr size_t kLongest = 150;  // beyond which a packet only repeats itself
    // A packet of five bytes is sent with lengths 0 to 4: the empty packet is among them, the
    // whole one is not.
    for (size_t size = 0; size < std::min(packet.size(), kLongest); ++size) {
      // Each prefix is a buffer of its own, so the bytes that were cut off do not follow it in
      // memory.
      Receive({packet.begin(), packet.begin() + size});
    }
  }

  // Compares what a card says of its place with what lies at that place. A card that was moved
  // without its sequence being updated, or that is listed twice, fails here.
  bool EveryCardKnowsItsPlace() {
    return std::ranges::all_of(AllCards(), [this](const CardView* card) {
      // A material is looked up in its host's list, and at() throws for a sequence beyond the end
      // instead of reading there.
      if (card->overlay_host) return card->overlay_host->attached_cards.at(card->Sequence()) == card;
      // Only cards without a host get here. One that is still marked as a material has no slot to
      // be compared with, so it passes.
      return card->location == ZONE_OVERLAY ||
             field().FindCard(card->controller, card->location, card->Sequence()) == card;
    });
  }

  // Each packet meets the field that it was meant for, as far as the damage so far allows.
  void ReceiveDamaged(const std::vector<ByteBuffer>& stream) {
    constexpr int kOneIn = 8;
    std::map<std::pair<int, int>, int> seen;
    for (const ByteBuffer& packet : stream) {
      // A new key starts at zero, so only the first packet of each kind is sent in pieces. The map
      // is local, so this starts afresh with each stream.
      if (seen[KindOf(packet)]++ == 0) ReceiveEveryTruncation(packet);
      if (random_() % kOneIn == 0) {
        const ByteBuffer mutated = Mutated(packet);
        Receive(mutated);
        // The assertion leaves only this function, which is why the caller wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(EveryCardKnowsItsPlace()) << ::testing::PrintToString(mutated);
      }
      // The undamaged packet always follows, so the game moves on and later packets find something
      // near the field they expect.
      Receive(packet);
    }
  }

 private:
  std::mt19937 random_{1};
  int received_ = 0;
};

TEST_F(HostileServer, DamagedPacketsInTheCourseOfAGame) {
  for (const uint8_t mode : {kRoomModeSingle, kRoomModeMatch, kRoomModeTag}) {
    // The seed differs with the mode. Nothing rebuilds the field between the two streams, so the
    // second begins on what the first has left.
    for (const auto& stream : RecordGame(mode, 1 + mode)) ASSERT_NO_FATAL_FAILURE(ReceiveDamaged(stream));
  }
}

TEST_F(HostileServer, EveryKindOfPacketDamagedOnABusyField) {
  constexpr int kMutations = 40;
  std::map<std::pair<int, int>, ByteBuffer> one_of_each;
  for (const uint8_t mode : {kRoomModeMatch, kRoomModeTag}) {
    for (const auto& stream : RecordGame(mode, 7)) {
      // emplace keeps the first packet of a kind and ignores later ones, whichever mode or
      // receiver they come from.
      for (const ByteBuffer& packet : stream) one_of_each.emplace(KindOf(packet), packet);
    }
  }
  std::vector<ByteBuffer> packets = RarePackets();
  for (const auto& [kind, packet] : one_of_each) packets.push_back(packet);

  for (const ByteBuffer& packet : packets) {
    // Set anew for each packet, since one before it may have changed it.
    app->screen_info.duel_running = true;
    // Each packet starts from a full field, whatever the last one did to it.
    Receive(Packet(DOWN_DUEL_MSG, BusyField()));
    ReceiveEveryTruncation(packet);
    for (int i = 0; i < kMutations; ++i) {
      // The copy is always made from the original packet, but the field is not rebuilt in between,
      // so up to forty mutations add up on it.
      const ByteBuffer mutated = Mutated(packet);
      Receive(mutated);
      ASSERT_TRUE(EveryCardKnowsItsPlace()) << ::testing::PrintToString(mutated);
    }
  }
}

}  // namespace
}  // namespace vantor
