/*
 * Records a duel as the bytes that rebuild it, and reads such bytes back for playback. The body is
 * the setup, then the replies with a length byte before each, then perhaps a stop. Recording goes
 * through BeginRecording, WriteHeader, WriteSetup, the replies and EndRecording, with the body
 * growing in memory and in a last-replay file; SaveAs then writes the finished replay. Playback
 * starts with Open or Load, and ReadSetup must come before ReadReply because they share one
 * cursor.
 */
#include "host/replay_file.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "common/plain_file.h"
#include "common/safe_file.h"
#include "common/text.h"
#include "content/file_system.h"
#include "host/replay_packing.h"

namespace vantor {
namespace {

constexpr std::array<uint8_t, 4> kMagic = {'v', 't', 'r', '1'};
constexpr uint32_t kOldestPlayableVersion = 0x12D0;
constexpr uint32_t kFirstUnbiasedVersion = 0x1353;  // from here on, a replay without the flag cannot be reproduced

constexpr size_t kMaxPuzzlePathSize = 255;
constexpr size_t kMaxPileSize = UINT8_MAX;  // duel messages count a pile in one byte
// No reply is this long, so a program that knows no stop ends the replay where it stands.
constexpr uint8_t kStopMarker = UINT8_MAX;
static_assert(kStopMarker > kReplySize);

std::wstring PathIn(std::wstring_view folder, std::wstring_view name, std::wstring_view extension = {}) {
  return std::wstring(folder).append(L"/").append(name).append(extension);
}

std::wstring LastReplayPath(std::wstring_view folder) { return PathIn(folder, kLastReplayName, kReplayExtension); }

bool EnsureFolder(std::wstring_view folder) {
  return FileSystem::DirectoryExists(folder) || FileSystem::CreateDirectory(folder);
}

// Empty when the file cannot be read.
ByteBuffer ReadReplayStart(std::wstring_view path, size_t max_size = kReplayHeadSize + kMaxReplayBodySize) {
  return ReadFileStart(WideToUtf8(path), max_size).value_or(ByteBuffer());
}

void WritePile(ByteWriter& writer, const std::vector<uint32_t>& codes) {
  writer.U32(codes.size());
  for (const uint32_t code : codes) writer.U32(code);
}

std::vector<uint32_t> ReadPile(ByteReader& reader) {
  const uint32_t count = reader.ReadU32();
  // Judged by the count alone, before a code is read: 255 passes, 256 fails.
  if (count > kMaxPileSize) reader.Fail();
  std::vector<uint32_t> codes;
  while (reader.ok() && codes.size() < count) codes.push_back(reader.ReadU32());
  return codes;
}

// The script reader drops a leading "./", which would turn ".//x" into an absolute path.
bool StaysInGameFolder(std::string_view path) {
  // Two dots in a row are refused anywhere, even inside a name such as a..b, while ./single/a
  // passes.
  return !path.empty() && !path.starts_with('/') && !path.starts_with(".//") && path.find("..") == path.npos &&
         path.find('\0') == path.npos;
}

std::string ReadPuzzlePath(ByteReader& reader) {
  const ByteSpan bytes = reader.ReadBytes(reader.ReadU16());
  std::string path(bytes.begin(), bytes.end());
  if (path.size() > kMaxPuzzlePathSize || !StaysInGameFolder(path)) reader.Fail();
  return path;
}

}  // namespace

bool ReplayFileHead::IsPlayableVersion() const {
  // Without the flag, 0x1352 still plays and 0x1353 does not; with it, 0x12D0 and later do.
  return version >= kOldestPlayableVersion && (Has(RPF_UNBIASED_RANDOM) || version < kFirstUnbiasedVersion);
}

ReplayFileHead ReplayFileHead::Read(ByteReader& reader) {
  if (!std::ranges::equal(reader.ReadBytes(kMagic.size()), kMagic)) reader.Fail();
  ReplayFileHead head{reader.ReadU32(), reader.ReadU32(), reader.ReadU32(), reader.ReadU32(), reader.ReadU32()};
  std::ranges::copy(reader.ReadBytes(head.lzma_props.size()), head.lzma_props.begin());
  return head;
}

void ReplayFileHead::Write(ByteWriter& writer) const {
  writer.Bytes(kMagic).U32(version).U32(flags).U32(seed).U32(body_size).U32(start_time).Bytes(lzma_props);
}

void ReplayFile::Clear() {
  head_ = {};
  raw_body_.clear();
  packed_body_.clear();
  file_.reset();
  is_recording_ = false;
  is_full_ = false;
  last_reply_start_.reset();
  Rewind();
}

void ReplayFile::BeginRecording() {
  Clear();
  is_recording_ = true;
  raw_body_.reserve(kMaxReplayBodySize);
  // Without a folder or a file, the recording goes on in memory alone.
  if (!EnsureFolder(folder_)) return;
  Descriptor file = OpenPlainFileToWrite(WideToUtf8(LastReplayPath(folder_)), WriteMode::kTruncate);
  if (file) file_.reset(fdopen(file.get(), "wb"));
  // fdopen takes the descriptor over only when it succeeds, so ownership is given up only then.
  // Without the release, both objects would close it.
  if (file_) static_cast<void>(file.release());
}

void ReplayFile::WriteHeader(const ReplayFileHead& head) {
  if (!is_recording_) return;
  head_ = head;
  // The header goes to the file only; raw_body_ begins with the setup. The file keeps this header
  // as it is, since EndRecording changes body_size and the flags after closing it.
  WriteToFile(RecordBytes(head_));
}

void ReplayFile::WriteSetup(const DuelSetup& setup) {
  ByteBuffer bytes;
  ByteWriter writer(bytes);
  for (const std::wstring& name : setup.names) WriteTextField(writer, name, kNameUnits);
  writer.I32(setup.start_lp).I32(setup.start_hand).I32(setup.draw_per_turn).U32(setup.options);
  if (head_.Has(RPF_PUZZLE)) {
    writer.U16(setup.puzzle_path.size());
    for (const char byte : setup.puzzle_path) writer.U8(byte);
  }
  for (const DuelSetup::Deck& deck : setup.decks) {
    WritePile(writer, deck.main_deck);
    WritePile(writer, deck.extra_deck);
  }
  WriteBytes(bytes);
}

void ReplayFile::WriteReply(ByteSpan reply) {
  // The cut also keeps the length byte from ever equalling kStopMarker.
  reply = reply.first(std::min(reply.size(), kReplySize));
  const auto length = static_cast<uint8_t>(reply.size());
  last_reply_start_ = raw_body_.size();
  WriteBytes({&length, 1});
  WriteBytes(reply);
}

void ReplayFile::TakeBackReply() {
  // The exchange lets a reply be taken back only once. If it began at offset 120 with 3 bytes,
  // raw_body_ shrinks from 124 bytes to 120, losing the length byte too.
  const auto start = std::exchange(last_reply_start_, std::nullopt);
  if (!is_recording_ || !start) return;
  raw_body_.resize(*start);
  const auto file_size = static_cast<long>(kReplayHeadSize + *start);
  // ftruncate does not move the write position, so without the seek the next reply would land
  // behind a gap of zeros. WriteToFile has flushed, so no buffered bytes can follow the cut.
  if (file_ && (ftruncate(fileno(file_.get()), file_size) != 0 || std::fseek(file_.get(), file_size, SEEK_SET) != 0)) {
    file_.reset();
  }
}

void ReplayFile::WriteStop(const DuelStop& stop) {
  ByteBuffer bytes;
  const std::string_view script = std::string_view(stop.script).substr(0, kMaxStopScriptLength);
  ByteWriter writer(bytes);
  writer.U8(kStopMarker).U32(stop.batches).U8(static_cast<uint8_t>(script.size()));
  for (const char byte : script) writer.U8(static_cast<uint8_t>(byte));
  // Keeps a later TakeBackReply from cutting away the stop together with the reply before it.
  last_reply_start_.reset();
  WriteBytes(bytes);
}

// Adds the bytes whole or not at all. While recording, raw_body_ stays within the limit, so the
// subtraction below cannot wrap. Once full, the body takes nothing more until Clear.
void ReplayFile::WriteBytes(ByteSpan bytes) {
  // A later, shorter write might still fit, but behind a gap it would answer the wrong prompt.
  if (bytes.size() > kMaxReplayBodySize - raw_body_.size()) is_full_ = true;
  if (!is_recording_ || is_full_) return;
  ByteWriter(raw_body_).Bytes(bytes);
  WriteToFile(bytes);
}

void ReplayFile::WriteToFile(ByteSpan bytes) {
  // For an empty write fwrite returns 0, which would pass for a failure below.
  if (!file_ || bytes.empty()) return;
  // Flushing at once leaves the replies so far on disk if the program ends abruptly. A failure
  // gives up the file but not the recording in memory.
  if (std::fwrite(bytes.data(), bytes.size(), 1, file_.get()) != 1 || std::fflush(file_.get()) != 0) file_.reset();
}

void ReplayFile::EndRecording() {
  if (!std::exchange(is_recording_, false)) return;
  file_.reset();
  // This is the unpacked size even when the packed body is stored, because UnpackBody is given it.
  // If packing yields nothing, RPF_LZMA stays unset and FileBytes stores the raw body.
  head_.body_size = raw_body_.size();
  if (auto packed = PackBody(raw_body_, kMaxPackedBodySize, std::span(head_.lzma_props).first<kLzmaPropsSize>())) {
    packed_body_ = std::move(*packed);
    head_.flags |= RPF_LZMA;
  }
}

ByteBuffer ReplayFile::FileBytes() const {
  ByteBuffer bytes = RecordBytes(head_);
  ByteWriter(bytes).Bytes(head_.Has(RPF_LZMA) ? packed_body_ : raw_body_);
  return bytes;
}

bool ReplayFile::SaveAs(std::wstring_view name) const {
  return !raw_body_.empty() && IsPlainFileName(name) && EnsureFolder(folder_) &&
         ReplaceFile(WideToUtf8(PathIn(folder_, name, kReplayExtension)), FileBytes());
}

bool ReplayFile::Open(std::wstring_view name) {
  // An existing path wins over a name in the folder. Unlike SaveAs, this adds no extension.
  return Load(ReadReplayStart(FileSystem::FileExists(name) ? std::wstring(name) : PathIn(folder_, name)));
}

bool ReplayFile::Load(ByteSpan file_bytes) {
  Clear();
  ByteReader reader(file_bytes);
  head_ = ReplayFileHead::Read(reader);
  // The order matters: the head counts only once the reader is ok, and body_size is held to the
  // limit before LoadBody hands it to UnpackBody.
  refusal_ = file_bytes.empty()                     ? ReplayRefusal::kUnreadable
             : !reader.ok()                         ? ReplayRefusal::kNotAReplay
             : head_.body_size > kMaxReplayBodySize ? ReplayRefusal::kTooLong
             : !LoadBody(reader.ReadRest())         ? ReplayRefusal::kDamaged
                                                    : ReplayRefusal::kNone;
  if (refusal_ != ReplayRefusal::kNone) {
    // Clear leaves refusal_ alone, so the reason outlives the discarded data.
    Clear();
    return false;
  }
  Rewind();
  return true;
}

bool ReplayFile::LoadBody(ByteSpan stored) {
  if (!head_.Has(RPF_LZMA)) {
    ByteWriter(raw_body_).Bytes(stored.first(std::min(stored.size(), kMaxReplayBodySize)));
    // A body longer than the header says is accepted, since the header of a last-replay file is
    // written before its body.
    return raw_body_.size() >= head_.body_size;
  }
  ByteWriter(packed_body_).Bytes(stored.first(std::min(stored.size(), kMaxPackedBodySize)));
  auto body = UnpackBody(packed_body_, head_.body_size, std::span(head_.lzma_props).first<kLzmaPropsSize>());
  if (body) raw_body_ = std::move(*body);
  return body.has_value();
}

// A replay cut to fit a packet fails to load, though its head may be whole. The last replay
// recorded here then takes its place if seed, start time and size agree. The size comes from
// raw_body_ because the local header was written before the body.
bool ReplayFile::LoadReceived(ByteSpan payload) {
  if (Load(payload)) return true;
  const auto sent = ParseRecord<ReplayFileHead>(payload);
  const bool recorded_here = sent && Load(ReadReplayStart(LastReplayPath(folder_))) && head_.seed == sent->seed &&
                             head_.start_time == sent->start_time && raw_body_.size() == sent->body_size;
  if (!recorded_here) Clear();
  return recorded_here;
}

bool ReplayFile::IsPlayable(std::wstring_view name, std::wstring_view folder) {
  // Reads only the head, so a damaged body shows up no earlier than in Load.
  const auto head = ParseRecord<ReplayFileHead>(ReadReplayStart(PathIn(folder, name), kReplayHeadSize));
  return head && head->IsPlayableVersion();
}

bool ReplayFile::Delete(std::wstring_view name, std::wstring_view folder) {
  return IsPlainFileName(name) && FileSystem::RemoveFile(PathIn(folder, name));
}

bool ReplayFile::Rename(std::wstring_view old_name, std::wstring_view new_name, std::wstring_view folder) {
  if (!IsPlainFileName(old_name) || !IsPlainFileName(new_name)) return false;
  const std::wstring from = PathIn(folder, old_name);
  if (old_name == new_name) return FileSystem::FileExists(from);
  return RenameWithoutReplacing(WideToUtf8(from), WideToUtf8(PathIn(folder, new_name)));
}

void ReplayFile::Rewind() { cursor_ = ByteReader(raw_body_); }

std::optional<DuelSetup> ReplayFile::ReadSetup() {
  Rewind();
  DuelSetup setup;
  setup.names.resize(head_.Has(RPF_FOUR_PLAYERS) ? kMaxSeats : 2);
  for (std::wstring& name : setup.names) name = ReadName();
  setup.start_lp = ReadInt32();
  setup.start_hand = ReadInt32();
  setup.draw_per_turn = ReadInt32();
  setup.options = ReadInt32();
  if (head_.Has(RPF_PUZZLE)) {
    setup.puzzle_path = ReadPuzzlePath(cursor_);
  } else {
    setup.decks.resize(setup.options & DOPT_TAG ? kMaxSeats : 2);
    // The head's flag gives the number of names and DOPT_TAG the number of decks. If they
    // disagree, the reader fails before a code is read.
    if (setup.decks.size() != setup.names.size()) cursor_.Fail();
    for (DuelSetup::Deck& deck : setup.decks) deck = {ReadPile(cursor_), ReadPile(cursor_)};
  }
  if (!cursor_.ok()) return std::nullopt;
  return setup;
}

// Answers nothing at a stop, at the end of the body or for a length above kReplySize. A length of
// 0 gives an empty reply, which is still a reply.
std::optional<ByteSpan> ReplayFile::ReadReply() {
  if (AtStop()) return std::nullopt;
  const size_t length = cursor_.ReadU8();
  if (length > kReplySize) cursor_.Fail();
  const ByteSpan reply = cursor_.ReadBytes(length);
  if (!cursor_.ok()) return std::nullopt;
  return reply;
}

bool ReplayFile::AtStop() const {
  // Peeks through a copy, so cursor_ neither advances nor fails at the end of the body.
  ByteReader ahead = cursor_;
  return ahead.ReadU8() == kStopMarker && ahead.ok();
}

std::optional<DuelStop> ReplayFile::ReadStop() {
  if (!AtStop()) return std::nullopt;
  cursor_.ReadU8();
  DuelStop stop;
  stop.batches = cursor_.ReadU32();
  const ByteSpan script = cursor_.ReadBytes(cursor_.ReadU8());
  if (!cursor_.ok()) return std::nullopt;
  stop.script.assign(script.begin(), script.end());
  return stop;
}

std::wstring ReplayFile::ReadName() {
  std::wstring name = ReadTextField(cursor_, kNameUnits);
  return cursor_.ok() ? name : std::wstring();
}

int32_t ReplayFile::ReadInt32() {
  const int32_t value = cursor_.ReadI32();
  return cursor_.ok() ? value : -1;
}

}  // namespace vantor
