// The bytes that a client and a room server exchange: the TCP packets of both directions, and the two datagrams by
// which rooms are found on the local network. Integers are little-endian and pad bytes are zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace vantor {

inline constexpr uint16_t PROTOCOL_VERSION = 0x1360;

// Client to server. Each comment names the payload; the rest have none.
inline constexpr uint8_t UP_REPLY = 1;         // the answer to the core's prompt
inline constexpr uint8_t UP_SUBMIT_DECK = 2;   // SubmitDeckMsg
inline constexpr uint8_t UP_HAND_SIGN = 3;     // u8 sign
inline constexpr uint8_t UP_TURN_ORDER = 4;    // u8, nonzero to move first
inline constexpr uint8_t UP_PLAYER_NAME = 16;  // PlayerNameMsg
inline constexpr uint8_t UP_HOST_ROOM = 17;    // HostRoomMsg
inline constexpr uint8_t UP_ENTER_ROOM = 18;   // EnterRoomMsg
inline constexpr uint8_t UP_EXIT_ROOM = 19;
inline constexpr uint8_t UP_CONCEDE = 20;
inline constexpr uint8_t UP_TIMER_ACK = 21;
inline constexpr uint8_t UP_CHAT_LINE = 22;  // ChatTextMsg
inline constexpr uint8_t UP_TO_DUEL_SEAT = 32;
inline constexpr uint8_t UP_TO_WATCHERS = 33;
inline constexpr uint8_t UP_READY_ON = 34;
inline constexpr uint8_t UP_READY_OFF = 35;
inline constexpr uint8_t UP_KICK_SEAT = 36;  // u8 seat
inline constexpr uint8_t UP_BEGIN_DUEL = 37;

// Server to client.
inline constexpr uint8_t DOWN_DUEL_MSG = 1;  // one duel message, type byte first
inline constexpr uint8_t DOWN_REFUSED = 2;   // RefusedMsg
inline constexpr uint8_t DOWN_ASK_HAND_SIGN = 3;
inline constexpr uint8_t DOWN_ASK_TURN_ORDER = 4;
inline constexpr uint8_t DOWN_HAND_SIGNS = 5;  // HandSignsMsg
inline constexpr uint8_t DOWN_SIDE_DECKING = 7;
inline constexpr uint8_t DOWN_WAIT_OPPONENT = 8;
inline constexpr uint8_t DOWN_DECK_COUNTS = 9;  // DeckCountsMsg
inline constexpr uint8_t DOWN_ROOM_RULES = 18;  // RoomRules
inline constexpr uint8_t DOWN_YOUR_SEAT = 19;   // YourSeatMsg
inline constexpr uint8_t DOWN_DUEL_BEGIN = 21;
inline constexpr uint8_t DOWN_DUEL_OVER = 22;
inline constexpr uint8_t DOWN_REPLAY_FILE = 23;    // the bytes of a replay file, cut like any payload
inline constexpr uint8_t DOWN_TIME_LEFT = 24;      // TimeLeftMsg
inline constexpr uint8_t DOWN_CHAT_LINE = 25;      // ChatLineMsg
inline constexpr uint8_t DOWN_DUEL_STOPPED = 26;   // the name of the card or puzzle, UTF-8, as the seat may know it
inline constexpr uint8_t DOWN_SEAT_TAKEN = 32;     // SeatTakenMsg
inline constexpr uint8_t DOWN_SEAT_STATE = 33;     // SeatStateMsg
inline constexpr uint8_t DOWN_WATCHER_COUNT = 34;  // WatcherCountMsg

// Duelists sit in seats 0 and 1, or 0 to 3 in a tag room, where seats 0 and 1 are one team.
inline constexpr uint8_t kMaxSeats = 4;
inline constexpr uint8_t SEAT_WATCHER = 7;
inline constexpr uint8_t SEAT_NONE = 255;
// The sender of a chat line that the server itself says.
inline constexpr uint16_t kChatFromServer = 8;

// What became of a seat's player. A lower value is the seat that the player moved to.
inline constexpr uint8_t PCHG_TO_WATCHERS = 8;
inline constexpr uint8_t PCHG_READY = 9;
inline constexpr uint8_t PCHG_NOT_READY = 10;
inline constexpr uint8_t PCHG_LEFT = 11;

inline constexpr uint8_t REFUSE_JOIN = 1;     // code: one of the kJoin values below
inline constexpr uint8_t REFUSE_DECK = 2;     // code: a deck error word, or 0 for a malformed packet
inline constexpr uint8_t REFUSE_SIDE = 3;     // code: 0
inline constexpr uint8_t REFUSE_VERSION = 4;  // code: the server's PROTOCOL_VERSION
inline constexpr uint32_t kJoinNotPossible = 0;
inline constexpr uint32_t kJoinWrongPassword = 1;
inline constexpr uint32_t kJoinNoPlace = 2;  // the server has no place for another connection from there
inline constexpr uint32_t kJoinKicked = 3;   // the host took the player's seat; it may come back to watch

inline constexpr uint8_t kRoomModeSingle = 0;
inline constexpr uint8_t kRoomModeMatch = 1;
inline constexpr uint8_t kRoomModeTag = 2;

// Signs run from 1 to this; each beats the one before it, and 1 beats the last.
inline constexpr uint8_t kHandSignCount = 3;

