/*
 * Records replies to a replay file and reads them back, both from the bytes held in memory and
 * from the running recording on disk. One ReplayFile writes and another reads, so nothing passes
 * between them except those bytes or a file's name. The tests fix the layout, the limits on
 * replies and setups, and what becomes of cut or damaged files. The rest concern the replay
 * folder: which names are accepted, and what happens when a link, a pipe or a plain file is in the
 * way.
 */
#include "host/replay_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/support/files/temp_folder.h"
#include "tests/support/files/unread_pipe.h"

namespace vantor {
namespace {

using testing::ElementsAre;
using Replies = std::vector<ByteBuffer>;

// The second deck has a main pile of one card and an empty extra pile, so the layout shows an
// empty pile as a bare count of 0.
const DuelSetup kDuel{{L"Ann", L"Bo"}, 8000, 5, 1, 0x50000, {{{1, 2, 3}, {4}}, {{5}, {}}}, ""};

class ReplayFileTest : public testing::Test {
 protected:
  // The replay folder is found relative to the working directory, so every test has to be inside
  // its own temporary folder.
  ReplayFileTest() { folder_.Enter(); }

  // Leaves the recording open for the test to add replies or a stop. The header comes first, then
  // the setup, then the replies.
  void Begin(const DuelSetup& setup = kDuel, uint32_t flags = 0) {
    recorder_.BeginRecording();
    recorder_.WriteHeader({.flags = RPF_UNBIASED_RANDOM | flags, .seed = 77, .start_time = 1000});
    recorder_.WriteSetup(setup);
  }

  ByteBuffer Record(const Replies& replies, const DuelSetup& setup = kDuel, uint32_t flags = 0) {
    Begin(setup, flags);
    for (const ByteBuffer& reply : replies) recorder_.WriteReply(reply);
    recorder_.EndRecording();
    return recorder_.FileBytes();
  }

  // Reading the setup starts over from the front, so this gives all replies even after a test has
  // read the setup itself. A setup that cannot be read gives none.
  Replies ReadReplies() {
    Replies replies;
    if (!reader_.ReadSetup()) return replies;
    while (const auto reply = reader_.ReadReply()) replies.emplace_back(reply->begin(), reply->end());
    return replies;
  }

  // The copy on disk stays unpacked after the recording ends, whereas FileBytes gives the packed
  // form.
  ByteBuffer RunningRecording() const {
    const std::string bytes = folder_.Read("replay/_LastReplay.vtr");
    return {bytes.begin(), bytes.end()};
  }

  // Replies that do not pack.
  Replies Noise(size_t count) {
    Replies replies(count, ByteBuffer(kReplySize));
    for (ByteBuffer& reply : replies) std::ranges::generate(reply, std::ref(random_));
    return replies;
  }

