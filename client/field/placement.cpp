// Where each card stands on the 3D field, and the moves and fades that bring it there.
#include <algorithm>
#include <cmath>
#include <optional>

#include "client/field/field_geometry.h"
#include "client/field/field_model.h"
#include "core/constants/cards.h"
#include "shell/duel_screen_info.h"

namespace vantor {
namespace {

using irr::core::vector3df;

// Angles are in radians. Two of these half turns give exactly kFullTurn, which ShorterTurn relies
// on.
constexpr float kHalfTurn = 3.1415925f;
constexpr float kQuarterTurn = 1.5707963f;
constexpr float kFullTurn = 6.283185f;
// A little more than half a turn, which decides the way round that a set monster is turned over.
constexpr float kFaceDownDefenseTurn = 3.1425924f;

// Where a card is and how it is turned about the X, Y and Z axes.
struct Pose {
  vector3df place;
  vector3df turn;
};

// The opponent's cards face the opponent.
vector3df FlatTurn(int side, bool face_down) {
  // A half turn about Y puts the back on top; one about Z points the card at the other player.
  return {0, face_down ? kHalfTurn : 0, side == kLocalSide ? 0 : kHalfTurn};
}

// Both hands are centred on X = 3.9. An unpacked hand of five has offsets from 0.75 to 3.95, so
// the player's cards run from 2.3 to 5.5 and the opponent's from 5.5 to 2.3. A packed hand of any
// size is squeezed into 1.9 to 5.9.
Pose HandPose(const CardView& card, int hand_size) {
  const auto k = static_cast<float>(card.Sequence());
  const auto n = static_cast<float>(hand_size);
  const bool packed = hand_size > kWidestUnpackedHand;
  const float offset = packed ? 4 * k / (n - 1) : 0.5f * (5.5f - 0.8f * n) + 0.8f * k;
  const float height = card.hovered ? 0.656f : 0.5f;

  Pose pose;
  if (card.controller == kLocalSide) {
    // The small step in height keeps overlapping cards from lying in one plane. The opponent's
    // hand runs the other way and its step is negative, so in both hands the height grows with X.
    pose.place = {(packed ? 1.9f : 1.55f) + offset, card.hovered ? 3.84f : 4.0f, height + 0.001f * k};
  } else {
    pose.place = {(packed ? 5.9f : 6.25f) - offset, card.hovered ? -3.56f : -3.4f, height - 0.001f * k};
  }
  // An unknown card shows its back. As that turns it over, the tilt changes its sign to keep the
  // visible side towards the camera.
  pose.turn = card.code != 0 ? vector3df(-kCameraTilt, 0, 0) : vector3df(kCameraTilt, kHalfTurn, 0);
  return pose;
}

// Materials fan out under their host.
std::optional<Pose> MaterialPose(const CardView& card, int layout) {
  const CardView* host = card.overlay_host;
  if (!host || host->location != ZONE_MONSTER) return std::nullopt;
  const Quad* zone = field_geometry.ZoneQuad(host->controller, ZONE_MONSTER, host->Sequence(), layout);
  if (!zone) return std::nullopt;
  // Materials beyond the last fanned one share its place. The first lies 0.12 to one side and the
  // third, with m = 2, is level with the centre. Place and facing follow the host's controller,
  // not the material's.
  const auto m = static_cast<float>(std::min(card.Sequence(), kLastFannedMaterial));
  const float direction = host->controller == kLocalSide ? 1 : -1;
  const vector3df offset(direction * (0.06f * m - 0.12f), direction * 0.05f, 0.003f * m);
  return Pose{QuadCentre(*zone) + offset, FlatTurn(host->controller, false)};
}

// A monster in defense lies sideways, by a quarter turn that is mirrored for the opponent. In
// attack it lies like any other card.
vector3df MonsterTurn(const CardView& card) {
  if (!(card.position & FACE_DEFENSE)) return FlatTurn(card.controller, card.IsFaceDown());
  return {0, card.IsFaceDown() ? kFaceDownDefenseTurn : 0,
          card.controller == kLocalSide ? -kQuarterTurn : kQuarterTurn};
}

// None for a card that has no place of its own, which then stays where it is.
std::optional<Pose> PoseOf(const CardView& card, const FieldModel& field) {
  const int side = card.controller;
  // A card with location 0, in no zone yet, is posed as if it were in the hand.
  if (card.location == ZONE_HAND || card.location == 0) return HandPose(card, field.CardCount(side, ZONE_HAND));
  if (card.location == ZONE_OVERLAY) return MaterialPose(card, field.Layout());
  const Quad* zone = field_geometry.ZoneQuad(side, card.location, card.Sequence(), field.Layout());
  if (!zone) return std::nullopt;

  // The sequence is the height in a pile: the bottom card, 0, lies one thickness up and the tenth
  // lies ten up. For monsters and spells it is the number of the zone, so their height is fixed.
  const vector3df in_pile = QuadCentre(*zone, kCardThickness * static_cast<float>(card.Sequence() + 1));
  switch (card.location) {
    case ZONE_MONSTER: return Pose{QuadCentre(*zone, 2 * kCardThickness), MonsterTurn(card)};
    case ZONE_SPELL: return Pose{QuadCentre(*zone, kCardThickness), FlatTurn(side, card.IsFaceDown())};
    // The card is face down when both flags agree. With the top of the deck shown, the normal
    // cards turn face up and the reversed ones face down.
    case ZONE_DECK: return Pose{in_pile, FlatTurn(side, field.deck_top_shown == card.shown_reversed)};
    case ZONE_GRAVE: return Pose{in_pile, FlatTurn(side, false)};
    default: return Pose{in_pile, FlatTurn(side, !card.IsFaceUp())};
  }
}

// The angle from one turn to another, the shorter way round.
float ShorterTurn(float from, float to) {
  float angle = std::fmod(to - from, kFullTurn);
  if (angle < 0) angle += kFullTurn;
  // An exact half turn is not below the limit and comes out negative. From 0 to
  // kFaceDownDefenseTurn gives about -3.1406 and the way back about +3.1406, so a set monster is
  // turned up the way it was turned down.
  return angle < kHalfTurn ? angle : angle - kFullTurn;
}

}  // namespace

// Rule 3 gives layout 0 and rule 4 gives layout 1, the index under which the zone quads are looked
// up.
int FieldModel::Layout() const {
  constexpr int kFirstRuleOfNewerLayout = 4;
  return screen_.rule < kFirstRuleOfNewerLayout ? 0 : 1;
}

// Puts the card in place at once, without an animation. A card with no pose is left untouched.
void FieldModel::PlaceCard(CardView& card) const {
  const std::optional<Pose> pose = PoseOf(card, *this);
  if (!pose) return;
  card.place_xyz = pose->place;
  // A pile laid out again at each frame of a hurry mostly only rises or sinks: its turns are worked out once.
  const irr::core::vector3df& turn = pose->turn;
  if (turn.X == card.turn_xyz.X && turn.Y == card.turn_xyz.Y && turn.Z == card.turn_xyz.Z) {
    // Enough only because the rotation in world_matrix was built from turn_xyz. Code that changes
    // turn_xyz must also rebuild the matrix, or this shortcut would keep the old rotation.
    card.world_matrix.setTranslation(card.place_xyz);
    return;
  }
  card.turn_xyz = turn;
  card.RebuildMatrix();
}

void FieldModel::RelayoutAll() {
  relayout_pending_ = false;
  for (const auto& [key, card] : cards_) {
    PlaceCard(*card);
    // Ends a move in progress, whose remaining steps would carry the card away from the place it
    // was just given. Fades go on.
    card->moving = false;
  }
}

// Costs nothing when no layout is due, so it can be called for each mouse event.
void FieldModel::RelayoutIfPending() {
  if (relayout_pending_) RelayoutAll();
}

// Splits the way into equal steps: 0.5 over 10 frames is 0.05 a frame. `frames` must not be 0. A
// card with no pose gets its own place and turn as the goal, and so stays still for that time.
void FieldModel::AnimateMove(CardView& card, int frames) const {
  const auto [place, turn] = PoseOf(card, *this).value_or(Pose{card.place_xyz, card.turn_xyz});
  const vector3df turning(ShorterTurn(card.turn_xyz.X, turn.X), ShorterTurn(card.turn_xyz.Y, turn.Y),
                          ShorterTurn(card.turn_xyz.Z, turn.Z));
  const auto steps = static_cast<float>(frames);
  card.StartMove((place - card.place_xyz) / steps, turning / steps, frames);
}

void FieldModel::AnimateFade(CardView& card, int alpha, int frames) {
  card.alpha_target = alpha;
  // The step has a sign: from 255 to 5 in 10 frames it is -25. `frames` must not be 0 here either.
  card.alpha_step = (alpha - card.alpha) / frames;
  card.fading = true;
  card.anim_frames_left = frames;
}

vector3df FieldModel::LocateChainMark(int side, uint32_t location, int sequence) const {
  constexpr float kMarkHeight = 0.03f;
  // A mark for a material belongs to the zone of its host, so the overlay flag is dropped before
  // the lookup.
  location &= ~uint32_t{ZONE_OVERLAY};
  if (location == ZONE_HAND) return {2.95f, side == kLocalSide ? 3.15f : -3.15f, kMarkHeight};
  const Quad* zone = field_geometry.ZoneQuad(side, location, sequence, Layout());
  if (!zone) return {};
  // In a pile the mark has to clear all the cards: with ten of them it floats ten thicknesses
  // higher than over an empty zone.
  const int cards_below = (location & kPileLocations) ? CardCount(side, location) : 0;
  return QuadCentre(*zone, kMarkHeight + kCardThickness * static_cast<float>(cards_below));
}

}  // namespace vantor
