// The vertex tables and materials of the 3D field, shared by card placement, the hit test and the drawing.
#pragma once

#include <irrlicht.h>

#include <array>
#include <cstdint>

#include "core/constants/cards.h"

namespace vantor {

// Vertex 0 to 1 runs along x and vertex 0 to 2 along y.
using Quad = std::array<irr::video::S3DVertex, 4>;

// The angle, in radians, between the view direction and the vertical.
inline constexpr float kCameraTilt = 0.798056f;
// The cards of a larger hand overlap.
inline constexpr int kWidestUnpackedHand = 6;
// Materials fan out under their host up to this one; the later ones lie hidden in its place.
inline constexpr int kLastFannedMaterial = 5;
inline constexpr int kLastColumn = MAIN_SLOT_COUNT - 1;
// The boxes around each side's name and life points, in the base layout of the screen.
inline const irr::core::recti kPlayerAreas[] = {{327, 8, 630, 51}, {689, 8, 991, 51}};

constexpr int ColumnOfExtraZone(int sequence) { return sequence == SEQ_EXTRA_MONSTER_LEFT ? 1 : 3; }
constexpr int ExtraZoneSeenByOpponent(int sequence) {
  return SEQ_EXTRA_MONSTER_LEFT + SEQ_EXTRA_MONSTER_RIGHT - sequence;
}

irr::core::vector3df QuadCentre(const Quad& quad, float z = 0);

// The field lies at z = 0 with the local side at positive y. Zones are indexed [side][slot][layout], where layout 0 is
// that of the rules below 4 and layout 1 that of the later rules.
class FieldGeometry {
 public:
  static constexpr int kArrowVertices = 40;
  // The size of one cell of the number atlas, in texture coordinates.
  static constexpr float kAtlasCellWidth = 0.19375f;
  static constexpr float kAtlasCellHeight = 0.2421875f;

  FieldGeometry();

  // The quad of a pile or slot; null for the hand and for a place that does not exist.
  const Quad* ZoneQuad(int side, uint32_t location, int sequence, int layout) const;
  // An arch from (0, half_length) to a head at (0, -half_length).
  void BuildAttackArrow(float half_length);

  Quad card_front;
  Quad card_frame;
  Quad card_frame_mirrored;
  Quad card_back;
  Quad square_mark;
  Quad small_mark;
  Quad atlas_square;
  Quad unit_square;
  Quad field_backdrop;
  Quad zone_area;
  Quad half_fields[2];
  Quad deck_zones[2];
  Quad grave_zones[2][2];
  Quad extra_zones[2];
  Quad banished_zones[2][2];
  Quad monster_zones[2][7];
  Quad spell_zones[2][8][2];
  Quad marker_area;

  std::array<irr::video::S3DVertex, kArrowVertices> attack_arrow;
  std::array<uint16_t, 6> quad_indices = {0, 1, 2, 2, 1, 3};
  std::array<uint16_t, kArrowVertices> arrow_indices{};

  // The drawing changes the textures and colours of these in place.
  irr::video::SMaterial card_material;
  irr::video::SMaterial texture_material;
  irr::video::SMaterial outline_material;
  irr::video::SMaterial plain_material;
  irr::video::SMaterial highlight_material;
  irr::video::SMaterial marker_material;
  irr::video::SMaterial effect_material;

 private:
  void BuildCardQuads();
  void BuildZones();
  void BuildMaterials();
};

extern FieldGeometry field_geometry;

}  // namespace vantor
