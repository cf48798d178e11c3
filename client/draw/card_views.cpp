// The cards on the field, each with one step of its animation, its outlines and its marks.
#include <cstdint>
#include <limits>
#include <vector>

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
         card.Sequence() > kLastFannedMaterial;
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

// Whether the card shows nothing but one flat side, opaque: a card that moves has no outline or mark, and of one that
// lies flat only the side that faces up is seen, the other being culled.
bool ShowsOneSideOnly(const CardView& card) {
  constexpr uint32_t kMarkedStatus = CSTAT_DISABLED | CSTAT_FORBIDDEN;
  const float facing = card.world_matrix[kNormalHeightElement];
  if (card.alpha != CardView::kOpaque || (facing < kLyingFlat && facing > -kLyingFlat)) return false;
  return card.moving ||
         (!card.pickable && !card.highlighted && !card.equip_mark && !card.target_mark && !card.chain_target_mark &&
          !(card.status & kMarkedStatus) && !(card.command_flags & CMD_ATTACK));
}

// The cards that lie still in a pile are drawn together while they share a picture, in their own order, so that they
// look as if drawn one by one: a pile of thousands would otherwise ask for thousands of draws in every frame.
class SideBatch {
 public:
  void Add(irr::video::IVideoDriver& driver, irr::video::ITexture* texture, const Quad& quad,
           const irr::core::matrix4& world) {
    constexpr size_t kMostVertices = std::numeric_limits<uint16_t>::max();
    if (texture != texture_ || vertices_.size() + quad.size() > kMostVertices) Flush(driver);
    texture_ = texture;
    const auto first = static_cast<uint16_t>(vertices_.size());
    for (irr::video::S3DVertex vertex : quad) {
      world.transformVect(vertex.Pos);
      world.rotateVect(vertex.Normal);
      vertices_.push_back(vertex);
    }
    for (const uint16_t index : field_geometry.quad_indices) indices_.push_back(static_cast<uint16_t>(first + index));
  }

  void Flush(irr::video::IVideoDriver& driver) {
    if (vertices_.empty()) return;
    irr::video::SMaterial& material = field_geometry.card_material;
    material.AmbientColor = kInkWhite;
    material.DiffuseColor = WithAlpha(kInkWhite, CardView::kOpaque);
    material.setTexture(0, texture_);
    driver.setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
    driver.setMaterial(material);
    driver.drawIndexedTriangleList(vertices_.data(), static_cast<irr::u32>(vertices_.size()), indices_.data(),
                                   static_cast<irr::u32>(indices_.size() / 3));
    vertices_.clear();
    indices_.clear();
  }

 private:
  irr::video::ITexture* texture_ = nullptr;
  std::vector<irr::video::S3DVertex> vertices_;
  std::vector<uint16_t> indices_;
};

void AddSide(irr::video::IVideoDriver& driver, SideBatch& batch, const CardView& card) {
  if (card.world_matrix[kNormalHeightElement] >= kLyingFlat) {
    batch.Add(driver, picture_cache.CardPicture(card.code), field_geometry.card_front, card.world_matrix);
  } else {
    batch.Add(driver, picture_cache.scaled_card_backs[card.controller == kOpponentSide], field_geometry.card_back,
              card.world_matrix);
  }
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
  static SideBatch batch;  // its buffers serve every frame
  field_view->RelayoutIfPending();
  for (const int side : kSides) {
    for (const uint32_t location : kDrawingOrder) {
      for (CardView* card : *field_view->Container(side, location)) {
        if (!card) continue;
        card->StepAnimation();
        if (ShowsOneSideOnly(*card)) {
          AddSide(*video_driver, batch, *card);
          continue;
        }
        batch.Flush(*video_driver);
        DrawCardView(*card);
      }
    }
  }
  batch.Flush(*video_driver);
  for (CardView* material : field_view->overlay_pool) {
    if (!IsBuriedMaterial(*material)) RenderCardView(*material);
  }
}

void ClientApp::RenderCardView(CardView& card) {
  card.StepAnimation();
  DrawCardView(card);
}

void ClientApp::DrawCardView(const CardView& card) {
  DrawBody(*video_driver, card);
  if (card.moving) return;
  DrawOutlines(*this, card);
  DrawStateMark(*video_driver, card);
  if (card.command_flags & CMD_ATTACK) DrawAttackMark(*video_driver, card, pulse_sine);
}

}  // namespace vantor
