// A replay: how a duel began and every reply given in it, which is all the core needs to run the duel again. This class
// records one, packs and saves it, and reads one back. A replay may be a stranger's file, so no byte of it is trusted.
//
// The file is a ReplayFileHead and a body, packed or not. The body is a DuelSetup, then the replies, each a length byte
// and its bytes. A duel that the clock stopped ends its replies with the stop: a marker byte beyond any reply's length,
// then the DuelStop. An older program reads such a replay up to the stop and ends it there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "host/duel_setup.h"
#include "host/duel_stop.h"
#include "host/protocol.h"

namespace vantor {

inline constexpr uint32_t RPF_LZMA = 0x1;
inline constexpr uint32_t RPF_FOUR_PLAYERS = 0x2;
inline constexpr uint32_t RPF_PUZZLE = 0x8;
inline constexpr uint32_t RPF_UNBIASED_RANDOM = 0x10;

inline constexpr std::wstring_view kReplayFolder = L"./replay";
inline constexpr std::wstring_view kReplayExtension = L".vtr";
inline constexpr std::wstring_view kLastReplayName = L"_LastReplay";

inline constexpr size_t kReplayHeadSize = 32;
inline constexpr size_t kMaxReplayBodySize = 0x20000;
inline constexpr size_t kMaxPackedBodySize = 0x2000;

// Reading fails unless the bytes begin with the magic "vtr1".
struct ReplayFileHead {
  uint32_t version = PROTOCOL_VERSION;
  uint32_t flags = 0;
  uint32_t seed = 0;
  uint32_t body_size = 0;  // unpacked; 0 in a recording that has not ended
  uint32_t start_time = 0;
  std::array<uint8_t, 8> lzma_props{};

  bool Has(uint32_t flag) const { return (flags & flag) != 0; }
  // Seconds since 1970. Old replays have no start time, but were seeded with it.
  uint32_t RecordedAt() const { return Has(RPF_UNBIASED_RANDOM) ? start_time : seed; }

  // Whether this program can play the duel again: the oldest versions are not, and those that drew numbers unevenly
  // give another duel without that flag.
  bool IsPlayableVersion() const;

  static ReplayFileHead Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;
};

// Why a replay was not opened.
enum class ReplayRefusal : uint8_t {
  kNone,
  kUnreadable,  // missing, empty, or no plain file
  kNotAReplay,
  kTooLong,
  kDamaged,  // its body is cut or does not unpack
};

class ReplayFile {
 public:
  explicit ReplayFile(std::wstring_view folder = kReplayFolder) : folder_(folder) {}
  ReplayFile(const ReplayFile&) = delete;
  ReplayFile& operator=(const ReplayFile&) = delete;

  const ReplayFileHead& head() const { return head_; }

  // Recording. Every write also goes, unpacked and at once, to "_LastReplay.vtr", so that a crash leaves a replay; when
  // that file cannot be written the recording goes on in memory. It stops for good at the first write that would take
  // the body past kMaxReplayBodySize.
  void BeginRecording();
  void WriteHeader(const ReplayFileHead& head);
  void WriteSetup(const DuelSetup& setup);
  // Keeps the first kReplySize bytes.
  void WriteReply(ByteSpan reply);
  // Removes the reply last written, because the core rejected it.
  void TakeBackReply();
  // After the last reply: where the clock stopped the duel.
  void WriteStop(const DuelStop& stop);
  void WriteBytes(ByteSpan bytes);
  // Packs the body. One that does not fit kMaxPackedBodySize stays unpacked.
  void EndRecording();

  // The replay as a file, and as the payload of DOWN_REPLAY_FILE.
  ByteBuffer FileBytes() const;
  // Writes `name` + ".vtr" in the folder. False when there is no whole replay, the name could lead out of the folder,
  // or the write fails.
  [[nodiscard]] bool SaveAs(std::wstring_view name) const;

  // Each of these three leaves the replay ready to be read from its start, or empty when it answers false.
  // `name` is a path, or else the name of a file in the folder.
  [[nodiscard]] bool Open(std::wstring_view name);
  [[nodiscard]] bool Load(ByteSpan file_bytes);
  // Why the last of these answered false.
  ReplayRefusal refusal() const { return refusal_; }
  // Takes the payload of DOWN_REPLAY_FILE. A long replay arrives cut, and is refused unless the folder holds the
  // recording of that very duel, as the host's does.
  [[nodiscard]] bool LoadReceived(ByteSpan payload);

  // These take the whole name of a file in `folder`. Rename never overwrites.
  static bool IsPlayable(std::wstring_view name, std::wstring_view folder = kReplayFolder);
  [[nodiscard]] static bool Delete(std::wstring_view name, std::wstring_view folder = kReplayFolder);
  [[nodiscard]] static bool Rename(std::wstring_view old_name, std::wstring_view new_name,
                                   std::wstring_view folder = kReplayFolder);

  // Reading.
  void Rewind();
  // Reads from the start of the body up to the replies. Nothing when the body is cut, a count is impossible, or a
  // puzzle's path leads out of the game's folder.
  std::optional<DuelSetup> ReadSetup();
  // Nothing at the end of the replies, or at the stop that ends them.
  std::optional<ByteSpan> ReadReply();
  // The stop, when the replies have come to it; it is read only once.
  std::optional<DuelStop> ReadStop();
  // Empty, and -1, when no replay is open or its body has ended.
  std::wstring ReadName();
  int32_t ReadInt32();

 private:
  void Clear();
  bool LoadBody(ByteSpan stored);
  bool AtStop() const;
  void WriteToFile(ByteSpan bytes);

  std::wstring folder_;
  ReplayFileHead head_;
  ByteBuffer raw_body_;
  ByteBuffer packed_body_;

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
  bool is_recording_ = false;
  bool is_full_ = false;
  std::optional<size_t> last_reply_start_;
  ReplayRefusal refusal_ = ReplayRefusal::kNone;

  ByteReader cursor_{ByteSpan()};
};

}  // namespace vantor
