#include "shell/picture_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantor {
namespace {

using Bytes = std::vector<uint8_t>;

void AppendBig(Bytes& bytes, uint32_t value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// A JPEG's start: camera data of `camera_bytes`, a table, then the frame that gives the size.
Bytes Jpeg(uint32_t width, uint32_t height, uint32_t camera_bytes = 14) {
  Bytes bytes = {0xFF, 0xD8, 0xFF, 0xE1};
  AppendBig(bytes, camera_bytes + 2, 2);
  bytes.resize(bytes.size() + camera_bytes);
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0xDB, 0x00, 0x03, 0x00});  // a fill byte before a table
  bytes.insert(bytes.end(), {0xFF, 0xC2, 0x00, 0x11, 0x08});        // a progressive frame
  AppendBig(bytes, height, 2);
  AppendBig(bytes, width, 2);
  return bytes;
}

Bytes Png(uint32_t width, uint32_t height) {
  Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  AppendBig(bytes, width, 4);
  AppendBig(bytes, height, 4);
  return bytes;
}

TEST(PictureHeader, OnlyAPictureOfASizeThatCanBeDecodedIsDecoded) {
  const Bytes bitmap = {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0};
  Bytes cut = Jpeg(400, 580);
  cut.resize(cut.size() - 1);
  const std::pair<Bytes, bool> cases[] = {
      {Jpeg(400, 580), true},
      {Jpeg(8192, 4096), true},
      {Jpeg(65500, 65500), false},  // 291 bytes that would take 4 GB and 11 s to decode
      {Jpeg(8193, 16), false},
      {Jpeg(0, 580), false},
      {Jpeg(400, 580, 60000), true},
      {cut, false},
      {Png(1024, 640), true},
      {Png(1, 0x7FFFFFFF), false},
      {Png(8192, 8192), false},
      {bitmap, false},  // a kind whose size is not checked
      {{}, false},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01}, false},  // a length shorter than itself
  };
  for (const auto& [bytes, decodable] : cases) {
    EXPECT_EQ(IsDecodablePicture(bytes), decodable) << testing::PrintToString(ReadPictureSize(bytes).has_value());
  }
  const auto size = ReadPictureSize(Jpeg(400, 580));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 400u);
  EXPECT_EQ(size->height, 580u);
}

}  // namespace
}  // namespace vantor
