/*
 * Checks that a prompt passes on one answer at most, that the answer is lost when the prompt ends
 * and is cut at 128 bytes, and that random numbers reach both ends of their range.
 */
#include "client/net/pending_reply.h"

#include <gtest/gtest.h>

#include <set>

#include "client/net/client_random.h"
#include "common/byte_writer.h"

namespace vantor {
namespace {

TEST(PendingReply, APromptGivesItsFirstAnswerOnce) {
  PendingReply reply;
  reply.Set(ByteBuffer{1});  // Before the prompt is ready.
  EXPECT_EQ(reply.Take(), std::nullopt);

  reply.Open();
  EXPECT_EQ(reply.Take(), std::nullopt);  // An earlier window's fade ends.
  reply.Set(ByteBuffer{2});
  reply.Set(ByteBuffer{3});  // While the answering window fades.
  EXPECT_EQ(reply.Take(), ByteBuffer{2});
  // Taking the answer does not make room for another; that needs a new Open.
  reply.Set(ByteBuffer{4});
  EXPECT_EQ(reply.Take(), std::nullopt);
}

TEST(PendingReply, AnAnswerDoesNotOutliveItsPrompt) {
  // Both ways of leaving a prompt must drop an answer that nobody has taken yet.
  for (const auto next_message : {&PendingReply::Abandon, &PendingReply::Open}) {
    PendingReply reply;
    reply.Open();
    reply.Set(ByteBuffer{1});
    (reply.*next_message)();
    EXPECT_EQ(reply.Take(), std::nullopt);
  }
}

TEST(PendingReply, IsCutToWhatTheCoreCanHold) {
  PendingReply reply;
  reply.Open();
  reply.Set(ByteBuffer(200, 7));
  EXPECT_EQ(reply.Take(), ByteBuffer(128, 7));
}

TEST(ClientRandom, CoversItsRangeWithBothEnds) {
  // The default seed gives the same 200 draws on every run.
  std::mt19937 generator;
  std::set<uint32_t> seen;
  for (int i = 0; i < 200; ++i) seen.insert(ClientRandomInRange(generator, 20, 23));
  EXPECT_EQ(seen, (std::set<uint32_t>{20, 21, 22, 23}));
}

}  // namespace
}  // namespace vantor
