/*
 * Checks where a field model places, turns and animates its cards, and which zone or hand card a
 * screen point picks. The placement tests put cards down through the shared fixture and compare
 * their places at once, after a relayout or after stepping an animation. The hit tests pass a
 * pixel to PickZoneAt and read back the hover fields; for zones, that pixel comes from projecting
 * the middle of a quad.
 */
#include <numbers>

#include "client/field/field_geometry.h"
#include "core/constants/messages.h"
#include "tests/client/field/field_fixture.h"

namespace vantor {
namespace {

using irr::core::vector3df;
using Placement = FieldModelTest;

constexpr float kPi = std::numbers::pi_v<float>;

MATCHER_P3(IsNear, x, y, z, "") {
  *result_listener << arg.X << ", " << arg.Y << ", " << arg.Z;
  return arg.equals(vector3df(x, y, z), 0.002f);
}

TEST_F(Placement, CardsStandInTheirZones) {
  CardView& own = Put(0, ZONE_MONSTER, 0);
  EXPECT_THAT(own.place_xyz, IsNear(1.75, 1.4, 0.02));
  CardView& set = Put(1, ZONE_MONSTER, 0, FACE_DOWN_DEFENSE);
  EXPECT_THAT(set.place_xyz, IsNear(6.15, -1.4, 0.02));
  EXPECT_THAT(set.turn_xyz, IsNear(0, kPi, kPi / 2));
  for (int i = 0; i < 7; ++i) PutUnder(set);
  // The eighth material: shifted sideways from its monster, with a Z of 0.015 against the
  // monster's 0.02, so it lies beneath.
  EXPECT_THAT(PutUnder(set).place_xyz, IsNear(6.15 + 0.12 - 0.3, -1.45, 0.015));

  CardView& field_spell = Put(0, ZONE_SPELL, SEQ_FIELD_SPELL);
  EXPECT_THAT(field_spell.place_xyz, IsNear(0.6, 2.0, 0.01));
  screen.rule = 3;
  // A card keeps the place it was last given, so the new rule shows only after a relayout: Y goes
  // from 2.0 to 0.7.
  field.RelayoutAll();
  EXPECT_THAT(field_spell.place_xyz, IsNear(0.6, 0.7, 0.01));
}

TEST_F(Placement, AHandIsCentredUntilItMustOverlap) {
  // Both rows centre on X 3.9. Five cards stand 0.8 apart (2.3 + 4 * 0.8 = 5.5); eight would span
  // 5.6 that way, but are squeezed into 4.0. The hand only grows, so the sizes must ascend.
  for (const auto& [size, first_x, last_x] : {std::tuple(5, 2.3f, 5.5f), {8, 1.9f, 5.9f}}) {
    while (field.CardCount(0, ZONE_HAND) < size) Put(0, ZONE_HAND);
    field.RelayoutAll();
    EXPECT_NEAR(field.hand_row[0].front()->place_xyz.X, first_x, 1e-4);
    EXPECT_NEAR(field.hand_row[0].back()->place_xyz.X, last_x, 1e-4);
  }
}

TEST_F(Placement, AReversedCardLiesAgainstItsDeck) {
  field.SetupPiles(0, 2, 0);
  field.deck_top_shown = field.deck_pile[0][1]->shown_reversed = true;
  field.RelayoutAll();
  EXPECT_THAT(field.deck_pile[0][0]->turn_xyz, IsNear(0, 0, 0));
  EXPECT_THAT(field.deck_pile[0][1]->turn_xyz, IsNear(0, kPi, 0));
  EXPECT_THAT(field.LocateChainMark(0, ZONE_DECK, 0), IsNear(7.3, 3.3, 0.05));
  EXPECT_THAT(field.LocateChainMark(0, ZONE_MONSTER, 200), IsNear(0, 0, 0));
}

TEST_F(Placement, AMoveArrivesAndTurnsTheShorterWay) {
  CardView& card = Put(0, ZONE_MONSTER, 0);
  card.place_xyz = {};
  // Just short of a full turn (6.283): the shorter way to upright is 0.083 onwards, so the card
  // ends at 2 * pi, not at 0.
  card.turn_xyz.Z = 6.2f;
  field.AnimateMove(card, 10);
  // Two steps more than the move has, which must leave the arrived card where it is.
  for (int frame = 0; frame < 12; ++frame) card.StepAnimation();
  EXPECT_THAT(card.world_matrix.getTranslation(), IsNear(1.75, 1.4, 0.02));
  EXPECT_THAT(card.turn_xyz, IsNear(0, 0, 2 * kPi));
  EXPECT_FALSE(card.moving);
}

TEST_F(Placement, AFadeEndsOnItsTargetWhateverMovesMeanwhile) {
  // No move, one shorter than the fade and one that outlasts it.
  for (const int move_frames : {0, 5, 40}) {
    CardView& card = Put(0, ZONE_HAND);
    card.alpha = 5;
    FieldModel::AnimateFade(card, 255, 20);
    if (move_frames != 0) field.AnimateMove(card, move_frames);
    while (card.anim_frames_left > 0) {
      card.StepAnimation();
      // 250 over 20 frames is 12.5 a frame, so equal whole steps cannot land on 255; none may
      // overshoot it.
      ASSERT_LE(card.alpha, 255);
    }
    EXPECT_EQ(card.alpha, 255);
  }
}

TEST(Geometry, TheArrowArchesToItsHead) {
  FieldGeometry geometry;
  geometry.BuildAttackArrow(2);
  EXPECT_THAT(geometry.attack_arrow[0].Pos, IsNear(0.1, 2, 0));
  EXPECT_THAT(geometry.attack_arrow[20].Pos, IsNear(0.1, 0, 2));
  // A corner of the head, 0.2 off the axis where the shaft is 0.1.
  EXPECT_THAT(geometry.attack_arrow[37].Pos, IsNear(-0.2, -1.41, 1.01));
  EXPECT_THAT(geometry.attack_arrow[39].Pos, IsNear(0, -2, 0));
}

class HitTest : public FieldModelTest {
 protected:
  using Place = std::tuple<int, uint32_t, int>;