  TempFolder folder_;
  ReplayFile recorder_;
  ReplayFile reader_;
  std::mt19937 random_{1};
};

TEST_F(ReplayFileTest, ASavedReplayHoldsTheSetupAndEveryReply) {
  Record({{1, 2, 3}, {}, ByteBuffer(200, 9)});
  ASSERT_TRUE(recorder_.SaveAs(L"duel"));
  for (const wchar_t* name : {L"duel.vtr", L"./replay/duel.vtr", L"_LastReplay.vtr"}) {
    ASSERT_TRUE(reader_.Open(name));
    EXPECT_EQ(reader_.ReadSetup(), kDuel);
    // The empty reply is kept as a reply of its own, and the one of 200 bytes is cut to 128.
    EXPECT_EQ(ReadReplies(), (Replies{{1, 2, 3}, {}, ByteBuffer(128, 9)}));
  }
  EXPECT_FALSE(reader_.Open(L"missing.vtr"));
  // A failed Open also drops the replay that was loaded before it, so there is nothing left to
  // read.
  EXPECT_EQ(reader_.ReadInt32(), -1);
}

TEST_F(ReplayFileTest, KeepsItsFileLayout) {
  const ByteBuffer saved = Record({{7}});
  ByteBuffer expected{'v', 't', 'r', '1'};
  ByteWriter writer(expected);
  // The head is 32 bytes: the magic, five words and 8 bytes for the packing properties. The body
  // size, the fourth word, is still 0 here because nothing has been packed.
  writer.U32(0x1360).U32(0x10).U32(77).U32(0).U32(1000).Zeros(8);
  writer.U16('A').U16('n').U16('n').Zeros(34).U16('B').U16('o').Zeros(36);
  // After the four settings, each pile is its count and then its cards: 3 for 1, 2, 3, then 1 for
  // 4, 1 for 5, and 0.
  for (const uint32_t word : {8000, 5, 1, 0x50000, 3, 1, 2, 3, 1, 4, 1, 5, 0}) writer.U32(word);
  // A reply is a length byte followed by its bytes.
  writer.U8(1).U8(7);
  EXPECT_EQ(RunningRecording(), expected);

  const auto head = ParseRecord<ReplayFileHead>(saved).value();
  EXPECT_EQ(head.flags, 0x11);
  // The size is that of the body before packing.
  EXPECT_EQ(head.body_size, expected.size() - kReplayHeadSize);
  // The first five bytes are LZMA's own: 0x5d for the coder's parameters, then the dictionary size
  // in little-endian order, 0x01000000 or 16 MiB.
  EXPECT_THAT(head.lzma_props, ElementsAre(0x5d, 0, 0, 0, 1, 0, 0, 0));
}

TEST_F(ReplayFileTest, ARejectedReplyLeavesNoTrace) {
  Begin();
  recorder_.WriteReply(ByteBuffer{1});
  recorder_.WriteReply(ByteBuffer{1, 1, 1, 1, 1, 1});
  recorder_.TakeBackReply();
  // Only the latest reply can be taken back. The second call must do nothing, or the reply {1}
  // would be lost too.
  recorder_.TakeBackReply();
  recorder_.WriteReply(ByteBuffer{3});
  recorder_.EndRecording();
  for (const ByteBuffer& file : {recorder_.FileBytes(), RunningRecording()}) {
    ASSERT_TRUE(reader_.Load(file));
    EXPECT_EQ(ReadReplies(), (Replies{{1}, {3}}));
  }
}

// The stop stands after the replies, in a byte that no reply's length can be: a program that knows no stop ends the
// replay there, as one that reads only replies does here.
TEST_F(ReplayFileTest, AStopEndsTheRepliesAndIsReadWithinBounds) {
  Begin();
  recorder_.WriteReply(ByteBuffer{1});
  // The name of 300 letters is cut to kMaxStopScriptLength when written, as the check further down
  // shows.
  recorder_.WriteStop({.batches = 3, .script = std::string(300, 'c')});
  recorder_.EndRecording();
  for (const ByteBuffer& file : {recorder_.FileBytes(), RunningRecording()}) {
    ASSERT_TRUE(reader_.Load(file));
    // The replies have to be read first, since the stop is found where they end.
    EXPECT_EQ(ReadReplies(), (Replies{{1}}));
    const auto stop = reader_.ReadStop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->batches, 3);
    EXPECT_EQ(stop->script, std::string(kMaxStopScriptLength, 'c'));
    EXPECT_FALSE(reader_.ReadStop());
    EXPECT_FALSE(reader_.ReadReply());
  }
  const ByteBuffer whole = RunningRecording();
  // Every cut falls within the stop, so the reply before it is still read while the incomplete
  // stop is not.
  for (size_t cut = 1; cut < 5 + kMaxStopScriptLength; cut += 37) {
    ASSERT_TRUE(reader_.Load(ByteBuffer(whole.begin(), whole.end() - static_cast<ptrdiff_t>(cut))));
    EXPECT_EQ(ReadReplies(), (Replies{{1}}));
    EXPECT_FALSE(reader_.ReadStop()) << "cut by " << cut;
  }
}

TEST_F(ReplayFileTest, RecordsInMemoryWithoutAFolder) {
  // With a plain file of that name in the way, the folder cannot be made and nothing reaches the
  // disk.
  folder_.Write("replay", "a file in the folder's place");
  ASSERT_TRUE(reader_.Load(Record({{1}})));
  EXPECT_EQ(ReadReplies(), Replies{{1}});
  EXPECT_FALSE(recorder_.SaveAs(L"duel"));
}

TEST_F(ReplayFileTest, AFullRecordingEndsWithoutAGap) {
  Replies replies(1100, ByteBuffer(kReplySize, 1));
  // Each long reply takes 129 bytes with its length, and 1015 of them fit. This short one might
  // still find room, but after the lost ones it would be read as the answer to an earlier
  // question.
  replies.push_back({2});
  ASSERT_TRUE(reader_.Load(Record(replies)));
  EXPECT_EQ(ReadReplies(), Replies(1015, ByteBuffer(kReplySize, 1)));
}

TEST_F(ReplayFileTest, ALongReplayIsSavedUnpackedAndRefusedWhenItArrivesCut) {
  // 100 replies of noise stay larger than one payload even when packed.
  const Replies replies = Noise(100);
  ByteBuffer payload = Record(replies);
  ASSERT_TRUE(recorder_.SaveAs(L"long"));
  ASSERT_TRUE(reader_.Open(L"long.vtr"));
  EXPECT_EQ(ReadReplies(), replies);

  // Cut to the size at which a single frame would have delivered it.
  payload.resize(kMaxPayloadSize);
  ASSERT_TRUE(reader_.LoadReceived(payload)) << "the host has the whole recording";
  EXPECT_EQ(ReadReplies(), replies);
  // A new recording replaces the running one, so the cut payload no longer has a whole counterpart
  // to be completed from.
  Record({{1}});
  EXPECT_FALSE(reader_.LoadReceived(payload));
  EXPECT_FALSE(reader_.SaveAs(L"cut"));
}

TEST_F(ReplayFileTest, DamagedFilesAreRefusedOrReadWithinBounds) {
  const ByteBuffer packed = Record(Noise(2));
  for (size_t size = 0; size < packed.size(); ++size) EXPECT_FALSE(reader_.Load(ByteSpan(packed).first(size))) << size;
  for (const ByteBuffer& file : {packed, RunningRecording()}) {
    for (size_t offset = 0; offset < file.size(); ++offset) {
      ByteBuffer damaged = file;
      // Flipping all the bits makes sure that each byte really changes.
      damaged[offset] ^= 0xff;
      const bool loaded = reader_.Load(damaged);
      EXPECT_FALSE(loaded && offset < 4) << "the magic is wrong";
      // Run after refused loads as well, where no replies are to be expected.
      for (const ByteBuffer& reply : ReadReplies()) EXPECT_LE(reply.size(), kReplySize);
    }
  }
}

TEST_F(ReplayFileTest, ASetupMustBeOneThatADuelCouldHave) {
  const auto accepts = [this](const DuelSetup& setup, uint32_t flags) {
    // Accepted means that the setup comes back equal, not merely that the file loads.
    return reader_.Load(Record({}, setup, flags)) && reader_.ReadSetup() == setup;
  };
  DuelSetup puzzle{{L"Ann", L""}, 8000, 5, 1, 0, {}, "./single/one.lua"};
  EXPECT_TRUE(accepts(puzzle, RPF_PUZZLE));
  // An absolute path, a doubled slash, a climb out of the folder and a path of 256 characters.
  for (const std::string& path :
       std::vector<std::string>{"/x.lua", ".//x.lua", "./single/../../x", std::string(256, 'a')}) {
    puzzle.puzzle_path = path;
    EXPECT_FALSE(accepts(puzzle, RPF_PUZZLE)) << path;
  }

  DuelSetup tag{{L"a", L"b", L"c", L"d"}, 8000, 5, 1, DOPT_TAG, {{{1}, {}}, {{2}, {}}, {{3}, {}}, {{4}, {}}}, ""};
  EXPECT_TRUE(accepts(tag, RPF_FOUR_PLAYERS));
  // Only the last deck is too large, so the check has to reach all four.
  tag.decks[3].main_deck.resize(256);
  EXPECT_FALSE(accepts(tag, RPF_FOUR_PLAYERS));
}

TEST_F(ReplayFileTest, OnlyVersionsThatCanBeReproducedArePlayable) {
  // Without the flag, 0x1352 is the newest of these versions that can be played and 0x12D0 the
  // oldest; the neighbour beyond each is refused.
  const std::tuple<uint32_t, uint32_t, bool> cases[] = {{0x1360, RPF_UNBIASED_RANDOM, true},
                                                        {0x1352, 0, true},
                                                        {0x1353, 0, false},
                                                        {0x12D0, 0, true},
                                                        {0x12CF, 0, false}};
  for (const auto& [version, flags, playable] : cases) {
    // The file is a head without a body, so the version and flags alone decide.
    const ByteBuffer head = RecordBytes(ReplayFileHead{version, flags});
    folder_.Write("replay/a.vtr", std::string(head.begin(), head.end()));
    EXPECT_EQ(ReplayFile::IsPlayable(L"a.vtr"), playable) << std::hex << version;
  }
}

TEST_F(ReplayFileTest, NamesStayInTheFolderAndNothingIsOverwritten) {
  Record({});
  folder_.Write("outside.vtr", "x");
  folder_.Write("replay/a.vtr", "a");
  folder_.Write("replay/b.vtr", "b");
  EXPECT_FALSE(recorder_.SaveAs(L"../outside"));
  EXPECT_FALSE(ReplayFile::Delete(L"../outside.vtr"));
  EXPECT_FALSE(ReplayFile::Rename(L"a.vtr", L"../moved.vtr"));
  EXPECT_FALSE(ReplayFile::Rename(L"a.vtr", L"b.vtr"));
  EXPECT_TRUE(ReplayFile::Delete(L"b.vtr"));
  // The same rename failed while b.vtr existed and succeeds once it is deleted.
  EXPECT_TRUE(ReplayFile::Rename(L"a.vtr", L"b.vtr"));
  EXPECT_EQ(folder_.Read("replay/b.vtr"), "a");
  EXPECT_EQ(folder_.Read("outside.vtr"), "x");
}

TEST_F(ReplayFileTest, TheRunningRecordingReplacesALinkInsteadOfWritingThroughIt) {
  folder_.Write("outside.vtr", "kept");
  std::filesystem::create_directory(folder_.PathOf("replay"));
  // The target is relative to the link's own folder and so leads to the file beside replay.
  std::filesystem::create_symlink("../outside.vtr", folder_.PathOf("replay/_LastReplay.vtr"));
  Record({{1}});
  EXPECT_EQ(folder_.Read("outside.vtr"), "kept");
  EXPECT_FALSE(std::filesystem::is_symlink(folder_.PathOf("replay/_LastReplay.vtr")));
  EXPECT_TRUE(reader_.Load(RunningRecording()));
}

TEST_F(ReplayFileTest, APipeAmongTheReplaysIsNoReplay) {
  std::filesystem::create_directory(folder_.PathOf("replay"));
  // Opening a pipe to read can block until a writer comes, so one among the replays could hang a
  // listing. The last check wants no reader to have been held on it.
  UnreadPipe pipe(folder_.PathOf("replay/f.vtr"));
  EXPECT_FALSE(ReplayFile::IsPlayable(L"f.vtr"));
  EXPECT_FALSE(reader_.Open(L"f.vtr"));
  EXPECT_FALSE(pipe.HeldAReader());
}

}  // namespace
}  // namespace vantor
