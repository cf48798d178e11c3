// The special animations that a duel plays over all windows.
#pragma once

#include <cstdint>

namespace vantor {

enum class AnimationState {
  kNone = 0,
  kWipeIn = 1,  // passes to kWipeOut by itself
  kWipeOut = 2,
  kNegatedStamp = 3,
  kGrow = 5,
  kNumberStamp = 6,
  kStandUp = 7,
  kHandSigns = 100,
  kBanner = 101,
};

// The `anim_code` of AnimationState::kBanner.
enum Banner : uint32_t {
  kBannerWin = 1,
  kBannerLose,
  kBannerDrawGame,
  kBannerDrawPhase,
  kBannerStandbyPhase,
  kBannerMainPhase1,
  kBannerBattlePhase,
  kBannerMainPhase2,
  kBannerEndPhase,
  kBannerNextTurn,
  kBannerDuelStart,
  kBannerDuel1Start,
  kBannerDuel2Start,
  kBannerDuel3Start,
};

}  // namespace vantor