  int HandCardAt(int x, int y) {
    field.PickZoneAt(x, y);
    return field.hover_location == ZONE_HAND ? field.hover_sequence : -1;
  }

  // Points at where the duel screen's camera shows the middle of the quad.
  Place PointAt(const Quad& quad) {
    irr::core::matrix4 view;
    // This gives camera space only; the perspective division and the off-centre window are applied
    // by hand below.
    view.buildCameraLookAtMatrixLH({4.2f, 8, 7.8f}, {4.2f, 0, 0}, {0, 0, 1});
    vector3df seen = QuadCentre(quad);
    view.transformVect(seen);
    // Cleared so that a number left by an earlier pick cannot pass for this one's result.
    field.hover_sequence = 0;
    // X / Z from -0.9 to 0.45 spans 1024 pixels, and Y / Z from 0.42 down to -0.42 spans 640. The
    // point the camera looks at, with both 0, falls on pixel (682, 320).
    field.PickZoneAt(static_cast<int>((seen.X / seen.Z + 0.9f) / 1.35f * 1024),
                     static_cast<int>((0.42f - seen.Y / seen.Z) / 0.84f * 640));
    return {field.hover_controller, field.hover_location, field.hover_sequence};
  }
};

TEST_F(HitTest, FindsEveryZoneWhereTheCameraShowsIt) {
  for (const int rule : {3, 5}) {
    screen.rule = rule;
    for (const int side : kSides) {
      for (const auto& [location, slots] : {std::pair<uint32_t, int>{ZONE_MONSTER, 5},
                                            {ZONE_SPELL, 8},
                                            {ZONE_DECK, 1},
                                            {ZONE_GRAVE, 1},
                                            {ZONE_REMOVED, 1},
                                            {ZONE_EXTRA, 1}}) {
        for (int slot = 0; slot < slots; ++slot) {
          EXPECT_EQ(PointAt(*field_geometry.ZoneQuad(side, location, slot, field.Layout())),
                    Place(side, location, slot));
        }
      }
    }
  }
  EXPECT_EQ(PointAt(field_geometry.marker_area), Place(0, kMarkerLocation, 0));
}

TEST_F(HitTest, AnExtraMonsterZoneIsTheOpponentsWhenTakenOrOffered) {
  const Quad& left = field_geometry.monster_zones[0][5];
  const Quad& right = field_geometry.monster_zones[0][6];
  // Bit 21, the opponent's monster slot 5 (16 + 5). Without a zone prompt it has no effect, and
  // the quad stays the player's slot 6.
  field.selectable_zones = 0x200000;
  EXPECT_EQ(PointAt(right), Place(0, ZONE_MONSTER, 6));
  screen.message_type = DMSG_PROMPT_ZONE;
  EXPECT_EQ(PointAt(right), Place(1, ZONE_MONSTER, 5));
  EXPECT_EQ(PointAt(left), Place(0, ZONE_MONSTER, 5));
  // The sides number the two shared quads in opposite order, so the opponent's slot 6 is the
  // player's 5.
  Put(1, ZONE_MONSTER, 6);
  EXPECT_EQ(PointAt(left), Place(1, ZONE_MONSTER, 6));
}

TEST_F(HitTest, FindsHandCardsAndTheGapsBetweenThem) {
  struct Case {
    int side, hand_size, x, card;
  };
  // Hands are only added to, so each side's sizes must not decrease. Three cards leave gaps (610
  // hits none); ten overlap, and the later card wins from its left edge, at 810. The opponent's
  // row runs from right to left.
  for (const Case& c : {Case{0, 0, 700, -1},
                        {0, 3, 543, -1},
                        {0, 3, 544, 0},
                        {0, 3, 610, -1},
                        {0, 3, 620, 1},
                        {0, 3, 870, -1},
                        {0, 10, 430, 0},
                        {0, 10, 809, 8},
                        {0, 10, 810, 9},
                        {0, 10, 875, 9},
                        {1, 2, 623, 1},
                        {1, 2, 662, -1},
                        {1, 10, 531, 9},
                        {1, 10, 761, 0}}) {
    while (field.CardCount(c.side, ZONE_HAND) < c.hand_size) Put(c.side, ZONE_HAND);
    EXPECT_EQ(HandCardAt(c.x, c.side == 0 ? 550 : 150), c.card) << c.hand_size << " cards, x " << c.x;
  }
}

}  // namespace
}  // namespace vantor
