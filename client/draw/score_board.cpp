// The strip along the top of the duel screen: life points, clocks, names and the turn.
#include <algorithm>
#include <string>

#include "client/draw/painting.h"
#include "client/field/card_view.h"
#include "content/string_table.h"
#include "engine_ext/gui/true_type_font.h"
#include "host/protocol.h"
#include "shell/client_app.h"
#include "shell/picture_cache.h"

namespace vantor {
namespace {

// Arrays go by displayed side. The opponent's half mirrors the local one.
const Rect kLifeFrames[] = {{330, 10, 629, 30}, {691, 10, 990, 30}};
// Both bars are 290 design pixels wide (625 - 335 and 986 - 696), so equal life points fill equal
// lengths on either side.
const Rect kLifeBars[] = {{335, 12, 625, 28}, {696, 12, 986, 28}};
const Rect kLifeNumbers[] = {{330, 8, 631, 30}, {691, 8, 992, 30}};
const Rect kLifeChanges[] = {{400, 472, 922, 520}, {400, 162, 922, 210}};
const Rect kClocks[] = {{525, 34, 625, 44}, {695, 34, 795, 44}};
// The opponent's rectangle has no width: 986 is the right edge at which the name ends, and
// DrawName moves the left edge out by the width of the text.
const Rect kNames[] = {{335, 31, 629, 50}, {986, 31, 986, 50}};
const Rect kTurnGlowUpper(632, 10, 688, 30);
const Rect kTurnGlowLower(632, 30, 688, 50);
const Rect kTurnNumber(635, 5, 687, 50);

// The frame picture is stretched from this source onto the wider design rectangle.
const Rect kLifeFrameSource(0, 0, 200, 20);
// The bar texture holds its colours one below the other in square cells, and DrawLifeBar picks a
// cell by its row.
constexpr int kLifeBarCell = 16;
constexpr int kLifeBarColours = 5;
// This is 25 in the alpha byte, so subtracting it leaves red, green and blue alone as long as the
// alpha is still at least 25.
constexpr uint32_t kChangeFadePerFrame = 0x19000000;

constexpr uint32_t kTurnBoxEdge = 0xffff8080;
constexpr uint32_t kClockTop = 0xa0e0e0e0;
constexpr uint32_t kClockBottom = 0xa0c0c0c0;
constexpr uint32_t kTurnNumberColour = 0x8000ffff;
constexpr uint32_t kTurnNumberShadow = 0x80000000;

// The stretch of a gauge from `from` to `to` pixels. Gauges fill from the outer edge of their side.
Rect GaugePart(Rect gauge, int side, int from, int to) {
  // For the clocks, the part from 0 to 40 runs from 525 to 565 on the local side, but from 755 to
  // 795 on the opponent's.
  const int left = side == kLocalSide ? gauge.UpperLeftCorner.X + from : gauge.LowerRightCorner.X - to;
  gauge.UpperLeftCorner.X = left;
  gauge.LowerRightCorner.X = left + (to - from);
  return gauge;
}

void DrawTurnBox(ClientApp& app) {
  // Odd turns belong to player 0. On turn 3, a client that is not player 0 gets the box on the
  // opponent's side.
  const bool player0_to_move = app.screen_info.turn_count % 2 != 0;
  const int side = player0_to_move == app.screen_info.local_is_player0 ? kLocalSide : kOpponentSide;
  const Rect box = app.ScaleRect(kPlayerAreas[side]);
  app.video_driver->draw2DRectangle(kInkShade, box);
  app.video_driver->draw2DRectangleOutline(box, kTurnBoxEdge);
}

// Each time the life points exceed a full bar, the bar starts again in the next colour, over the one before.
void DrawLifeBar(ClientApp& app, int side, int64_t full) {
  // `from` and `to` are design pixels along the gauge, while `lap` chooses the colour: lap 6 gives
  // 6 % 5 = 1, so the source row starts at 16.
  const auto draw = [&](int from, int to, int64_t lap) {
    const int top = lap % kLifeBarColours * kLifeBarCell;
    app.video_driver->draw2DImage(picture_cache.lp_texture, app.ScaleRect(GaugePart(kLifeBars[side], side, from, to)),
                                  Rect(0, top, kLifeBarCell, top + kLifeBarCell), nullptr, nullptr, true);
  };
  // Life points may be negative, and a negative remainder would give a negative length below. They
  // are drawn as an empty bar.
  const int64_t life_points = std::max(app.screen_info.life_points[side], 0);
  // With 20000 points and a full bar of 8000 there are 2 laps and 4000 points over, so `filled` is
  // 4000 * 290 / 8000 = 145. The 64-bit type keeps that product from overflowing.
  const int64_t laps = life_points / full;
  const int length = kLifeBars[side].getWidth();
  const int filled = life_points % full * length / full;
  // The two stretches meet at `filled`. In the example, pixels 145 to 290 keep the colour of lap 1
  // and pixels 0 to 145 take that of lap 2. At exactly 8000 points `filled` is 0, and the whole
  // bar shows lap 0.
  if (laps > 0) draw(filled, length, laps - 1);
  if (filled > 0) draw(0, filled, laps);
}

void DrawLifeGauges(ClientApp& app) {
  // With four players a full bar stands for half the starting points: 16000 gives 8000.
  const int32_t full = app.screen_info.start_life_points / (app.screen_info.four_player ? 2 : 1);
  for (const int side : kSides) {
    app.video_driver->draw2DImage(picture_cache.lpf_texture, app.ScaleRect(kLifeFrames[side]), kLifeFrameSource,
                                  nullptr, nullptr, true);
    // DrawLifeBar divides by `full`, so without starting points the empty frame stands alone.
    if (full > 0) DrawLifeBar(app, side, full);
  }
}

// Takes one frame's share of a life point change and keeps number, text and fading colour in step.
// The caller checks that frames are left.
void StepLifeChange(ClientApp& app) {
  int32_t& life_points = app.screen_info.life_points[app.lp_anim_side];
  // The subtraction is done in 64 bits and clamped, so a huge step stops at the limit of the
  // 32-bit field instead of overflowing.
  life_points = std::clamp<int64_t>(int64_t{life_points} - app.lp_anim_step, INT32_MIN, INT32_MAX);
  app.screen_info.life_point_texts[app.lp_anim_side] = std::to_wstring(life_points);
  app.lp_text_colour -= kChangeFadePerFrame;
  --app.lp_anim_frames;
}

// The step comes after DrawLifeGauges, so within a frame the bar still has the value from before
// it, while the number drawn later has the new one.
void DrawLifeChange(ClientApp& app) {
  if (app.lp_anim_frames > 0) StepLifeChange(app);
  const irr::video::SColor colour = app.lp_text_colour;
  // The second colour gets the alpha of the first, so that both layers of the text fade together.
  app.DrawEmbossedText(app.large_number_font.get(), app.lp_change_text, app.ScaleRect(kLifeChanges[app.lp_anim_side]),
                       app.ScaleRect(0, 2, 2, 0), colour, WithAlpha(kInkWhite, colour.getAlpha()), true);
}

void DrawClocks(ClientApp& app) {
  const DuelScreenInfo& info = app.screen_info;
  // Seats from SEAT_WATCHER on are not playing. The check for a limit of 0 also protects the
  // division below.
  if (info.replay_playing || info.self_slot >= SEAT_WATCHER || info.turn_time_limit == 0) return;
  for (const int side : kSides) {
    // More time than the limit would push the bar out of its outline. With a limit of 180, 90
    // seconds fill 50 of the 100 pixels, and 200 seconds fill 100.
    const int seconds = std::min(info.seconds_left[side], info.turn_time_limit);
    const int filled = seconds * kClocks[side].getWidth() / info.turn_time_limit;
    app.video_driver->draw2DRectangle(app.ScaleRect(GaugePart(kClocks[side], side, 0, filled)), kClockTop, kClockTop,
                                      kClockBottom, kClockBottom);
    app.video_driver->draw2DRectangleOutline(app.ScaleRect(kClocks[side]), kInkWhite);
  }
}

void DrawName(ClientApp& app, int side) {
  // The string has to stay in a local variable, because `name` points into it until the text is
  // drawn.
  const std::wstring shown = app.ShownSideName(side);
  const wchar_t* name = shown.c_str();
  Rect rect = app.ScaleRect(kNames[side]);
  // The font measures in real pixels, so the width is taken off after scaling.
  if (side == kOpponentSide) rect.UpperLeftCorner.X -= app.text_font->getDimension(name).Width;
  app.text_font->draw(name, rect, kInkWhite);
}

void DrawTurnNumber(ClientApp& app) {
  constexpr uint32_t kClear = 0;
  app.video_driver->draw2DRectangle(app.ScaleRect(kTurnGlowUpper), kClear, kClear, kInkWhite, kInkWhite);
  app.video_driver->draw2DRectangle(app.ScaleRect(kTurnGlowLower), kInkWhite, kInkWhite, kClear, kClear);
  // NumberString may give null, and then the glow is drawn without a number.
  if (const wchar_t* number = StringTable::NumberString(app.screen_info.turn_count)) {
    app.DrawEmbossedText(app.large_number_font.get(), number, app.ScaleRect(kTurnNumber), app.ScaleRect(0, 0, 2, 0),
                         kTurnNumberColour, kTurnNumberShadow, true, true);
  }
}

}  // namespace

// Later parts are painted over earlier ones. The turn box goes first because its shade would
// darken whatever it covered.
void DrawScoreBoard(ClientApp& app) {
  DrawTurnBox(app);
  DrawLifeGauges(app);
  DrawLifeChange(app);
  DrawClocks(app);
  for (const int side : kSides) {
    app.DrawEmbossedText(app.number_font.get(), app.screen_info.life_point_texts[side],
                         app.ScaleRect(kLifeNumbers[side]), app.ScaleRect(0, 1, 2, 0), kInkYellow, kInkBlack, true,
                         true);
    if (!app.config.hide_player_name) DrawName(app, side);
  }
  DrawTurnNumber(app);
}

}  // namespace vantor
