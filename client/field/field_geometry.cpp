/*
 * Precomputes the vertices and materials used to draw the duel field. The constructor fills
 * everything that stays fixed: card shapes, one quad for each zone of both sides, and the
 * materials. Zones whose place depends on the rules layout are stored once per layout, and
 * ZoneQuad picks the right one. The attack arrow is the exception: it starts as zeroed vertices
 * and takes shape only when BuildAttackArrow is called with a length.
 */
#include "client/field/field_geometry.h"

#include <numeric>

#include "core/constants/cards.h"

namespace vantor {

using irr::core::vector3df;
using irr::video::S3DVertex;
using irr::video::SMaterial;

// Constructed during static initialisation, so its constructor must not need a running video
// device, and other static initialisers must not count on it.
FieldGeometry field_geometry;

namespace {

constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kBlack = 0xff000000;

// From vertex 0 to vertex 3, in field or texture coordinates.
struct Corners {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
constexpr Corners kWholeTexture = {0, 0, 1, 1};

// Vertices 0 and 1 share y0, vertices 0 and 2 share x0. Swapping x0 and x1 in the corners mirrors
// the quad and reverses its winding, which decides the side it is visible from under backface
// culling.
Quad MakeQuad(Corners at, Corners texture = kWholeTexture, float z = 0, float normal_z = 1) {
  const auto vertex = [=](float x, float y, float u, float v) {
    return S3DVertex(x, y, z, 0, 0, normal_z, kWhite, u, v);
  };
  return {vertex(at.x0, at.y0, texture.x0, texture.y0), vertex(at.x1, at.y0, texture.x1, texture.y0),
          vertex(at.x0, at.y1, texture.x0, texture.y1), vertex(at.x1, at.y1, texture.x1, texture.y1)};
}

// The opponent's zones are the local ones mirrored through the middle of the field.
Quad MakeZone(int side, Corners local) {
  constexpr float kTwiceMiddleX = 7.9f;
  // Both axes are flipped, which is a half turn and keeps the winding. The local deck at x 6.9 to
  // 7.7, y 2.7 to 3.9 becomes x 1.0 to 0.2, y -2.7 to -3.9 for the opponent.
  const Corners mirrored = {kTwiceMiddleX - local.x0, -local.y0, kTwiceMiddleX - local.x1, -local.y1};
  return MakeQuad(side == 0 ? local : mirrored, {});
}

// The narrow zones beside the main columns, by column and row.
constexpr Corners kLeftInner = {0.2f, 0.1f, 1.0f, 1.3f};
constexpr Corners kLeftMiddle = {0.2f, 1.4f, 1.0f, 2.6f};
constexpr Corners kLeftOuter = {0.2f, 2.7f, 1.0f, 3.9f};
constexpr Corners kRightInner = {6.9f, 0.1f, 7.7f, 1.3f};
constexpr Corners kRightMiddle = {6.9f, 1.4f, 7.7f, 2.6f};
constexpr Corners kRightOuter = {6.9f, 2.7f, 7.7f, 3.9f};
constexpr Corners kFarRight = {7.9f, 0.1f, 8.7f, 1.3f};

Corners MainZone(int column, float y0, float y1) {
  // Columns are 1.1 wide and touch: column 2 spans 3.4 to 4.5, and column 4 ends at 6.7, the right
  // edge of zone_area.
  const float offset = 1.1f * static_cast<float>(column);
  return {1.2f + offset, y0, 2.3f + offset, y1};
}

SMaterial MakeMaterial(irr::video::E_MATERIAL_TYPE type, uint32_t diffuse, irr::video::E_COLOR_MATERIAL vertex_colour) {
  using namespace irr::video;
  SMaterial material;
  material.MaterialType = type;
  material.DiffuseColor = diffuse;
  material.ColorMaterial = vertex_colour;
  // This material type takes its blend factors from MaterialTypeParam, here source alpha over what
  // is already drawn. The other types keep the default parameter.
  if (type == EMT_ONETEXTURE_BLEND) {
    material.MaterialTypeParam =
        pack_textureBlendFunc(EBF_SRC_ALPHA, EBF_ONE_MINUS_SRC_ALPHA, EMFN_MODULATE_1X, EAS_VERTEX_COLOR);
  }
  return material;
}

}  // namespace

vector3df QuadCentre(const Quad& quad, float z) {
  // Averages opposite edges, so the result is the same for mirrored quads. The local deck zone
  // gives 7.3, 3.3.
  return {(quad[0].Pos.X + quad[1].Pos.X) / 2, (quad[0].Pos.Y + quad[2].Pos.Y) / 2, z};
}

FieldGeometry::FieldGeometry() {
  BuildCardQuads();
  BuildZones();
  BuildMaterials();
  attack_arrow.fill(S3DVertex(0, 0, 0, 0, 0, 0, 0, 0, 0));
  // Indices run 0, 1, 2 and so on, so the arrow's vertices are used in the order in which they are
  // stored.
  std::iota(arrow_indices.begin(), arrow_indices.end(), uint16_t{0});
}

void FieldGeometry::BuildCardQuads() {
  // Lifts the marks slightly off the card's plane at z 0; at equal depth the two would compete for
  // the same pixels.
  constexpr float kMarkHeight = 0.01f;
  card_front = MakeQuad({-0.35f, -0.5f, 0.35f, 0.5f});
  card_frame = MakeQuad({-0.375f, -0.54f, 0.37f, 0.54f});
  card_frame_mirrored = MakeQuad({0.37f, -0.54f, -0.375f, 0.54f});
  // Swapped x corners and a negative normal make this quad face the opposite way from card_front,
  // so with culling on just one of the two is seen.
  card_back = MakeQuad({0.35f, -0.5f, -0.35f, 0.5f}, kWholeTexture, 0, -1);
  square_mark = MakeQuad({-0.35f, -0.35f, 0.35f, 0.35f}, kWholeTexture, kMarkHeight);
  small_mark = MakeQuad({-0.25f, -0.28f, 0.25f, 0.22f}, kWholeTexture, kMarkHeight);
  atlas_square = MakeQuad({-0.35f, -0.35f, 0.35f, 0.35f}, {0, 0, kAtlasCellWidth, kAtlasCellHeight});
  unit_square = MakeQuad({-0.5f, -0.5f, 0.5f, 0.5f});
}

void FieldGeometry::BuildZones() {
  field_backdrop = MakeQuad({-1, -4, 9, 4});
  zone_area = MakeQuad({1.2f, -3.2f, 6.7f, 3.2f});
  half_fields[0] = MakeQuad({1.2f, 0.8f, 6.7f, 3.2f}, {0, 0.2f, 1, 7.0f / 11});
  // The texture corners are reversed on both axes, so the opponent sees the same picture turned by
  // 180 degrees. The edge nearest the middle has v 0.2 on both sides.
  half_fields[1] = MakeQuad({1.2f, -3.2f, 6.7f, -0.8f}, {1, 7.0f / 11, 0, 0.2f});
  marker_area = MakeQuad({3.5f, -0.6f, 4.4f, 0.6f}, {});

  for (const int side : {0, 1}) {
    // Index 0 is the older layout and index 1 the newer, the same numbers that ZoneQuad takes as
    // its layout.
    const auto by_layout = [side](Quad(&quads)[2], Corners older, Corners newer) {
      quads[0] = MakeZone(side, older);
      quads[1] = MakeZone(side, newer);
    };
    deck_zones[side] = MakeZone(side, kRightOuter);
    extra_zones[side] = MakeZone(side, kLeftOuter);
    // The right-hand places must be exchanged together to avoid overlap. In the newer layout the
    // graveyard moves to the middle, banished cards take its inner place, and the right pendulum
    // zone goes to the far right.
    by_layout(grave_zones[side], kRightInner, kRightMiddle);
    by_layout(banished_zones[side], kFarRight, kRightInner);
    for (int column = 0; column < MAIN_SLOT_COUNT; ++column) {
      monster_zones[side][column] = MakeZone(side, MainZone(column, 0.8f, 2.0f));
      const Corners spell_zone = MainZone(column, 2.0f, 3.2f);
      // The place is the same in both layouts, but it is stored twice so that every spell zone can
      // be indexed by layout.
      by_layout(spell_zones[side][column], spell_zone, spell_zone);
    }
    // The two extra monster zones are shared by both sides. Mirroring x 2.3 to 3.4 gives 5.6 to
    // 4.5, so one side's left zone covers the same area as the other side's right one.
    monster_zones[side][SEQ_EXTRA_MONSTER_LEFT] = MakeZone(side, {2.3f, -0.6f, 3.4f, 0.6f});
    monster_zones[side][SEQ_EXTRA_MONSTER_RIGHT] = MakeZone(side, {4.5f, -0.6f, 5.6f, 0.6f});
    by_layout(spell_zones[side][SEQ_FIELD_SPELL], kLeftInner, kLeftMiddle);
    by_layout(spell_zones[side][SEQ_OLD_PENDULUM_LEFT], kLeftMiddle, kLeftInner);
    by_layout(spell_zones[side][SEQ_OLD_PENDULUM_RIGHT], kRightMiddle, kFarRight);
  }
}

void FieldGeometry::BuildMaterials() {
  using namespace irr::video;
  card_material = MakeMaterial(EMT_ONETEXTURE_BLEND, kBlack, ECM_NONE);
  texture_material = MakeMaterial(EMT_TRANSPARENT_ALPHA_CHANNEL, kBlack, ECM_NONE);
  // Colours are ARGB: 0xc0 is about three quarters opaque, and the 0x80 of effect_material about
  // half.
  outline_material = MakeMaterial(EMT_ONETEXTURE_BLEND, 0xc0000000, ECM_NONE);
  outline_material.Thickness = 2;
  outline_material.AntiAliasing = EAAM_FULL_BASIC;
  plain_material = MakeMaterial(EMT_SOLID, kBlack, ECM_AMBIENT);
  plain_material.Thickness = 2;
  // These are copies, so their sources must be finished first, and later changes to one do not
  // reach the other.
  highlight_material = card_material;
  marker_material = texture_material;
  marker_material.AmbientColor = 0xffffff00;
  effect_material = MakeMaterial(EMT_ONETEXTURE_BLEND, 0x80000000, ECM_AMBIENT);
  // Keeps effects visible from both sides.
  effect_material.BackfaceCulling = false;
}

const Quad* FieldGeometry::ZoneQuad(int side, uint32_t location, int sequence, int layout) const {
  // Null stands for a place without a quad: a bad side, an out-of-range monster or spell sequence,
  // or a location that is not exactly one of these zones, such as a combined mask. The layout is
  // not checked and must be 0 or 1. Piles ignore the sequence.
  if (side != 0 && side != 1) return nullptr;
  switch (location) {
    case ZONE_DECK: return &deck_zones[side];
    case ZONE_GRAVE: return &grave_zones[side][layout];
    case ZONE_REMOVED: return &banished_zones[side][layout];
    case ZONE_EXTRA: return &extra_zones[side];
    case ZONE_MONSTER: return sequence >= 0 && sequence < MONSTER_SLOT_COUNT ? &monster_zones[side][sequence] : nullptr;
    case ZONE_SPELL:
      return sequence >= 0 && sequence < SPELL_SLOT_COUNT ? &spell_zones[side][sequence][layout] : nullptr;
    default: return nullptr;
  }
}

void FieldGeometry::BuildAttackArrow(float half_length) {
  constexpr uint32_t kShaftColour = 0xc000ff00;
  constexpr uint32_t kTipColour = 0xc0ffffff;
  constexpr int kTip = kArrowVertices - 2;
  constexpr int kHeadBase = kTip - 2;

  float along = 1;
  // Each step writes a left and right pair, going from +half_length towards -half_length. The
  // height follows a parabola: 0 at the start, 1.5 at along 0.5 and 2 in the middle.
  for (int i = 0; i < kTip; i += 2, along -= 0.1f) {
    const float y = along * half_length;
    const float z = -2 * (along * along - 1);
    attack_arrow[i] = S3DVertex(0.1f, y, z, 0, y, 1, kShaftColour, 0, 0);
    attack_arrow[i + 1] = S3DVertex(-0.1f, y, z, 0, y, 1, kShaftColour, 0, 0);
  }
  for (const int edge : {0, 1}) {
    // The head starts from the last shaft pair, so the loop above must have run. Its base is twice
    // as wide, 0.2 instead of 0.1 from the centre line, and keeps the colour and normal that the
    // loop gave it. Both tip vertices share one point, which closes the head.
    const vector3df& shaft_end = attack_arrow[kHeadBase - 2 + edge].Pos;
    attack_arrow[kHeadBase + edge].Pos = {2 * shaft_end.X, shaft_end.Y - 0.01f, shaft_end.Z - 0.01f};
    attack_arrow[kTip + edge] = S3DVertex(0, -half_length, 0, 0, -1, -1, kTipColour, 0, 0);
  }
}

}  // namespace vantor
