// What lies under the cards: the board, the field spells' pictures, and the outlines and highlights of zones.
#include <algorithm>
#include <bit>

#include "client/draw/link_targets.h"
#include "client/draw/painting.h"
#include "client/field/field_view.h"
#include "core/constants/messages.h"
#include "shell/client_app.h"
#include "shell/picture_cache.h"

namespace vantor {
namespace {

constexpr int kZoneOutlineWidth = 2;
const irr::video::SColorf kZoneOutlineColour(0.3f, 0.6f, 1, 1);  // pure blue would vanish on the dark field
constexpr uint32_t kLinkedZoneColour = 0xff0261a2;
constexpr uint32_t kMutuallyLinkedZoneColour = 0xff009900;
// From 5 to 205 takes 20 steps, so a whole pulse takes 40 frames with a zone under the pointer.
constexpr int kPulseStep = 10;
constexpr int kPulseFaintest = 5;
constexpr int kPulseStrongest = 205;

// Zero means that there is no picture to show, whether the slot is empty or its card is face down.
uint32_t FaceUpFieldSpell(const FieldModel& field, int side) {
  const CardView* card = field.FindCard(side, ZONE_SPELL, SEQ_FIELD_SPELL);
  return card && card->IsFaceUp() ? card->code : 0;
}

bool DrawFieldPicture(irr::video::IVideoDriver& driver, uint32_t code, const Quad& area) {
  irr::video::ITexture* picture = code != 0 ? picture_cache.FieldPicture(code) : nullptr;
  if (picture) DrawTexturedQuad(driver, field_geometry.texture_material, picture, area);
  return picture != nullptr;
}

// Two different field spells share the board; one alone has all of it. Answers whether any picture was drawn.
bool DrawFieldPictures(irr::video::IVideoDriver& driver, const FieldModel& field) {
  const uint32_t near = FaceUpFieldSpell(field, kLocalSide);
  const uint32_t far = FaceUpFieldSpell(field, kOpponentSide);
  // With no field spell at all, far is 0 too and DrawFieldPicture answers false. The same spell on
  // both sides is drawn once, over the whole area.
  if (near == 0 || far == 0 || near == far) {
    return DrawFieldPicture(driver, near != 0 ? near : far, field_geometry.zone_area);
  }
  const bool near_drawn = DrawFieldPicture(driver, near, field_geometry.half_fields[kLocalSide]);
  // The call has to stand left of the ||. On the right it would be skipped whenever the near
  // picture was drawn.
  return DrawFieldPicture(driver, far, field_geometry.half_fields[kOpponentSide]) || near_drawn;
}

// Calls visit(quad, bit) for each zone of a zone mask.
template <typename Visit>
void ForEachZone(uint32_t mask, int layout, Visit visit) {
  // Clearing the lowest set bit each round visits only the bits that are set: 0b1010 gives index
  // 1, then 3.
  for (; mask != 0; mask &= mask - 1) {
    const uint32_t index = std::countr_zero(mask);
    const int side = index / ZMASK_OPPONENT_SHIFT;
    // Testing the row with & relies on ZMASK_SPELL_SHIFT being a power of two.
    const uint32_t location = index & ZMASK_SPELL_SHIFT ? ZONE_SPELL : ZONE_MONSTER;
    // Zones without a quad in this layout are passed over.
    if (const Quad* quad = field_geometry.ZoneQuad(side, location, index % ZMASK_SPELL_SHIFT, layout)) {
      visit(*quad, 1u << index);
    }
  }
}

void DrawZoneMarks(ClientApp& app) {
  const FieldModel& field = *app.field_view;
  app.video_driver->setMaterial(field_geometry.outline_material);
  const uint16_t message = app.screen_info.message_type;
  // The selectable zones are outlined only while one of these messages is current; disabled zones
  // are crossed out regardless.
  if (message == DMSG_HINT || message == DMSG_PROMPT_ZONE || message == DMSG_PROMPT_ZONE_DISABLE) {
    ForEachZone(field.selectable_zones, field.Layout(), [&](const Quad& zone, uint32_t bit) {
      // A zone already picked has a still outline, the others a running one.
      app.DrawQuadOutline(zone, !(field.picked_zones & bit), kZoneOutlineWidth, kZoneOutlineColour);
    });
  }
  ForEachZone(field.disabled_zones, field.Layout(), [&](const Quad& zone, uint32_t) {
    // Vertices 0 and 3 are opposite corners, as are 1 and 2, so the two lines make a cross.
    app.video_driver->draw3DLine(zone[0].Pos, zone[3].Pos, kInkWhite);
    app.video_driver->draw3DLine(zone[1].Pos, zone[2].Pos, kInkWhite);
  });
}

// Null over the hand and the activation marker, and for a slot that the layout does not show.
const Quad* HoveredZone(const FieldModel& field) {
  // Layout 0 is the one without extra monster zones.
  const bool has_extra_zones = field.Layout() != 0;
  const int sequence = field.hover_sequence;
  if (field.hover_location == ZONE_MONSTER && !has_extra_zones && sequence >= MAIN_SLOT_COUNT) return nullptr;
  if (field.hover_location == ZONE_SPELL && has_extra_zones && sequence > SEQ_FIELD_SPELL) return nullptr;
  return field_geometry.ZoneQuad(field.hover_controller, field.hover_location, sequence, field.Layout());
}

void FillZone(irr::video::IVideoDriver& driver, const Quad& zone, uint32_t colour) {
  // This changes the shared material and leaves its diffuse colour alone, so the alpha of the fill
  // is whatever was set there last.
  field_geometry.highlight_material.AmbientColor = colour;
  driver.setMaterial(field_geometry.highlight_material);
  DrawQuad(driver, zone);
}

void StepPulse(int& alpha, bool& rising) {
  // Clamping makes the alpha land exactly on an end, which the next line needs to turn round.
  // Rising from 195 gives 205 and sets rising to false, so the next step gives 195 again.
  alpha = std::clamp(alpha + (rising ? kPulseStep : -kPulseStep), kPulseFaintest, kPulseStrongest);
  if (alpha == kPulseFaintest || alpha == kPulseStrongest) rising = alpha == kPulseFaintest;
}

void DrawHoveredZone(ClientApp& app) {
  const FieldModel& field = *app.field_view;
  const Quad* zone = HoveredZone(field);
  // The pulse rests while no zone is hovered and later goes on from the same alpha.
  if (!zone) return;
  if (field.hover_location == ZONE_MONSTER) {
    const CardView* monster = field.FindCard(field.hover_controller, ZONE_MONSTER, field.hover_sequence);
    // The linked zones are filled before the hovered one, and before this frame's alpha is set.
    if (monster && (monster->type & CTYPE_LINK)) app.DrawZoneHighlight(*monster);
  }
  StepPulse(app.hover_pulse_alpha, app.hover_pulse_rising);
  field_geometry.highlight_material.DiffuseColor = WithAlpha(kInkBlack, app.hover_pulse_alpha);
  FillZone(*app.video_driver, *zone, kInkWhite);
}

}  // namespace

void ClientApp::DrawFieldBackdrop() {
  // The board's quads already hold their places on the field, so a transform left from a card or
  // mark must not move them.
  video_driver->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
  const bool over_picture = config.draw_field_spell && DrawFieldPictures(*video_driver, *field_view);
  // Over a picture the board has to be the transparent one, since it is drawn on top and would
  // hide the picture.
  const auto& boards = over_picture ? picture_cache.transparent_field_textures : picture_cache.field_textures;
  DrawTexturedQuad(*video_driver, field_geometry.texture_material, boards[field_view->Layout()],
                   field_geometry.field_backdrop);
  DrawZoneMarks(*this);
  DrawHoveredZone(*this);
}

void ClientApp::DrawZoneHighlight(const CardView& card) {
  for (const LinkTarget& target : LinkTargetsOf(*field_view, card)) {
    FillZone(*video_driver, field_geometry.monster_zones[target.side][target.sequence],
             target.points_back ? kMutuallyLinkedZoneColour : kLinkedZoneColour);
  }
}

}  // namespace vantor
