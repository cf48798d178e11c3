// The marks that float over the field: piles that offer an activation, the links of the chain, closed graveyards.
#include "client/draw/painting.h"
#include "client/field/field_view.h"
#include "shell/client_app.h"
#include "shell/picture_cache.h"

namespace vantor {
namespace {

// In radians: a full turn takes about 314 frames.
constexpr float kSpinPerFrame = 0.02f;
constexpr float kHeightOverPile = 0.02f;
constexpr float kHeightOverCard = 0.03f;
constexpr float kChainNumberScale = 0.6f;

// Only piles that are marked for the local side alone. The pendulum marks exist for each side and
// are handled apart.
constexpr std::pair<PileMark, uint32_t> kMarkedPiles[] = {
    {kMarkDeck, ZONE_DECK}, {kMarkGrave, ZONE_GRAVE}, {kMarkBanished, ZONE_REMOVED}, {kMarkExtra, ZONE_EXTRA}};

irr::core::vector3df OverPile(const FieldModel& field, int side, uint32_t location) {
  // The height grows with the pile so that the mark clears its top card; over an empty pile it is
  // 0.02. The location must have a quad in the current layout, as the result is dereferenced.
  return QuadCentre(*field_geometry.ZoneQuad(side, location, 0, field.Layout()),
                    kHeightOverPile + kCardThickness * field.CardCount(side, location));
}

void DrawActivationMark(ClientApp& app, const irr::core::vector3df& place) {
  // The square is modelled once and the world transform puts it in place, so each mark must set
  // its own before drawing.
  SetWorldPlace(*app.video_driver, place, app.mark_spin_angle);
  DrawTexturedQuad(*app.video_driver, field_geometry.texture_material, picture_cache.act_texture,
                   field_geometry.unit_square);
}

void DrawPileMarks(ClientApp& app, const FieldModel& field) {
  for (const auto& [mark, location] : kMarkedPiles) {
    if (field.pile_marks[mark]) DrawActivationMark(app, OverPile(field, kLocalSide, location));
  }
  const int layout = field.Layout();
  // Layout 0 has a slot of its own for the left scale; otherwise it is the first spell zone.
  const int left_scale = layout == 0 ? SEQ_OLD_PENDULUM_LEFT : 0;
  for (const int side : kSides) {
    // The marks of the two sides follow each other, which lets the side serve as an offset.
    if (!field.pile_marks[kMarkPendulum + side]) continue;
    DrawActivationMark(app, QuadCentre(field_geometry.spell_zones[side][left_scale][layout], kHeightOverCard));
  }
}

// Effects that are offered apart from their cards show those cards stacked in the middle of the field.
void DrawMarkerStack(ClientApp& app, const FieldModel& field) {
  irr::core::vector3df place = QuadCentre(field_geometry.marker_area);
  field_geometry.card_material.DiffuseColor = kInkWhite;  // The card drawn last may have been fading.
  for (const CardView* card : field.marker_activations) {
    SetWorldPlace(*app.video_driver, place);
    DrawTexturedQuad(*app.video_driver, field_geometry.card_material, picture_cache.CardPicture(card->code),
                     field_geometry.card_front);
    // Each card lies 0.03 above the one before: with three cards the activation mark ends up 0.09
    // above the first.
    place.Z += kHeightOverCard;
  }
  DrawActivationMark(app, place);
}

Quad NumberQuad(int index) {
  // The remainder picks the column and the whole quotient the row. With 5 columns, index 7 would
  // be column 2 of row 1.
  const irr::core::vector2df cell(index % kNumberAtlasColumns * FieldGeometry::kAtlasCellWidth,
                                  index / kNumberAtlasColumns * FieldGeometry::kAtlasCellHeight);
  // A copy, so that scaling and shifting leave the shared square as it was.
  Quad quad = field_geometry.atlas_square;
  for (irr::video::S3DVertex& vertex : quad) {
    vertex.Pos *= kChainNumberScale;
    vertex.TCoords += cell;
  }
  return quad;
}

void DrawChainMarkers(ClientApp& app, const std::vector<ClientChainEntry>& chain) {
  // A lone link is numbered only if the settings ask for it.
  if (chain.size() < 2 && !app.config.draw_single_chain) return;
  irr::video::IVideoDriver& driver = *app.video_driver;
  // Stops at the first solved link, so nothing after that one is marked either.
  for (size_t i = 0; i < chain.size() && !chain[i].solved; ++i) {
    SetWorldPlace(driver, chain[i].mark_pos, app.mark_spin_angle);
    DrawTexturedQuad(driver, field_geometry.marker_material, picture_cache.chain_texture, field_geometry.square_mark);
    // The number lies just over the ring, where it does not fight with it for depth.
    SetWorldPlace(driver, chain[i].mark_pos + irr::core::vector3df(0, 0, kHeightOverPile));
    DrawTexturedQuad(driver, field_geometry.marker_material, picture_cache.number_texture, NumberQuad(i));
  }
}

void DrawClosedGraveyards(irr::video::IVideoDriver& driver, const FieldModel& field) {
  for (const int side : kSides) {
    SetWorldPlace(driver, OverPile(field, side, ZONE_GRAVE));
    DrawTexturedQuad(driver, field_geometry.texture_material, picture_cache.negated_texture, field_geometry.small_mark);
  }
}

}  // namespace

void DrawFieldMarks(ClientApp& app) {
  const FieldModel& field = *app.field_view;
  // Advanced once for the whole field, before anything is drawn, so that activation marks and
  // chain rings turn in step.
  app.mark_spin_angle += kSpinPerFrame;
  DrawPileMarks(app, field);
  if (field.pile_marks[kMarkActivationMarker]) DrawMarkerStack(app, field);
  DrawChainMarkers(app, field.chain_entries);
  if (field.grave_hidden) DrawClosedGraveyards(*app.video_driver, field);
}

}  // namespace vantor
