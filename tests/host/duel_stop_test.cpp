/*
 * Checks the bookkeeping that places a script stop by the number of batches since the last reply.
 * In a live duel AfterAdvance reports the stop; for a replay Expect sets the recorded one, and
 * RecordedStopDue answers once its batches have gone by.
 */
#include "host/duel_stop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace vantor {
namespace {

std::string NoReason() {
  ADD_FAILURE() << "the reason is asked only for a stop";
  return {};
}

TEST(ClockStops, CountTheBatchesFromEachReplyAndNameTheStoppedScript) {
  ClockStops stops;
  EXPECT_FALSE(stops.AfterAdvance(RUN_NEEDS_REPLY | 12, NoReason));
  stops.CountReply();
  EXPECT_FALSE(stops.AfterAdvance(40, NoReason));
  EXPECT_FALSE(stops.AfterAdvance(0, NoReason));
  const auto stop = stops.AfterAdvance(RUN_DUEL_OVER | RUN_STOPPED, [] { return std::string(300, 'c'); });
  ASSERT_TRUE(stop);
  // The batch before the reply no longer counts, nor does the stopped one, so 40 and 0 make two.
  EXPECT_EQ(stop->batches, 2);
  // The name of 300 characters is cut to the limit.
  EXPECT_EQ(stop->script, std::string(kMaxStopScriptLength, 'c'));
  EXPECT_EQ(StopLogLine({0, "c70001"}), "The duel was stopped: the script of c70001 ran too long.");
}

TEST(ClockStops, AReplayComesToTheRecordedStopOnlyAfterItsBatches) {
  ClockStops stops;
  EXPECT_FALSE(stops.AfterAdvance(RUN_NEEDS_REPLY, NoReason));
  stops.CountReply();
  stops.Expect({.batches = 2, .script = "c70001"});
  for (int batch = 0; batch < 2; ++batch) {
    EXPECT_FALSE(stops.RecordedStopDue()) << batch;
    EXPECT_FALSE(stops.AfterAdvance(0, NoReason));
  }
  const auto due = stops.RecordedStopDue();
  ASSERT_TRUE(due);
  EXPECT_EQ(due->script, "c70001");
  // Its own clock may fire earlier, which is told for the playback to judge.
  ClockStops earlier;
  earlier.Expect({.batches = 5, .script = "c70001"});
  // The stop is reported although five batches were expected and none has passed, and it names the
  // script that ran, not the recorded one.
  EXPECT_EQ(earlier.AfterAdvance(RUN_DUEL_OVER | RUN_STOPPED, [] { return std::string("c70002"); })->script, "c70002");
}

}  // namespace
}  // namespace vantor
