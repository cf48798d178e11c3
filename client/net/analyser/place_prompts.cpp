// The prompts for zones and for a battle position, which the client may answer by itself.
#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "client/net/analyser/duel_message.h"
#include "client/net/client_random.h"
#include "engine_ext/gui/picture_button.h"

namespace vantor {
namespace {

// The zones of one side, in the order in which automatic placement tries them.
constexpr uint32_t kZoneGroups[] = {ZMASK_MONSTER, ZMASK_MAIN_SPELL | ZMASK_FIELD_SPELL, ZMASK_OLD_PENDULUM};

// `free` has a bit for each slot of the group's row, and is not empty.
uint8_t ChooseSlot(uint32_t free, bool at_random) {
  constexpr std::array<uint8_t, SPELL_SLOT_COUNT> kPreferred = {6, 5, 2, 1, 3, 0, 4, 7};
  const auto is_free = [free](uint32_t slot) { return (free >> slot & 1) != 0; };
  if (!at_random) return *std::ranges::find_if(kPreferred, is_free);
  while (true) {
    const uint32_t slot = ClientRandomInRange(client_rng, 0, MONSTER_SLOT_COUNT - 1);
    if (is_free(slot)) return static_cast<uint8_t>(slot);
  }
}

// False when the settings leave the choice to the player, or no zone is offered.
bool PlaceAutomatically(DuelMessage& m) {
  const OptionPanels& options = m.app.options;
  const uint32_t offered = m.field.selectable_zones;
  const bool for_monster = (offered | ExchangeSides(offered)) & ZMASK_MONSTER;
  if (!(for_monster ? options.opt_auto_monster_pos_check : options.opt_auto_spell_pos_check)->isChecked()) return false;

  for (const int side : kSides) {
    for (const uint32_t group : kZoneGroups) {
      const uint32_t zones = (side == kLocalSide ? offered : ExchangeSides(offered)) & group;
      if (zones == 0) continue;
      const bool monster_row = group == ZMASK_MONSTER;
      const bool at_random = group != ZMASK_OLD_PENDULUM && options.opt_random_pos_check->isChecked();
      m.field.selectable_zones = 0;
      m.Answer(std::array{static_cast<uint8_t>(m.app.ViewSideOf(side)), monster_row ? ZONE_MONSTER : ZONE_SPELL,
                          ChooseSlot(monster_row ? zones : zones >> ZMASK_SPELL_SHIFT, at_random)});
      return true;
    }
  }
  return false;
}

// Reads the prompt and marks its zones. A count of 0 asks for one zone and allows none.
bool OfferZones(DuelMessage& m) {
  const int side = m.ReadSide();
  const int count = m.ReadU8();
  const uint32_t offered = ~m.ReadU32();
  if (!m.ok()) return false;
  m.field.pick_min = std::max(count, 1);
  m.field.pick_cancelable = count == 0;
  m.field.ready_to_confirm = false;
  m.field.selectable_zones = side == kLocalSide ? offered : ExchangeSides(offered);
  m.field.picked_zones = 0;
  return true;
}

void AwaitZones(DuelMessage& m) {
  if (m.field.pick_cancelable) m.field.SetCancelFinishButton(CancelFinish::kCancel);
  m.AwaitReply();
}

void OnZonePrompt(DuelMessage& m) {
  if (!OfferZones(m)) return;
  // For this prompt the caption is the code of the card to be placed.
  const uint32_t code = std::exchange(m.memory.choice_caption, 0);
  m.ShowFieldHint(code != 0 ? SystemText(kTextChooseZoneFor, card_database.CardName(code)) : SystemText(kTextChoose));
  if (m.field.pick_min > 1 || !PlaceAutomatically(m)) AwaitZones(m);
}

void OnZoneDisablePrompt(DuelMessage& m) {
  if (!OfferZones(m)) return;
  m.ShowFieldHint(m.TakeCaption(kTextChooseZonesToDisable));
  AwaitZones(m);
}

void OnPositionPrompt(DuelMessage& m) {
  constexpr int kTop = 45, kSize = 140, kPitch = 145;
  m.SkipPlayer();
  const uint32_t code = m.ReadU32();
  const uint32_t allowed = m.ReadU8() & FACE_ANY;
  if (!m.ok() || allowed == 0) return;
  const int count = std::popcount(allowed);
  if (count == 1) return m.Answer(static_cast<int32_t>(allowed));

  int x = count == 4 ? 10 : count == 3 ? 82 : 155;
  uint32_t position = FACE_UP_ATTACK;
  for (CGUIPictureButton* button : m.app.prompts.position_buttons) {
    button->setVisible((allowed & position) != 0);
    if (allowed & position) {
      if (position & FACE_UP) m.app.queued_button_pictures[button] = code;
      button->setRelativePosition(Rect(x, kTop, x + kSize, kTop + kSize));
      x += kPitch;
    }
    position <<= 1;
  }
  m.app.PopupWithFade(m.app.prompts.position_window);
  m.AwaitReply();
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_PROMPT_ZONE, OnZonePrompt},
    {DMSG_PROMPT_ZONE_DISABLE, OnZoneDisablePrompt},
    {DMSG_PROMPT_POSITION, OnPositionPrompt},
};

}  // namespace

MessageHandlers PlacePromptHandlers() { return kHandlers; }

}  // namespace vantor
