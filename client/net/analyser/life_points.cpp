// Life points that are lost, gained, paid or set.
#include <algorithm>

#include "client/net/analyser/duel_message.h"

namespace vantor {
namespace {

// How a change by an amount is shown.
struct ChangeLook {
  bool gain;
  SoundEffect sound;
  uint32_t colour;
  uint32_t own_event = 0;  // 0: the change is no event
  uint32_t opposing_event = 0;
};

constexpr ChangeLook kDamage = {false, SFX_DAMAGE, 0xffff0000, kTextEventOwnDamage, kTextEventOpponentDamage};
constexpr ChangeLook kRecovery = {true, SFX_RECOVER, 0xff00ff00, kTextEventOwnRecovery, kTextEventOpponentRecovery};
constexpr ChangeLook kCost = {false, SFX_DAMAGE, 0xff0000ff};

// The change is spread over ten frames, and the exact value is set at the end. From 8000 to 6500
// the step is 150, while a gain yields a negative step.
void CountTo(DuelMessage& m, int side, int32_t life_points) {
  constexpr int kFrames = 10;
  m.app.lp_anim_side = side;
  // The difference is taken in 64 bits, because two int32_t values far apart could overflow. A
  // change below ten gives a step of 0, so the last call does all the work.
  m.app.lp_anim_step = static_cast<int32_t>((int64_t{m.screen.life_points[side]} - life_points) / kFrames);
  m.app.lp_anim_frames = kFrames;
  m.Wait(kFrames + 1);
  // The steps are truncated, and may not all have been drawn.
  m.app.lp_anim_frames = 0;
  m.SetLifePoints(side, life_points);
}

template <const ChangeLook& Look>
void OnChange(DuelMessage& m) {
  const int side = m.ReadSide();
  const int64_t amount = m.ReadI32();
  if (!m.ok()) return;
  // Kept in 64 bits until it is clamped, so that no amount can overflow the sum.
  const int64_t total = m.screen.life_points[side] + (Look.gain ? amount : -amount);
  const uint32_t event = side == kLocalSide ? Look.own_event : Look.opposing_event;
  if (event != 0) m.memory.event_line = SystemText(event, amount);
  m.Sound(Look.sound);
  m.app.lp_anim_side = side;
  m.app.lp_text_colour = Look.colour;
  m.app.lp_change_text = FormatWide(Look.gain ? L"+%d" : L"-%d", amount);
  m.Wait(kPictureWait);
  // A loss stops at 0: 500 less 800 is -300 and is shown as 0. A gain has no such floor, so a
  // total that is still negative stays so.
  CountTo(m, side, static_cast<int32_t>(std::clamp<int64_t>(total, Look.gain ? INT32_MIN : 0, INT32_MAX)));
  m.app.lp_change_text.clear();
}

void OnSet(DuelMessage& m) {
  const int side = m.ReadSide();
  const int32_t life_points = m.ReadI32();
  if (m.ok()) CountTo(m, side, life_points);
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_DAMAGE, OnChange<kDamage>},
    {DMSG_RECOVER, OnChange<kRecovery>},
    {DMSG_LP_COST, OnChange<kCost>},
    {DMSG_LP_SET, OnSet},
};

}  // namespace

MessageHandlers LifePointHandlers() { return kHandlers; }

}  // namespace vantor
