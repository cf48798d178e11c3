// Answering where and how a card is placed: the zone prompts and the position window.
#include "client/field/input/handlers.h"
#include "client/net/pending_reply.h"
#include "common/byte_writer.h"
#include "core/constants/messages.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

// Zones of one row are neighbouring bits, and the two shifts choose the row. The local monster
// zone 2 is bit 2, a mask of 4; an opponent's spell zone adds both shifts. Every location but
// ZONE_SPELL counts as the monster row, so the caller must rule out others.
uint32_t ZoneBit(int side, uint32_t location, int sequence) {
  const uint32_t row =
      (side == kLocalSide ? 0 : ZMASK_OPPONENT_SHIFT) + (location == ZONE_SPELL ? ZMASK_SPELL_SHIFT : 0);
  return 1u << row << sequence;
}

// Three bytes for each zone. The side is translated first, as the side on screen need not be the
// core's player number.
void WriteZone(ByteBuffer& reply, int side, uint32_t location, int sequence) {
  ByteWriter(reply)
      .U8(static_cast<uint32_t>(client_app->ViewSideOf(side)))
      .U8(location)
      .U8(static_cast<uint32_t>(sequence));
}

void SendZones(FieldView& field, const ByteBuffer& reply) {
  // Clearing both masks ends the pick, so a further click finds no zone to choose.
  field.selectable_zones = field.picked_zones = 0;
  SetPendingReplyBytes(reply);
  SendAnswer(field);
}

}  // namespace

void PickClickedZone(FieldView& field) {
  if (!(field.click_location & ZONE_ONFIELD)) return;
  const uint32_t bit = ZoneBit(field.click_controller, field.click_location, field.click_sequence);
  if (!(field.selectable_zones & bit)) return;
  // A second click takes the choice back, and pick_min counts what is still missing. From 2, one
  // click gives 1, the same zone again gives 2, and two different zones give 0, which sends the
  // reply.
  field.picked_zones ^= bit;
  field.pick_min += (field.picked_zones & bit) ? -1 : 1;
  if (field.pick_min > 0) return;

  ByteBuffer reply;
  // The mask does not remember the order of the clicks, so zones are written by side, row and
  // slot.
  for (const int side : kSides) {
    for (const uint32_t row : {ZONE_MONSTER, ZONE_SPELL}) {
      for (int slot = 0; slot < SPELL_SLOT_COUNT; ++slot) {
        if (field.picked_zones & ZoneBit(side, row, slot)) WriteZone(reply, side, row, slot);
      }
    }
  }
  SendZones(field, reply);
}

void CancelZonePick(FieldView& field) {
  if (!field.pick_cancelable) return;
  ByteBuffer reply;
  // Location 0 names no zone and stands for the refusal.
  WriteZone(reply, kLocalSide, 0, 0);
  SendZones(field, reply);
}

void OnPositionButton(FieldView& field, int id) {
  if (OpenPromptType() != DMSG_PROMPT_POSITION) return;
  // Each button id after the first shifts the position by one more bit, so the ids must keep the
  // order of the position flags.
  SendAnswer(field, FACE_UP_ATTACK << (id - GID_POS_UP_ATTACK), client_app->prompts.position_window);
}

}  // namespace vantor
