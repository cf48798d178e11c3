#include "client/draw/screen_scale.h"

#include <gtest/gtest.h>

#include "shell/windows/duel_controls.h"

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

// The smallest window: its hint bar is 250 pixels wide at (390, 43), and a line of the bar holds 768 pixels.
TEST(HintBar, GrowsToItsTextAndWrapsOnlyPastTheScreen) {
  const ScreenScale small{0.78125f, 0.78125f};
  const Rect design(390, 43, 640, 73);
  struct Case {
    int text_width, lines;
    Rect bar;
  };
  for (const auto& [text_width, lines, bar] : {
           Case{200, 1, design}, Case{300, 1, Rect(357, 43, 673, 73)},  // about the same centre
           Case{700, 1, Rect(84, 43, 800, 73)},                         // kept on the screen
           Case{1500, 3, Rect(16, 43, 800, 93)},                        // as wide as a line, as high as the lines
       }) {
    EXPECT_EQ(HintBarRect(design, text_width, lines, 14, small), bar) << text_width;
  }
  EXPECT_EQ(HintBarLineWidth(small), 768);
}

}  // namespace
}  // namespace vantor
