/*
 * Maintains a card's links to other cards and advances its animation. Equip, target and overlay
 * links are stored as plain pointers on both cards, so each change here updates both ends. The
 * destructor runs ReleaseLinks, which keeps other cards from holding a pointer to a destroyed one.
 * Moves and fades share one frame counter, and StepAnimation ends both when it reaches zero.
 */
#include "client/field/card_view.h"

#include "client/field/field_model.h"
#include "core/constants/cards.h"

namespace vantor {

bool CardView::IsFaceUp() const { return (position & FACE_UP) != 0; }

bool CardView::IsFaceDown() const { return (position & FACE_DOWN) != 0; }

void CardView::AssignCode(uint32_t new_code) {
  constexpr int kTurnFrames = 5;
  // Must be decided before the code is overwritten.
  const bool turns = location == ZONE_HAND && new_code != code;
  code = new_code;
  if (turns) field_.AnimateMove(*this, kTurnFrames);
}

void CardView::EquipTo(CardView& host) {
  // Equipping to the same host again skips this and so keeps the equip mark.
  if (equip_host != &host) Unequip();
  equip_host = &host;
  host.equipped_cards.insert(this);
}

void CardView::Unequip() {
  if (!equip_host) return;
  equip_host->equip_mark = false;
  equip_host->equipped_cards.erase(this);
  equip_host = nullptr;
}

void CardView::LinkTarget(CardView& target) {
  targets.insert(&target);
  target.targeted_by.insert(this);
}

void CardView::UnlinkTarget(CardView& target) {
  targets.erase(&target);
  target.targeted_by.erase(this);
}

void CardView::DropTargetLinks() {
  // The loops erase only from the other cards' sets; the card's own sets are cleared afterwards,
  // so the iteration stays valid.
  for (CardView* target : targets) {
    target->target_mark = false;
    target->targeted_by.erase(this);
  }
  targets.clear();
  for (CardView* source : targeted_by) {
    source->target_mark = false;
    source->targets.erase(this);
  }
  targeted_by.clear();
}

void CardView::ReleaseLinks() {
  DropTargetLinks();
  Unequip();
  for (CardView* equipment : equipped_cards) {
    equipment->equip_mark = false;
    equipment->equip_host = nullptr;
  }
  equipped_cards.clear();
  LeaveHost();
  // Materials are not destroyed with their host; they remain without one.
  for (CardView* material : attached_cards) material->overlay_host = nullptr;
  attached_cards.clear();
}

void CardView::LeaveHost() {
  if (!overlay_host) return;
  std::erase(overlay_host->attached_cards, this);
  // Closes the gap: when the middle one of three materials leaves, indices 0 and 2 become 0 and 1.
  int index = 0;
  for (CardView* material : overlay_host->attached_cards) material->sequence_key_ = index++;
  overlay_host = nullptr;
}

// With a base of 10, a key of 12 is sequence 2. Set controller and location before SetSequence, as
// they select the base.
int CardView::Sequence() const { return sequence_key_ - field_.SequenceBase(controller, location); }

void CardView::SetSequence(int sequence) { sequence_key_ = sequence + field_.SequenceBase(controller, location); }

void CardView::StartMove(const irr::core::vector3df& place_per_frame, const irr::core::vector3df& turn_per_frame,
                         int frames) {
  place_step = place_per_frame;
  turn_step = turn_per_frame;
  moving = true;
  anim_frames_left = frames;
}

void CardView::StepAnimation() {
  if (anim_frames_left <= 0) return;
  if (moving) {
    place_xyz += place_step;
    turn_xyz += turn_step;
    RebuildMatrix();
  }
  --anim_frames_left;
  if (fading) {
    // The step is truncated, and a move started meanwhile changes the number of frames: neither may miss the target.
    alpha += alpha_step;
    // Fading from 0 to 255 in 10 frames with a step of 25 reaches only 250; the last frame sets
    // 255.
    const bool passed = alpha_step > 0 ? alpha > alpha_target : alpha < alpha_target;
    if (passed || anim_frames_left == 0) alpha = alpha_target;
  }
  if (anim_frames_left == 0) moving = fading = false;
}

void CardView::RebuildMatrix() {
  world_matrix.setTranslation(place_xyz);
  world_matrix.setRotationRadians(turn_xyz);
}

}  // namespace vantor