// The second byte of DMSG_DUEL_START for a watcher; 1 is added when the room exchanged the sides.
inline constexpr uint8_t kWatcherStartType = 0x10;

inline constexpr size_t kNameUnits = 20;  // of a name, room name or password field, with its terminator
inline constexpr size_t kMaxNameLength = kNameUnits - 1;
inline constexpr size_t kMaxChatLength = 255;

inline constexpr uint16_t LAN_PROBE_ID = 0xDEF6;
inline constexpr uint16_t LAN_ANSWER_ID = 0x7428;
inline constexpr uint16_t kLanProbePort = 7920;   // where a room listens
inline constexpr uint16_t kLanAnswerPort = 7921;  // where a searching client listens
inline constexpr uint16_t kLanSourcePort = 7922;  // where probes come from

// A packet travels as a frame: a u16 size that counts the type and the payload, the type, the payload.
struct NetPacket {
  uint8_t type = 0;
  ByteBuffer payload;

  bool operator==(const NetPacket&) const = default;
};

inline constexpr size_t kFrameSizeBytes = 2;
inline constexpr size_t kMaxFrameSize = 8192;
inline constexpr size_t kMaxPayloadSize = kMaxFrameSize - kFrameSizeBytes - 1;
inline constexpr size_t kClientFrameLimit = 16384;  // the longest frame that a client takes

// A payload longer than kMaxPayloadSize is cut.
ByteBuffer BuildFrame(uint8_t type, ByteSpan payload = {});

// Every record below can Read itself, failing the reader when the bytes are not such a record, and Write itself. Seats,
// players and signs come back as they were sent: the receiver checks their range.

// The record at the start of a payload, or nothing when it is short or malformed.
template <typename Record>
std::optional<Record> ParseRecord(ByteSpan payload) {
  ByteReader reader(payload);
  Record record = Record::Read(reader);
  if (!reader.ok()) return std::nullopt;
  return record;
}

template <typename Record>
ByteBuffer RecordBytes(const Record& record) {
  ByteBuffer bytes;
  ByteWriter writer(bytes);
  record.Write(writer);
  return bytes;
}

// The initial values are those of a standard duel.
struct RoomRules {
  uint32_t banlist_hash = 0;
  uint8_t card_pool = 0;
  uint8_t room_mode = kRoomModeSingle;
  uint8_t rule_version = 5;
  bool skip_deck_check = false;
  bool keep_deck_order = false;
  int32_t start_lp = 8000;
  uint8_t start_hand = 5;
  uint8_t draw_per_turn = 1;
  uint16_t turn_time = 0;  // seconds for each player in each turn; 0 is no limit

  static RoomRules Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
  bool operator==(const RoomRules&) const = default;
};

// The name may end with the payload.
struct PlayerNameMsg {
  std::wstring name;

  static PlayerNameMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct HostRoomMsg {
  RoomRules rules;
  std::wstring room_name;
  std::wstring password;

  static HostRoomMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct EnterRoomMsg {
  uint16_t version = PROTOCOL_VERSION;
  uint32_t room_id = 0;  // unused: a server has one room
  std::wstring password;

  static EnterRoomMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct SubmitDeckMsg {
  uint32_t main_count = 0;  // main and extra deck together
  uint32_t side_count = 0;
  std::vector<uint32_t> codes;  // main deck, extra deck, side deck

  static SubmitDeckMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

// The text ends at a 0 unit, with the payload or after kMaxChatLength characters.
struct ChatTextMsg {
  std::wstring text;

  static ChatTextMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct ChatLineMsg {
  uint16_t sender = 0;  // a seat or SEAT_WATCHER
  std::wstring text;

  static ChatLineMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct RefusedMsg {
  uint8_t kind = 0;
  uint32_t code = 0;

  static RefusedMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

// Watchers see the game from seat 0.
struct HandSignsMsg {
  uint8_t own = 0;
  uint8_t opposing = 0;

  static HandSignsMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct DeckCountsMsg {
  struct Sizes {
    uint16_t main = 0;
    uint16_t extra = 0;
    uint16_t side = 0;
  };
  std::array<Sizes, 2> sides;  // the receiver's, then the opposing one

  static DeckCountsMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct YourSeatMsg {
  bool is_host = false;
  uint8_t seat = 0;

  static YourSeatMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct TimeLeftMsg {
  uint8_t player = 0;  // the duel player who must answer
  uint16_t seconds = 0;

  static TimeLeftMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct SeatTakenMsg {
  std::wstring name;
  uint8_t seat = 0;

  static SeatTakenMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct SeatStateMsg {
  uint8_t seat = 0;
  uint8_t change = 0;  // a PCHG_ value or the new seat

  static SeatStateMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

struct WatcherCountMsg {
  uint16_t count = 0;

  static WatcherCountMsg Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

// Reading fails on any other datagram.
struct LanProbe {
  static LanProbe Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

// Reading fails on another id or protocol version.
struct LanRoomAnswer {
  uint16_t port = 0;
  uint32_t address = 0;  // sent as 0; the receiver fills in where the datagram came from
  std::wstring room_name;
  RoomRules rules;

  static LanRoomAnswer Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

}  // namespace vantor
