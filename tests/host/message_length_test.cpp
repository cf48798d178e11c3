/*
 * Checks how core messages are measured, split and classed as prompts. A table pairs type bytes
 * and embedded counts with the expected length, and each pair is tried with spare bytes and cut
 * short. Batches and prompts are checked on small handmade buffers.
 */
#include "host/message_length.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "common/byte_writer.h"
#include "core/constants/messages.h"

namespace vantor {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

struct Case {
  std::vector<uint8_t> types;
  // Offsets count from the type byte at 0, and a later one depends on the counts before it. For
  // type 23, one 11-byte entry after offset 9 puts the second count at 21, and 11 + 11 * 3 = 44
  // covers both lists.
  std::map<size_t, uint8_t> counts;  // by offset; every other byte is 0
  size_t length;
};

const Case kCases[] = {
    {{1, 37, 61, 63, 65, 74, 112, 113, 114, /* not the core's: */ 0, 6, 17, 255}, {}, 1},
    {{32, 34, 35, 40, 71, 72, 73, 75, 76, 132, 133}, {}, 2},
    {{5, 41}, {}, 3},
    {{56, 95, 170}, {}, 5},
    {{13, 91, 92, 94, 100}, {}, 6},
    {{2, 18, 19, 24, 38, 140, 141, 165}, {}, 7},
    {{101, 102}, {}, 8},
    {{54, 60, 62, 64, 93, 96, 97, 110, 120}, {}, 9},
    {{53, 160}, {}, 10},
    {{12}, {}, 14},
    {{50, 55, 70}, {}, 17},
    {{111}, {}, 27},
    {{130, 131}, {{2, 3}}, 3 + 3},
    {{14, 33, 39, 80, 81, 90, 142, 143}, {{2, 255}}, 3 + 4 * 255},
    {{25, 30, 31, 42}, {{2, 2}}, 3 + 7 * 2},
    {{36}, {{2, 2}}, 3 + 8 * 2},
    {{83}, {{1, 2}}, 2 + 4 * 2},
    {{10}, {{2, 1}, {14, 2}}, 6 + 11 + 8 * 2},
    {{11}, {{2, 1}, {13, 2}, {28, 3}}, 11 + 7 * 3 + 11 * 3},
    {{15, 20}, {{5, 2}}, 6 + 8 * 2},
    {{16}, {{2, 2}}, 13 + 13 * 2},
    {{22}, {{6, 2}}, 7 + 9 * 2},
    {{23}, {{9, 1}, {21, 2}}, 11 + 11 * 3},
    {{26}, {{6, 1}, {15, 2}}, 8 + 8 * 3},
    {{161}, {{2, 40}, {3, 2}, {4, 1}, {5, 3}}, 10 + 4 * 5},
    {{162}, {}, 65},
    {{162}, {{6, 1}, {15, 1}, {67, 2}}, 65 + 2 + 1 + 15 * 2},  // a monster, a spell and an open chain
    {{163, 164}, {{1, 1}, {2, 4}}, 4 + 1025},
};

TEST(MessageLength, FollowsFromTheCountsAndNeverPassesTheEnd) {
  for (const Case& test : kCases) {
    for (const uint8_t type : test.types) {
      // The 20 spare bytes keep the buffer's size from passing for the message's length.
      ByteBuffer bytes(test.length + 20);
      bytes[0] = type;
      for (const auto& [offset, count] : test.counts) bytes[offset] = count;
      EXPECT_EQ(MessageLength(bytes), test.length) << "type " << int{type};
      // For a length of 1 this is the empty span.
      EXPECT_FALSE(MessageLength(ByteSpan(bytes).first(test.length - 1))) << "type " << int{type};
    }
  }
}

TEST(MessageLength, ABatchEndsAtItsLastWholeMessage) {
  const ByteBuffer batch{DMSG_NEW_TURN, 0, 99, DMSG_WIN, 1, 0, DMSG_DRAW, 0, 1, 7};
  // The unlisted 99 stands as a message of one byte, and the draw, whose count promises more than
  // is left, is dropped.
  EXPECT_THAT(SplitBatch(batch), ElementsAre(SizeIs(2), SizeIs(1), SizeIs(3)));
}

TEST(MessageLength, PromptsNameTheirPlayer) {
  std::vector<int> prompts;
  // An int, because a uint8_t would wrap at 255 and never end the loop.
  for (int type = 0; type <= UINT8_MAX; ++type) {
    if (IsPrompt(type)) prompts.push_back(type);
  }
  EXPECT_THAT(prompts,
              ElementsAre(10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 22, 23, 24, 25, 26, 132, 140, 141, 142, 143));
  EXPECT_EQ(PromptedPlayer(ByteBuffer{DMSG_PROMPT_YESNO, 1, 0}), 1);
  // Byte 1 is not the player in this prompt.
  EXPECT_EQ(PromptedPlayer(ByteBuffer{DMSG_PROMPT_SUM, 1, 0}), 0);
}

}  // namespace
}  // namespace vantor
