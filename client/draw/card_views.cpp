// The cards on the field, each with one step of its animation, its outlines and its marks.
#include "client/draw/painting.h"
#include "client/field/field_view.h"
#include "shell/client_app.h"
#include "shell/picture_cache.h"

namespace vantor {
namespace {

constexpr uint32_t kDrawingOrder[] = {ZONE_MONSTER, ZONE_SPELL,   ZONE_DECK, ZONE_HAND,
                                      ZONE_GRAVE,   ZONE_REMOVED, ZONE_EXTRA};
// A card whose normal is this close to the vertical lies flat and shows one side only.
constexpr float kLyingFlat = 0.99f;
constexpr int kNormalHeightElement = 10;

constexpr int kCardOutlineWidth = 2;
const irr::video::SColorf kPickableColour(1, 1, 0, 1);
const irr::video::SColorf kHighlightColour(0, 1, 1, 1);

constexpr float kAttackMarkDistance = 0.35f;
constexpr float kAttackMarkSwing = 0.25f;
constexpr float kAttackMarkHeight = 0.05f;

bool IsBuriedMaterial(const CardView& card) {
  return card.anim_frames_left == 0 && card.overlay_host && card.overlay_host->location == ZONE_MONSTER &&
         card.sequence > kLastFannedMaterial;
}

bool IsFaceUpOnField(const CardView& card) { return (card.location & ZONE_ONFIELD) && card.IsFaceUp(); }

void DrawBody(irr::video::IVideoDriver& driver, const CardView& card) {
  irr::video::SMaterial& material = field_geometry.card_material;
  material.AmbientColor = kInkWhite;
  material.DiffuseColor = WithAlpha(kInkWhite, card.alpha);
  driver.setTransform(irr::video::ETS_WORLD, card.world_matrix);
  const float facing = card.world_matrix[kNormalHeightElement];
  if (facing > -kLyingFlat || card.moving) {
    DrawTexturedQuad(driver, material, picture_cache.CardPicture(card.code), field_geometry.card_front);
  }
  if (facing < kLyingFlat || card.moving) {
    DrawTexturedQuad(driver, material, picture_cache.scaled_card_backs[card.controller == kOpponentSide],
                     field_geometry.card_back);
  }
}

void DrawOutlines(ClientApp& app, const CardView& card) {
  const bool shows_face = card.location == ZONE_HAND ? card.code != 0 : IsFaceUpOnField(card);
  const Quad& frame = shows_face ? field_geometry.card_frame : field_geometry.card_frame_mirrored;
  if (card.pickable && (card.location & (ZONE_HAND | ZONE_ONFIELD))) {
    app.DrawQuadOutline(frame, !card.picked, kCardOutlineWidth, kPickableColour);
  }
  if (card.highlighted) app.DrawQuadOutline(frame, true, kCardOutlineWidth, kHighlightColour);
}

// A card shows one mark at most, upright however the card is turned.
void DrawStateMark(irr::video::IVideoDriver& driver, const CardView& card) {
  const auto draw = [&](irr::video::ITexture* mark, const Quad& quad) {
    SetWorldPlace(driver, card.place_xyz);
    DrawTexturedQuad(driver, field_geometry.texture_material, mark, quad);
  };
  if (card.equip_mark) return draw(picture_cache.equip_texture, field_geometry.square_mark);
  if (card.target_mark) return draw(picture_cache.target_texture, field_geometry.square_mark);
  if (card.chain_target_mark) return draw(picture_cache.chaintarget_texture, field_geometry.square_mark);
  if ((card.status & (CSTAT_DISABLED | CSTAT_FORBIDDEN)) && IsFaceUpOnField(card)) {
    draw(picture_cache.negated_texture, field_geometry.small_mark);
  }
}

// The sword bobs in front of the card, towards the other side.
void DrawAttackMark(irr::video::IVideoDriver& driver, const CardView& card, float pulse) {
  const bool local = card.controller == kLocalSide;
  const float distance = kAttackMarkDistance + kAttackMarkSwing * pulse;
  const irr::core::vector3df offset(0, local ? -distance : distance, kAttackMarkHeight);
  SetWorldPlace(driver, card.place_xyz + offset, local ? 0 : irr::core::PI);
  DrawTexturedQuad(driver, field_geometry.texture_material, picture_cache.attack_texture, field_geometry.square_mark);
}

}  // namespace

void ClientApp::DrawCardViews() {
  for (const int side : kSides) {
    for (const uint32_t location : kDrawingOrder) {
      for (CardView* card : *field_view->Container(side, location)) {
        if (card) RenderCardView(*card);
      }
    }
  }
  for (CardView* material : field_view->overlay_pool) {
    if (!IsBuriedMaterial(*material)) RenderCardView(*material);
  }
}

void ClientApp::RenderCardView(CardView& card) {
  card.StepAnimation();
  DrawBody(*video_driver, card);
  if (card.moving) return;
  DrawOutlines(*this, card);
  DrawStateMark(*video_driver, card);
  if (card.command_flags & CMD_ATTACK) DrawAttackMark(*video_driver, card, pulse_sine);
}

}  // namespace vantor
