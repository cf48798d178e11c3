/*
 * Checks that ByteReader gets back what ByteWriter puts in a ByteBuffer, in the same order, and
 * that a failed read sticks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace vantor {
namespace {

TEST(Bytes, ValuesTravelLittleEndian) {
  ByteBuffer bytes;
  // U8 keeps the low byte, 0xff; the zero at offset 3, after 1 + 2 bytes, is patched last.
  ByteWriter(bytes).U8(0x1ff).U16(0x0102).U32(0).I32(-2).Location({1, 4, 3, 8}).PatchU32(3, 0x80050403);
  EXPECT_THAT(bytes, testing::ElementsAre(0xff, 2, 1, 3, 4, 5, 0x80, 0xfe, 0xff, 0xff, 0xff, 1, 4, 3, 8));

  ByteReader reader(bytes);
  EXPECT_EQ(reader.ReadI8(), -1);
  EXPECT_EQ(reader.ReadU16(), 0x0102);
  EXPECT_EQ(reader.ReadU32(), 0x80050403);
  EXPECT_EQ(reader.ReadI32(), -2);
  EXPECT_EQ(reader.ReadLocation(), (PackedLocation{1, 4, 3, 8}));
  EXPECT_TRUE(reader.ok());
}

TEST(Bytes, AReadPastTheEndFailsForGood) {
  const ByteBuffer bytes = {1, 2, 3};
  // Two bytes remain; 1 + SIZE_MAX wraps to 0.
  for (const size_t too_many : {size_t{3}, SIZE_MAX}) {
    ByteReader reader(bytes);
    reader.Skip(1);
    EXPECT_TRUE(reader.ReadBytes(too_many).empty());
    EXPECT_EQ(reader.ReadU8(), 0);
    EXPECT_FALSE(reader.ok());
  }
}

}  // namespace
}  // namespace vantor
