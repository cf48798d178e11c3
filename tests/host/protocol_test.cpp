/*
 * Pins the bytes that hosts, players and LAN searches exchange. Records are written, compared with
 * bytes spelled out by hand, read back, and refused when cut short. Further tests cover text
 * limits, counts that overflow, foreign datagrams and the reading of addresses. The last one feeds
 * a byte stream through an evbuffer in pieces of several sizes and expects the same packets from
 * each.
 */
#include "host/protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/event_handles.h"

namespace vantor {
namespace {

using testing::ElementsAre;

const RoomRules kRules{0x04030201, 5, kRoomModeTag, 4, true, false, 0x1f40, 6, 2, 0x8001};
// Numbers are little-endian: 0x04030201 becomes 1, 2, 3, 4 and 0x8001 becomes 1, 0x80. The false
// flag is the ninth byte, and three zero bytes after it bring 0x1f40 to offset 12.
const ByteBuffer kRulesBytes{1, 2, 3, 4, 5, 2, 4, 1, 0, 0, 0, 0, 0x40, 0x1f, 0, 0, 6, 2, 1, 0x80};

ByteBuffer Joined(std::initializer_list<ByteBuffer> parts) {
  ByteBuffer bytes;
  for (const ByteBuffer& part : parts) ByteWriter(bytes).Bytes(part);
  return bytes;
}

// A name takes 40 bytes, 20 units of two bytes. The letter fills the low byte of the first unit
// and the other 39 bytes are zero.
ByteBuffer NameField(uint8_t letter) { return Joined({{letter}, ByteBuffer(39)}); }

// The record has exactly these bytes, is read back from them, and is refused when any are missing.
template <typename Record>
void ExpectLayout(const Record& record, const ByteBuffer& bytes) {
  SCOPED_TRACE(testing::PrintToString(bytes));
  EXPECT_EQ(RecordBytes(record), bytes);
  // Read back and written once more, so the comparison needs no operator== from the record types.
  EXPECT_EQ(RecordBytes(ParseRecord<Record>(bytes).value()), bytes);
  for (size_t size = 0; size < bytes.size(); ++size) EXPECT_FALSE(ParseRecord<Record>(ByteSpan(bytes).first(size)));
}

TEST(Protocol, RecordsKeepTheirLayouts) {
  ExpectLayout(kRules, kRulesBytes);
  ExpectLayout(HostRoomMsg{kRules, L"r", L"p"}, Joined({kRulesBytes, NameField('r'), NameField('p')}));
  // The version is filled in by default: 0x1360 is sent as 0x60, 0x13.
  ExpectLayout(EnterRoomMsg{.password = L"p"}, Joined({{0x60, 0x13, 0, 0, 0, 0, 0, 0}, NameField('p')}));
  ExpectLayout(SubmitDeckMsg{1, 1, {7, 8}}, {1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0});
  ExpectLayout(RefusedMsg{REFUSE_VERSION, 0x1360}, {4, 0, 0, 0, 0x60, 0x13, 0, 0});
  ExpectLayout(HandSignsMsg{1, 3}, {1, 3});
  ExpectLayout(DeckCountsMsg{{{{40, 15, 3}, {60, 0, 1}}}}, {40, 0, 15, 0, 3, 0, 60, 0, 0, 0, 1, 0});
  // Two values share one byte: the flag gives 0x10 and the seat 7 the low half.
  ExpectLayout(YourSeatMsg{true, SEAT_WATCHER}, {0x17});
  ExpectLayout(TimeLeftMsg{1, 300}, {1, 0, 0x2c, 1});
  ExpectLayout(SeatTakenMsg{L"n", 3}, Joined({NameField('n'), {3, 0}}));
  // The seat is in the high half: 3 and 0xb make 0x3b.
  ExpectLayout(SeatStateMsg{3, PCHG_LEFT}, {0x3b});
  ExpectLayout(WatcherCountMsg{258}, {2, 1});
  ExpectLayout(LanProbe{}, {0xf6, 0xde});
  // Port 7911 is 0x1ee7 and so is sent as 0xe7, 0x1e.
  ExpectLayout(LanRoomAnswer{7911, 0, L"r", kRules},
               Joined({{0x28, 0x74, 0x60, 0x13, 0xe7, 0x1e, 0, 0, 0, 0, 0, 0}, NameField('r'), kRulesBytes}));
}

TEST(Protocol, TextsEndAtTheirLimitOrWithThePayload) {
  // 600 bytes are 300 units without a zero among them. A name stops at 19 units and a chat text at
  // 255, one less than their fields hold, which leaves room for the terminator.
  const ByteBuffer unterminated(600, 0x41);
  EXPECT_EQ(ParseRecord<PlayerNameMsg>(unterminated)->name, std::wstring(19, 0x4141));
  EXPECT_EQ(ParseRecord<ChatTextMsg>(unterminated)->text.size(), 255);
  // The third byte is half a unit and is dropped.
  EXPECT_EQ(ParseRecord<ChatTextMsg>(ByteBuffer{'a', 0, 'b'})->text, L"a");
  EXPECT_EQ(ParseRecord<ChatTextMsg>(ByteBuffer{'a', 0, 0, 0, 'b', 0})->text, L"a");
  EXPECT_THAT(RecordBytes(ChatLineMsg{7, L"a"}), ElementsAre(7, 0, 'a', 0, 0, 0));
  // 300 letters are cut to 255 and a terminator, 256 units of two bytes, after the two bytes of
  // the sender.
  EXPECT_EQ(RecordBytes(ChatLineMsg{0, std::wstring(300, L'a')}).size(), 2 + 2 * 256);
}

TEST(Protocol, DeckCountsThatWrapAroundAreRefused) {
  // In 32 bits 0xffffffff + 2 is 1, which would agree with the one card that is sent.
  EXPECT_FALSE(ParseRecord<SubmitDeckMsg>(RecordBytes(SubmitDeckMsg{0xffffffff, 2, {7}})));
  // Here the sum does not wrap but its size in bytes does: 0x40000001 cards of 4 bytes come to 4,
  // again the size of one card.
  EXPECT_FALSE(ParseRecord<SubmitDeckMsg>(RecordBytes(SubmitDeckMsg{0x40000000, 1, {7}})));
}

TEST(Protocol, DatagramsOfOtherProgramsAndVersionsAreRefused) {
  EXPECT_FALSE(ParseRecord<LanProbe>(ByteBuffer{0xf7, 0xde}));
  // Offset 0 is in the mark that opens the answer and offset 2 in the version, and a change to
  // either must be enough for refusal.
  for (const size_t changed : {0, 2}) {
    ByteBuffer answer = RecordBytes(LanRoomAnswer{});
    ++answer[changed];
    EXPECT_FALSE(ParseRecord<LanRoomAnswer>(answer));
  }
}

TEST(Protocol, OnlyLoopbackAddressesAreOnThisMachine) {
  // Addresses are in host order, with the first number of the dotted form in the highest byte.
  const std::pair<uint32_t, bool> cases[] = {
      {kLoopbackAddress, true},    // 127.0.0.1
      {0x7f000002, true},          // 127.0.0.2
      {0x7fffffff, true},          // the last of 127/8
      {kAnyAddress, false},        // 0.0.0.0
      {0x7effffff, false},         // just below 127/8
      {0x80000001, false},         // just above it
      {0x0a000001, false},         // 10.0.0.1
      {0xc0a80102, false},         // 192.168.1.2
      {0x017f0000, false},         // 127 in another byte
      {kBroadcastAddress, false},  // 255.255.255.255
  };
  for (const auto& [address, on_this_machine] : cases) {
    EXPECT_EQ(IsLoopbackAddress(address), on_this_machine) << std::hex << address;
  }
}

TEST(Protocol, APeersAddressIsReadOnlyFromAnIpv4Address) {
  const sockaddr_in lan = Endpoint{0xc0a80102, 7911}.ToSocketAddress();
  const auto* lan_address = reinterpret_cast<const sockaddr*>(&lan);
  EXPECT_EQ(AddressOf(lan_address, sizeof(lan)), 0xc0a80102u);
  // One byte short of a sockaddr_in, the address must not be read at all.
  EXPECT_EQ(AddressOf(lan_address, sizeof(lan) - 1), kAnyAddress);
  EXPECT_EQ(AddressOf(nullptr, sizeof(lan)), kAnyAddress);
  sockaddr_in6 other{};
  other.sin6_family = AF_INET6;
  EXPECT_EQ(AddressOf(reinterpret_cast<const sockaddr*>(&other), sizeof(other)), kAnyAddress);
}

TEST(Protocol, FramesAreFoundHoweverTheStreamIsCut) {
  // The length 0x1fff is 8191, one more than the longest frame accepted: a type byte and 8189
  // bytes of payload.
  const ByteBuffer oversized = Joined({{0xff, 0x1f}, ByteBuffer(0x1fff, 9)});
  // The empty and the oversized frame stand between two good ones, so the reply is found only if
  // both are skipped by their exact length. BuildFrame cuts its 9000 bytes to 8189.
  const ByteBuffer stream =
      Joined({BuildFrame(UP_CONCEDE), {0, 0}, oversized, BuildFrame(UP_REPLY, ByteBuffer(9000, 5))});
  // Single bytes split even the length field, 1000 bytes split the long frames, and the last size
  // delivers everything at once.
  for (const size_t segment : {size_t{1}, size_t{1000}, stream.size()}) {
    const std::unique_ptr<evbuffer, FreeWith<evbuffer_free>> input(evbuffer_new());
    std::vector<NetPacket> packets;
    for (size_t start = 0; start < stream.size(); start += segment) {
      evbuffer_add(input.get(), &stream[start], std::min(segment, stream.size() - start));
      while (auto packet = TakePacket(input.get(), kMaxFrameSize)) packets.push_back(*packet);
    }
    EXPECT_THAT(packets, ElementsAre(NetPacket{UP_CONCEDE, {}}, NetPacket{UP_REPLY, ByteBuffer(8189, 5)}));
  }
}

}  // namespace
}  // namespace vantor
