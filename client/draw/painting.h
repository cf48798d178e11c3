// The strokes that the duel screen's drawing is made of.
#pragma once

#include <irrlicht.h>

#include <cstdint>

#include "client/draw/screen_scale.h"
#include "client/field/field_geometry.h"

namespace vantor {

class ClientApp;

inline constexpr uint32_t kInkWhite = 0xffffffff;
inline constexpr uint32_t kInkBlack = 0xff000000;
inline constexpr uint32_t kInkYellow = 0xffffff00;
inline constexpr uint32_t kInkShade = 0xa0000000;  // behind texts that lie over the field

// The number atlas shows 1, 2, 3 ... in rows of this many cells.
inline constexpr int kNumberAtlasColumns = 5;

constexpr uint32_t WithAlpha(uint32_t colour, int alpha) {
  return static_cast<uint32_t>(alpha) << 24 | (colour & 0xffffff);
}

// How far a line that runs with `anim_tick` has come: it grows for half a cycle, then shrinks from its start.
struct RunningLine {
  explicit RunningLine(int anim_tick)
      : growing(anim_tick < kHalfCycle), fraction(static_cast<float>(anim_tick % kHalfCycle + 1) / kHalfCycle) {}

  static constexpr int kHalfCycle = 15;
  bool growing;
  float fraction;
};

// What is drawn next stands at `place`, turned about the vertical axis.
void SetWorldPlace(irr::video::IVideoDriver& driver, const irr::core::vector3df& place, float turn = 0);

// Draws with the material that was set last.
void DrawQuad(irr::video::IVideoDriver& driver, const Quad& quad);
void DrawTexturedQuad(irr::video::IVideoDriver& driver, irr::video::SMaterial& material, irr::video::ITexture* texture,
                      const Quad& quad);

// The parts of ClientApp::DrawDuelOverlays and ClientApp::DrawSpecialAnimation.
void DrawFieldMarks(ClientApp& app);
void DrawScoreBoard(ClientApp& app);
void DrawFieldTexts(ClientApp& app);
void DrawChatLines(ClientApp& app);

}  // namespace vantor
