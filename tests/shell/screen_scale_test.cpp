#include "client/draw/screen_scale.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(ScreenScale, TruncatesTowardZeroInALargerWindow) {
  const ScreenScale scale{1.25f, 1.25f};
  EXPECT_EQ(scale.ScaleRect(370, 200, 650, 415), Rect(462, 250, 812, 518));
  EXPECT_EQ(scale.ScaleRectKeepSize(370, 200, 650, 415), Rect(497, 276, 777, 491));
  EXPECT_EQ(scale.ScaleRectWithOffset(10, 10, 20, 20, 1, 2, 3, 4), Rect(13, 14, 28, 29));
  EXPECT_EQ(scale.ScaleRectShiftLeft(660, 290, 960, 370, 101), Rect(775, 362, 1200, 462));
  EXPECT_EQ(scale.ScaleRectUniformAtCentre(574, 150, 751, 404), Rect(717, 187, 938, 504));
  EXPECT_EQ(scale.CardImagePosition(574, 150), Point(717, 187));
  EXPECT_EQ(scale.CardImagePosition(-100, 0), Point(-124, 0));
  EXPECT_EQ(scale.UnscalePoint(416, 100), Point(332, 80));
}

TEST(ScreenScale, CardsKeepTheirProportionsInAnyWindow) {
  const ScreenScale wide{1.5625f, 1.0f};
  EXPECT_EQ(wide.ScaleRectUniform(0, 0, 177, 254), Rect(0, 0, 177, 254));
  EXPECT_EQ(wide.CardImageRect(10, 9, 0, 0), Rect(15, 9, 192, 263));
  const ScreenScale narrow{0.78125f, 0.9375f};
  EXPECT_EQ(narrow.CardImageRect(1, 1, 20, 18), Rect(0, 0, 153, 215));
  const ScreenScale collapsed{0, 0};
  EXPECT_EQ(collapsed.UnscalePoint(5, 5), Point(0, 0));
}

}  // namespace
}  // namespace vantor
